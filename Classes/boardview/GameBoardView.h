#pragma once

#include "board/hooks/BoardViewHooks.h"
#include "eng/Math.h"
#include "eng/Node.h"

class GameBoardLogic;

namespace vesk {
class UIFormGame;
}

// The board view. It implements the board's view hooks; until drawing
// exists every tile hook is the hooks' safe no-op, which is also what a
// test view overrides.
class GameBoardView : public eng::Node, public BoardViewHooks {
public:
    // The board view's current scale on each axis; 1 while it is not scaled.
    static float GameBoardView_ScaleX;
    static float GameBoardView_ScaleY;

    GameBoardLogic* getGameBoardLogic() const override { return _logic; }
    vesk::UIFormGame* getGameScreen() const { return _screen; }
    void forgetLogic() override { _logic = nullptr; }

    eng::Vec2 toPosition(const IntCoord& c) const override;
    // The drawing view goes through its scroll container.
    eng::Vec2 toWorldPosition(const IntCoord& c) const override { return convertToWorldSpace(toPosition(c)); }
    eng::Vec2 visibleCentre() const override;
    void runViewSequence(eng::Action* sequence) override;
    void stopViewSequences(int tag) override { stopAllActionsByTag(tag); }
    // Effect tiles are tile views put on this view.
    BoardTile* addEffectTile(TileConst kind, AnimalTypeConfig color, const eng::Vec2& at, int order) override;

protected:
    GameBoardView() = default;
    ~GameBoardView() override;

    // Binds the view to its logic (the logic's board view becomes this).
    bool initWithLogic(GameBoardLogic* logic, vesk::UIFormGame* screen);

private:
    GameBoardLogic* _logic = nullptr;
    vesk::UIFormGame* _screen = nullptr;
};
