#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/books/GamePropBook.h"
#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"
#include "eng/Math.h"

class BoardTile;
class GameBoardLogic;
class GameBoardActionDataSet;

namespace eng {
class Action;
}

// Kinds of hint the interaction controller is asked for.
enum InteractionSuggestType : int32_t {
    SuggestBestSwap = 0,
    SuggestSpecialForTarget = 1,
    SuggestSwapForTarget = 2,
    SuggestUnreachableTarget = 3,
    SuggestLastBlood = 4,
};

// The board view as the board logic sees it. The board view implements it;
// every hook defaults to a safe no-op, so a test view overrides only what it
// watches, and a board with no view at all still plays.
class BoardViewHooks {
public:
    // Cells are 70 by 70 points with a 6 point margin.
    static constexpr float kCellSize = 70.f;
    static constexpr float kMargin = 6.f;
    // Tags of the logic's timed sequences on the view.
    static constexpr int kHintActionTag = 9527;
    static constexpr int kSuggestActionTag = 9528;

    static float getActionTime(int frames) { return float(frames) / 60.f; }

    virtual GameBoardLogic* getGameBoardLogic() const = 0;
    // The logic is going away before the view.
    virtual void forgetLogic() = 0;

    // Centre of a cell in the view's own coordinates; rows count down from
    // the top of the visible page.
    virtual eng::Vec2 toPosition(const IntCoord& c) const = 0;
    // The same point in world space.
    virtual eng::Vec2 toWorldPosition(const IntCoord& c) const = 0;
    // The centre of the visible screen in the view's coordinates.
    virtual eng::Vec2 visibleCentre() const = 0;
    // Whether the whole board shows, not only its visible page.
    virtual bool isWholeBoard() const { return false; }

    // A timed sequence of the logic runs on the view (it stops with the view).
    virtual void runViewSequence(eng::Action* sequence) = 0;
    virtual void stopViewSequences(int tag) = 0;

    // Item views.
    virtual void cleanItemView() {}
    virtual void initItemView(bool all) { (void)all; }
    // The tile view of a cell layer, rebuilt from the cell / as it is.
    virtual BoardTile* refreshTile(const IntCoord& c, int layer) {
        (void)c;
        (void)layer;
        return nullptr;
    }
    virtual BoardTile* tileAt(const IntCoord& c, int layer) const {
        (void)c;
        (void)layer;
        return nullptr;
    }
    // Takes the tile view of a cell layer out of its item view and hands it
    // to the caller (an explosion that animates it); null when none.
    virtual BoardTile* takeTile(const IntCoord& c, int layer) {
        (void)c;
        (void)layer;
        return nullptr;
    }
    // Enters a tile view the caller holds into a cell layer of its item view
    // (a view carried back from a slot or a moving node); false when the view
    // has no item view there.
    virtual bool placeTile(const IntCoord& c, int layer, BoardTile* tile) {
        (void)c;
        (void)layer;
        (void)tile;
        return false;
    }
    // A tile view of a kind alone (an effect, a special a plan plays), put on
    // the view at a point; null when the kind has none or nothing is drawn.
    virtual BoardTile* addEffectTile(TileConst kind, AnimalTypeConfig color, const eng::Vec2& at, int order) {
        (void)kind;
        (void)color;
        (void)at;
        (void)order;
        return nullptr;
    }
    // Builds an item tile view of a kind and colour and puts it at a cell layer.
    virtual BoardTile* buildTile(const IntCoord& c, int layer, TileConst kind, AnimalTypeConfig color) {
        (void)c;
        (void)layer;
        (void)kind;
        (void)color;
        return nullptr;
    }

    // Touch: the view takes touches / a touch is under way.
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

    // The dark curtain behind a colour bomb's spread, faded over seconds.
    // The shader burst of the kind at a world point; false when none plays.
    virtual bool playShaderEffect(const eng::Vec2& world, TileConst kind, const std::function<void()>& done) {
        (void)world;
        (void)kind;
        (void)done;
        return false;
    }
    virtual void showCurtain(float seconds) { (void)seconds; }
    virtual void hideCurtain(float seconds) { (void)seconds; }

    // The pieces start their idle animations.
    virtual void animalStartTimeScale() {}

    // Swap animations. A tile view moves to a point of this view; done runs
    // when it arrives (at once while nothing is drawn).
    virtual void moveTile(BoardTile* tile, const eng::Vec2& to, float seconds, const std::function<void()>& done) {
        (void)tile;
        (void)to;
        (void)seconds;
        if (done) done();
    }
    // A named particle group rides on a tile view, centred in it.
    virtual void addParticleOn(BoardTile* tile, const std::string& group, int zOrder) {
        (void)tile;
        (void)group;
        (void)zOrder;
    }
    // A tile view plays its "active" animation (a border that held a swap).
    virtual void activateTile(BoardTile* tile) { (void)tile; }
    // A new special's appear animation, and the bounce of a piece that has
    // just landed.
    virtual void showTile(BoardTile* tile) { (void)tile; }
    virtual void reboundTile(BoardTile* tile) { (void)tile; }
    // Two cells' item views exchange the tile views held at a layer.
    virtual void swapItemSprite(const IntCoord& a, const IntCoord& b, int layer) {
        (void)a;
        (void)b;
        (void)layer;
    }

    // Falling pieces: the logic keeps the offsets and the view follows.
    // A moving piece's tile views go into the clipping of its target cell
    // (spawns, falls into the board) and come back out when it lands.
    virtual void fallingDataIntoClipping(const IntCoord& c) { (void)c; }
    virtual void takeClippingNodeToSprite(const IntCoord& c) { (void)c; }
    // A portal pass: the piece sinks into the entrance's clipping (layer 20)
    // and rises out of the exit's (layer 19).
    virtual void takeSpriteToClippingEnterNode(const IntCoord& enter, const IntCoord& exit) {
        (void)enter;
        (void)exit;
    }
    virtual void cleanClipper(const IntCoord& c, TileZOrder clipper) {
        (void)c;
        (void)clipper;
    }
    // Puts the tile view of a cell layer / a cell's clipping content at a
    // point of this view.
    virtual void setTileSpritePosition(const IntCoord& c, int layer, const eng::Vec2& position) {
        (void)c;
        (void)layer;
        (void)position;
    }
    virtual void setClippingPosition(const IntCoord& c, TileZOrder clipper, const eng::Vec2& position) {
        (void)c;
        (void)clipper;
        (void)position;
    }

    // Destroy animations. A tile view plays one request; the callback runs
    // when it ends (a two-stage animation calls it with 1, then with 2). The
    // action may be gone by then, so the view checks its lifetime() first.
    struct TileAnimation {
        enum Kind : int32_t { Broken = 0, Active = 1, Collect = 2 };
        Kind kind = Broken;
        std::vector<IntCoord> coords;
        int32_t type = 0;
        int32_t times = 1;
        GameBoardActionDataSet* action = nullptr;
        // Remove the tile view at the end.
        bool cleanup = false;
        std::function<void(int)> callback;
    };
    // True when the animation started and its callback will come; false
    // (nothing is drawn) leaves the end to the caller.
    virtual bool playTile(BoardTile* tile, const TileAnimation& request) {
        (void)tile;
        (void)request;
        return false;
    }
    // A matched piece of a colour leaves; toTarget: it flies to the panel.
    virtual void playAnimalDestroyEffect(const IntCoord& c, AnimalTypeConfig color, bool toTarget) {
        (void)c;
        (void)color;
        (void)toTarget;
    }
    // The in-level screen's fly effect of moves won at a cell.
    virtual void playAddMovesEffect(const IntCoord& c, int32_t moves) {
        (void)c;
        (void)moves;
    }

    // The interaction controller completes a use on the board with these
    // cells; kind 0 with two cells plays them as the player's swap.
    virtual void onUsePropsEnded(GamePropsType kind, const std::vector<IntCoord>& coords) {
        (void)kind;
        (void)coords;
    }

protected:
    ~BoardViewHooks() = default;
};
