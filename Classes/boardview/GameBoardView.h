#pragma once

#include <cstdint>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/books/GamePropBook.h"
#include "board/model/IntCoord.h"
#include "eng/Math.h"
#include "eng/Node.h"

class GameBoardLogic;
class TileSprite;

namespace vesk {
class UIFormGame;
}

// Kinds of hint the interaction controller is asked for.
enum InteractionSuggestType : int32_t {
    SuggestBestSwap = 0,
    SuggestSpecialForTarget = 1,
    SuggestSwapForTarget = 2,
    SuggestUnreachableTarget = 3,
    SuggestLastBlood = 4,
};

// The board view as the board logic sees it. The drawing view derives from
// this and fills the hooks; until it exists every hook is a safe no-op, which
// is also what a test view overrides.
class GameBoardView : public eng::Node {
public:
    // Cells are 70 by 70 points with a 6 point margin.
    static constexpr float kCellSize = 70.f;
    static constexpr float kMargin = 6.f;
    // Tags of the logic's timed sequences on this node.
    static constexpr int kHintActionTag = 9527;
    static constexpr int kSuggestActionTag = 9528;

    static float getActionTime(int frames) { return float(frames) / 60.f; }

    GameBoardLogic* getGameBoardLogic() const { return _logic; }
    vesk::UIFormGame* getGameScreen() const { return _screen; }
    // The logic is going away before the view.
    void forgetLogic() { _logic = nullptr; }

    // Item views.
    virtual void cleanItemView() {}
    virtual void initItemView(bool all) { (void)all; }
    virtual TileSprite* updateTileSprite(const IntCoord& c, int layer) {
        (void)c;
        (void)layer;
        return nullptr;
    }
    virtual TileSprite* getTileSprite(const IntCoord& c, int layer) const {
        (void)c;
        (void)layer;
        return nullptr;
    }

    // Centre of a cell in the view's own coordinates; rows count down from
    // the top of the visible page.
    virtual eng::Vec2 toPosition(const IntCoord& c) const;
    // The same point in world space (the drawing view goes through its
    // scroll container).
    virtual eng::Vec2 toWorldPosition(const IntCoord& c) const { return convertToWorldSpace(toPosition(c)); }

    // Touch: the scroll view takes touches / a touch is under way.
    virtual bool isTouchEnable() const { return true; }
    virtual bool isInTouch() const { return false; }

    // The interaction controller's suggestion; PropsSwap (0) when nothing shows.
    virtual GamePropsType showSuggest(const std::vector<InteractionSuggestType>& kinds,
                                      const std::vector<GamePropsType>& props) {
        (void)kinds;
        (void)props;
        return PropsSwap;
    }
    virtual void hideSuggest() {}

    // The hint nudge of one cell's item view.
    virtual void showAdviseEffect(const IntCoord& c, const IntCoord& direction, bool withArrow) {
        (void)c;
        (void)direction;
        (void)withArrow;
    }
    virtual void stopAdviseEffect(const IntCoord& c) { (void)c; }

protected:
    GameBoardView() = default;
    ~GameBoardView() override;

    // Binds the view to its logic (the logic's board view becomes this).
    bool initWithLogic(GameBoardLogic* logic, vesk::UIFormGame* screen);

private:
    GameBoardLogic* _logic = nullptr;
    vesk::UIFormGame* _screen = nullptr;
};
