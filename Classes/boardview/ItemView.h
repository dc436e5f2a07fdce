#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"
#include "eng/Math.h"
#include "eng/Ref.h"

class GameBoardLogic;
class GameBoardView;
class GameItemData;
class TileSprite;

namespace eng {
class ClippingNode;
class Node;
}

// The board view's record of one cell: which node it shows in each layer
// (0 to 39). The nodes live in the board view's container; the item view
// keeps each one alive while it holds it.
class ItemView {
public:
    static constexpr int kLayerCount = TileZOrderCount;

    ItemView(GameBoardView* boardView, GameItemData* cell);
    ItemView(const ItemView&) = delete;
    ItemView& operator=(const ItemView&) = delete;
    ~ItemView();

    GameItemData* getCell() const { return _cell; }
    const eng::Vec2& getCentre() const { return _centre; }

    // Clears what the cell still shows, then builds every layer of the cell
    // and adds the views to the board view's container.
    void init();

    // A tile view of a kind on a layer (not added to the scene); null for kind 0.
    TileSprite* buildTileItem(TileConst kind, AnimalTypeConfig color, int layer, const std::vector<int32_t>& params);
    // The layer holds node, placed at the cell centre plus offset; the node
    // it held before leaves its parent. Not added to the scene.
    void setItemSprite(eng::Node* node, int layer, const eng::Vec2& offset);
    // The node the layer held (autoreleased, so alive until the frame ends),
    // removed; node takes its place without entering the scene.
    eng::Node* replaceItemSprite(int layer, eng::Node* node, bool cleanup);
    // False when the layer is empty; else the node leaves its parent and the
    // layer is cleared.
    bool removeItemSprite(int layer, bool cleanup);
    // The layer's entry, taken out without touching the scene (autoreleased).
    eng::Node* eraseItemSprite(int layer);
    void swapItemSprite(int layer, ItemView* other);

    eng::Node* getNode(int layer) const;
    TileSprite* getTileSprite(int layer) const;
    TileSprite* getAnyTileSprite(std::initializer_list<int> layers) const;
    bool hasAnyNode() const;

    void refreshWithLogic(GameBoardLogic* logic);
    void refreshWithLogic(GameBoardLogic* logic, int layer);

    // Every held node leaves its parent (its requests end) and every layer
    // is cleared.
    void clean();

    // The main piece's view ends (n has no effect).
    void playAnimalDestroyEffect(int32_t n, bool immediate);

    // Portals.
    eng::ClippingNode* getClipper(int layer);
    void takeSpriteToClippingEnterNode();
    void fallingDataIntoClipping(GameItemData* cell);
    eng::Node* createFallingSprite(GameItemData* cell);
    void takeClippingNodeToSprite();
    void cleanClipper(int layer);

    void playAnimalScaleEffect();
    void hideItem();
    void showOpening();
    void show(float duration);
    // Every view fades out over duration and leaves; every layer is cleared.
    void hide(float duration);

    // ---- hints, score and the board's opening and closing ----
    static constexpr int kAdviseTag = 10001;
    static constexpr int kAdviseArrowTag = 10002;
    static constexpr int kClosingTag = 496;
    // The main piece wiggles five times towards the neighbour at direction
    // (its coordinate difference); with an arrow beside it.
    void showAdviseEffect(const IntCoord& direction, bool withArrow);
    void stopAdviseEffect();
    // "+score" over the cell, after its label's show.
    void playGetScoreAction(int32_t score, float delay, int kind, int colour);
    // Every view fades in over 0.45 s after delay.
    void showOpening(float delay);
    // Layers 18 to 39 grow from nothing and fade in after delay.
    void showOpeningScale(float delay);
    // The tile views of layers [from, to), but the excluded ones, enter.
    void enter(float delay, int from, int to, std::initializer_list<int> excluded = {});
    // Every view fades out after delay, and so do loose tile views standing
    // on the cell.
    void showClosing(float delay);
    void closeScaleAndMove(float dx, float dy, float delay);
    void showAllGoldFloor(float delay);
    void hideGoldGloor(float delay);

private:
    static bool validLayer(int layer) { return layer >= 0 && layer < kLayerCount; }
    // Adds a held node to the board view's container at its layer's z.
    void enterContainer(int layer);

    GameBoardView* _boardView;
    GameItemData* _cell;
    eng::Vec2 _centre;
    eng::Size _size;
    std::map<int, eng::RefPtr<eng::Node>> _layers;
    std::map<int, eng::RefPtr<eng::ClippingNode>> _clippers;
};
