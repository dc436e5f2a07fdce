#pragma once

#include <functional>
#include <string>
#include <initializer_list>
#include <vector>

#include "board/hooks/BoardViewHooks.h"
#include "board/model/Page.h"
#include "boardview/interaction/BaseInteraction.h"
#include "eng/Math.h"
#include "eng/EventListener.h"
#include "eng/ScrollView.h"

class GameBoardLogic;
class InteractionController;
class ItemView;
class TileSprite;

namespace eng {
class ClippingNode;
}

namespace vesk {
class UIFormGame;
}

// Where the board view hands touches and its frame to the interaction
// controller; none set drops touches.
class BoardInteraction {
public:
    virtual ~BoardInteraction() = default;
    virtual bool onTouchBegan(const eng::Vec2& world) = 0;
    virtual bool onTouchMoved(const eng::Vec2& world) = 0;
    virtual bool onTouchEnded(const eng::Vec2& world) = 0;
    virtual void update(float dt) { (void)dt; }
};

// The board view: a scroll view whose container holds every tile view, one
// item view per cell recording which view is in which layer. Each frame
// (once the opening has ended) it drives the logic and plays its queued
// actions.
class GameBoardView : public eng::ScrollView, public BoardViewHooks {
public:
    // The scale chosen by the last autoFit; 1 until then.
    static float GameBoardView_ScaleX;
    static float GameBoardView_ScaleY;

    static GameBoardView* create(GameBoardLogic* logic, vesk::UIFormGame* form);

    GameBoardLogic* getGameBoardLogic() const override { return _logic; }
    vesk::UIFormGame* getGameScreen() const { return _screen; }
    void forgetLogic() override { _logic = nullptr; }
    void setInteraction(std::shared_ptr<BoardInteraction> controller) { _controller = std::move(controller); }

    void autoFit();
    // The scale that fits a board of that many occupied cells to the screen,
    // and the view's y for a view of that height before scaling.
    struct Fit {
        float scale = 1.f;
        float y = 0.f;
    };
    static Fit fitBoard(const eng::Size& screen, const IntSize& cells, float viewHeight, bool banner);

    // ---- coordinates ----
    eng::Vec2 toPosition(const IntCoord& c) const override;
    eng::Vec2 toWorldPosition(const IntCoord& c) const override;
    // A world point's cell; NPOS off the board.
    IntCoord toCoord(const eng::Vec2& world) const;
    // The cell under a node; NPOS without a parent or off the board.
    IntCoord getCoord(const eng::Node* node) const;
    eng::Vec2 visibleCentre() const override;

    // ---- item views ----
    void initItemView(bool all) override;
    void refreshItemView(bool all);
    void hideAllItem();
    void cleanItemView() override;
    void cleanNotVisibleItemView();
    ItemView* getItemView(const IntCoord& c) const;

    TileSprite* getTileSprite(const IntCoord& c, int layer) const;
    TileSprite* getTileSpriteIn(const IntCoord& c, std::initializer_list<int> layers) const;
    TileSprite* getTileSprite(TileConst kind, int layer) const;
    TileSprite* eraseTileSprite(const IntCoord& c, int layer);
    void setTileSprite(const IntCoord& c, int layer, eng::Node* view, const eng::Vec2& offset = eng::Vec2());
    TileSprite* updateTileSprite(const IntCoord& c, int layer);
    void animalStartTimeScale() override;

    // ---- touch ----
    bool handleTouchBegin(const eng::Vec2& world);
    bool handleTouchMove(const eng::Vec2& world);
    bool handleTouchEnd(const eng::Vec2& world);

    // ---- opening, closing and scrolling ----
    // Brings the board in by style, then turns touch on, runs the callback
    // and schedules the per-frame update (style 0 at once).
    void showOpening(int style, const std::function<void()>& callback);
    // Takes the board out by style (0 to 9; others run as 0), then runs the
    // callback.
    void showClosing(int style, const std::function<void()>& callback);
    // Slides the visible page down by rows (clamped to the board's last
    // rows); the callback runs at the end, at once when nothing moves.
    // Negative rows: the tall board's opening, from its bottom to its top.
    void scroll(int rows, const std::function<void()>& callback);
    void setContentOffsetInDuration(const eng::Vec2& offset, float duration, const std::function<void()>& callback);
    bool isWholeBoard() const { return isClippingToBounds(); }

    // ---- interactions and board effects ----
    // The controller set with setInteraction, when it is the game's own.
    InteractionController* getInteractionController() const;
    // The booster bar asks to use a booster; true while it is being aimed.
    bool showUseProp(GamePropsType type);
    GamePropsType showSuggest(const std::vector<InteractionSuggestType>& kinds,
                              const std::vector<GamePropsType>& props) override;
    void hideSuggest() override;
    void onUsePropsEnded(GamePropsType kind, const std::vector<IntCoord>& coords) override;
    // The aimed booster's preview on its cell; the last one shown is kept.
    void showPropsSelect(const BaseInteraction::Property& property);
    void hidePropsSelect();
    const BaseInteraction::Property* getPropsSelect() const { return _propsSelectShown ? &_propsSelect : nullptr; }
    // The booster offer layer. Its stand-in touch target is answerPropsLayer:
    // the chosen booster, or 0 to decline; false when no offer is open.
    using PropsChosen = std::function<void(GamePropsType)>;
    void showPropsLayer(GamePropsType type, const PropsChosen& chosen, const std::vector<IntCoord>& cells);
    void hidePropsLayer();
    bool answerPropsLayer(GamePropsType chosen);
    bool isPropsLayerShown() const { return _propsLayer != nullptr; }
    // A floating message over a cell ("Can't use it here").
    void showRefusal(const IntCoord& c, const std::string& text);
    const std::string& lastRefusal() const { return _lastRefusal; }
    void showAdviseEffect(const IntCoord& c, const IntCoord& direction, bool withArrow) override;
    void stopAdviseEffect(const IntCoord& c) override;
    bool isAdvised(const IntCoord& c) const;
    // The curtain is counted: each show adds one, each hide takes one and
    // the last hides it. With coords, those cells show through.
    void showCurtain();
    void showCurtain(const std::vector<IntCoord>& coords);
    void showCurtain(float seconds) override;
    void hideCurtain();
    void hideCurtain(float seconds) override;
    eng::ClippingNode* createClippingLayer();
    void addHighlight(eng::ClippingNode* clip, const std::vector<IntCoord>& coords);
    // 0 hidden to 255 fully shown; the curtain's current opacity.
    int curtainOpacity() const;
    int curtainCount() const { return _curtainCount; }
    eng::ClippingNode* getCurtain() const { return _curtain; }

    void update(float dt) override;
    void updateRandColor();

    // ---- the logic's hooks ----
    BoardTile* refreshTile(const IntCoord& c, int layer) override;
    BoardTile* tileAt(const IntCoord& c, int layer) const override;
    BoardTile* takeTile(const IntCoord& c, int layer) override;
    bool placeTile(const IntCoord& c, int layer, BoardTile* tile) override;
    BoardTile* addEffectTile(TileConst kind, AnimalTypeConfig color, const eng::Vec2& at, int order) override;
    BoardTile* buildTile(const IntCoord& c, int layer, TileConst kind, AnimalTypeConfig color) override;
    bool isTouchEnable() const override { return isTouchEnabled(); }
    bool isInTouch() const override { return isDragging(); }
    void runViewSequence(eng::Action* sequence) override;
    void stopViewSequences(int tag) override { stopAllActionsByTag(tag); }
    void moveTile(BoardTile* tile, const eng::Vec2& to, float seconds, const std::function<void()>& done) override;
    void activateTile(BoardTile* tile) override;
    void showTile(BoardTile* tile) override;
    void reboundTile(BoardTile* tile) override;
    void swapItemSprite(const IntCoord& a, const IntCoord& b, int layer) override;
    void fallingDataIntoClipping(const IntCoord& c) override;
    void takeClippingNodeToSprite(const IntCoord& c) override;
    void takeSpriteToClippingEnterNode(const IntCoord& enter, const IntCoord& exit) override;
    void cleanClipper(const IntCoord& c, TileZOrder clipper) override;
    void setTileSpritePosition(const IntCoord& c, int layer, const eng::Vec2& position) override;
    void setClippingPosition(const IntCoord& c, TileZOrder clipper, const eng::Vec2& position) override;
    bool playTile(BoardTile* tile, const TileAnimation& request) override;
    void playAnimalDestroyEffect(const IntCoord& c, AnimalTypeConfig color, bool toTarget) override;
    void playAddMovesEffect(const IntCoord& c, int32_t moves) override;
    // The in-level screen's shader stage plays it, when there is one.
    bool playShaderEffect(const eng::Vec2& world, TileConst kind, const std::function<void()>& done) override;

protected:
    GameBoardView() = default;
    ~GameBoardView() override;

    // The whole set-up: view size, scroll settings, fit, item views.
    bool initWith(GameBoardLogic* logic, vesk::UIFormGame* form);
    // Only binds the view and its logic to each other: a view that draws
    // nothing (a test's), whose tile hooks stay the hooks' no-ops.
    bool initWithLogic(GameBoardLogic* logic, vesk::UIFormGame* screen);

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;

private:
    int boardRows() const;
    // A tile view the hooks may animate; null while the view does not draw.
    TileSprite* asTile(BoardTile* tile) const;
    // The container, or the view itself before it has one.
    const eng::Node* space() const;
    bool touchesPass() const;
    void forEachItem(bool all, const std::function<void(ItemView&)>& fn) const;
    // Runs fn after seconds on the view's clock, unless the view is gone.
    void afterSeconds(float seconds, const std::function<void()>& fn);
    void openWithGoldFloor();
    void sweepAway(const std::function<void()>& callback);
    eng::ClippingNode* curtain();
    void stopPropsLayerHint();

    GameBoardLogic* _logic = nullptr;
    vesk::UIFormGame* _screen = nullptr;
    Page<ItemView*> _items;
    std::shared_ptr<BoardInteraction> _controller;
    BaseInteraction::Property _propsSelect;
    bool _propsSelectShown = false;
    eng::Node* _propsSelectNode = nullptr;
    eng::Node* _propsLayer = nullptr;
    PropsChosen _propsChosen;
    std::string _lastRefusal;
    eng::ClippingNode* _curtain = nullptr;
    int _curtainCount = 0;
    std::vector<IntCoord> _advised;
    int _shineCounter = 0;
    bool _drawing = false;
};
