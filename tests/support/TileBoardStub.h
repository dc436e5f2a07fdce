/*
 * Gives tile views a small board to live on, with a real logic object behind it. The stub
 * registers itself as the logic's board view; new tiles go through placeTile(), which puts them on
 * the container and records them in one map, and lookups by cell and layer read that map. The test
 * fixture makes a new stub on the scene for each test and drops it before the scene is torn down.
 */
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "board/hooks/BoardViewHooks.h"
#include "board/logic/GameBoardLogic.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/Node.h"
#include "eng/Ref.h"
#include "support/TileKit.h"

namespace testsupport {

// The item views of a board view as the tile views see them: one tile view
// per cell layer, kept on a container node at each cell's centre.
class TileBoardStub : public BoardViewHooks {
public:
    explicit TileBoardStub(eng::Node* parent) : container(eng::Node::create()) {
        parent->addChild(container.get());
        logic.boardView = this;
    }
    // This body runs before the members are destroyed, so the logic doesn't point at the stub
    // while it is itself being destroyed.
    ~TileBoardStub() { logic.boardView = nullptr; }

    GameBoardLogic* getGameBoardLogic() const override { return const_cast<GameBoardLogic*>(&logic); }
    void forgetLogic() override {}
    eng::Vec2 toPosition(const IntCoord& c) const override {
        // Cells are 70 points wide and rows run downwards from y 600: column 2, row 1 has its
        // centre at 35 + 140 = 175 and 600 - 35 - 70 = 495.
        return eng::Vec2(35.f + 70.f * float(c.column), 600.f - 35.f - 70.f * float(c.row));
    }
    eng::Vec2 toWorldPosition(const IntCoord& c) const override { return toPosition(c); }
    eng::Vec2 visibleCentre() const override { return eng::Vec2(); }
    void runViewSequence(eng::Action*) override {}
    void stopViewSequences(int) override {}

    BoardTile* tileAt(const IntCoord& c, int layer) const override {
        const auto it = tiles.find(key(c, layer));
        return it == tiles.end() ? nullptr : it->second.get();
    }
    BoardTile* takeTile(const IntCoord& c, int layer) override {
        const auto it = tiles.find(key(c, layer));
        if (it == tiles.end()) return nullptr;
        TileSprite* tile = it->second.get();
        // Only the map entry goes; the tile is still the container's child when the caller gets
        // it.
        tiles.erase(it);
        return tile;
    }
    bool placeTile(const IntCoord& c, int layer, BoardTile* tile) override {
        auto* view = dynamic_cast<TileSprite*>(tile);
        if (!view) return false;
        // Holds the tile while it leaves its old parent, which may have had the last reference.
        eng::RefPtr<TileSprite> keep(view);
        view->removeFromParentAndCleanup(false);
        view->setPosition(toPosition(c));
        container->addChild(view, layer + view->getLocalZOrderOffset());
        tiles[key(c, layer)] = keep;
        return true;
    }
    BoardTile* buildTile(const IntCoord& c, int layer, TileConst kind, AnimalTypeConfig color) override {
        TileSprite* tile = TileSprite::create(kind, color);
        if (tile) placeTile(c, layer, tile);
        return tile;
    }

    // A new view of the kind at a cell layer.
    TileSprite* put(const IntCoord& c, int layer, TileConst kind, AnimalTypeConfig color = AnimalColorNone) {
        return dynamic_cast<TileSprite*>(buildTile(c, layer, kind, color));
    }
    TileSprite* at(const IntCoord& c, int layer) const { return dynamic_cast<TileSprite*>(tileAt(c, layer)); }

    GameBoardLogic logic;
    eng::RefPtr<eng::Node> container;
    std::map<std::pair<std::pair<int, int>, int>, eng::RefPtr<TileSprite>> tiles;

private:
    static std::pair<std::pair<int, int>, int> key(const IntCoord& c, int layer) {
        return {{c.column, c.row}, layer};
    }
};

// Tile views on a stand-in board view of their own.
class TileBoardTest : public TileTest {
protected:
    void SetUp() override {
        TileTest::SetUp();
        board = std::make_unique<TileBoardStub>(scene);
    }
    void TearDown() override {
        board.reset();
        TileTest::TearDown();
    }

    std::unique_ptr<TileBoardStub> board;
};

} // namespace testsupport
