// The board view's side of the interactions: booster previews, the offer
// layer and refusals.
#include <algorithm>

#include "board/logic/GameBoardLogic.h"
#include "boardview/GameBoardView.h"
#include "boardview/interaction/InteractionController.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/ClippingNode.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Label.h"
#include "eng/Layer.h"
#include "game/uiform/UIFormGame.h"
#include "game/uiform/widgets/PropItemPanel.h"
#include "app/runData/RDPropRecords.h"
#include "veskCore/component/SoundManager.h"

namespace {

// The preview at 37 and the refusal text at 36 are both children of the board container, so a
// preview covers a refusal on the same cell. The offer layer's 100 normally orders it among the
// children of the board view's parent instead.
constexpr int kPropsSelectZOrder = 37;
constexpr int kRefusalZOrder = 36;
constexpr int kPropsLayerZOrder = 100;
constexpr float kPropsHintSeconds = 1.f;
constexpr float kRefusalSeconds = 1.f;

} // namespace

// The cast gives null when the controller is missing or of another type. Every caller tests for
// that, so booster calls then do nothing or return a fallback.
InteractionController* GameBoardView::getInteractionController() const {
    return dynamic_cast<InteractionController*>(_controller.get());
}

bool GameBoardView::showUseProp(GamePropsType type) {
    InteractionController* controller = getInteractionController();
    return controller && controller->onUsePropsBegan(type);
}

GamePropsType GameBoardView::showSuggest(const std::vector<InteractionSuggestType>& kinds,
                                         const std::vector<GamePropsType>& props) {
    InteractionController* controller = getInteractionController();
    // Without a controller the result is PropsSwap, the same value the offer layer reports when it
    // is dismissed or times out.
    return controller ? controller->showSuggest(kinds, props) : PropsSwap;
}

void GameBoardView::hideSuggest() {
    if (InteractionController* controller = getInteractionController()) controller->hideSuggest();
}

void GameBoardView::onUsePropsEnded(GamePropsType kind, const std::vector<IntCoord>& coords) {
    if (InteractionController* controller = getInteractionController()) controller->onUsePropsEnded(kind, coords);
}

// Any earlier preview goes first, so at most one is on the board. The property is recorded even
// when no sprite can be made for it, and only the first of its cells gets the preview.
void GameBoardView::showPropsSelect(const BaseInteraction::Property& property) {
    hidePropsSelect();
    _propsSelect = property;
    _propsSelectShown = true;
    if (property.preview == None || property.cells.empty() || !getContainer()) return;
    TileSprite* preview = TileSprite::create(property.preview, AnimalColorNone);
    if (!preview) return;
    preview->setPosition(toPosition(property.cells.front()));
    getContainer()->addChild(preview, kPropsSelectZOrder);
    _propsSelectNode = preview;
}

void GameBoardView::hidePropsSelect() {
    _propsSelectShown = false;
    _propsSelect = BaseInteraction::Property();
    if (_propsSelectNode) _propsSelectNode->removeFromParent();
    _propsSelectNode = nullptr;
}

// One offer at a time: a call made while a layer is up is dropped together with its callback. The
// answer arrives through answerPropsLayer from the timeout, a touch on the curtain or the booster
// panel. Answering does not itself take the layer down; hidePropsLayer does that.
void GameBoardView::showPropsLayer(GamePropsType type, const PropsChosen& chosen, const std::vector<IntCoord>& cells) {
    if (_propsLayer) return;
    eng::Node* layer = eng::Node::create();
    if (!layer) return;
    layer->setTag(int(type));
    eng::Node* parent = getParent();
    if (parent) {
        parent->addChild(layer, kPropsLayerZOrder);
    } else {
        addChild(layer, kPropsLayerZOrder);
    }
    _propsLayer = layer;
    _propsChosen = chosen;
    // A curtain over the board with the offered cells showing through.
    if (eng::ClippingNode* clip = createClippingLayer()) {
        eng::Node* box = getContainer();
        if (box && layer->getParent()) {
            // The container's origin goes through world space so that the holes line up with the
            // cells. As a sibling of the board view the curtain inherits neither scale, hence the
            // product: 0.8 for the container and 0.5 for the view give 0.4.
            clip->setPosition(layer->getParent()->convertToNodeSpace(box->convertToWorldSpace(eng::Vec2())));
            clip->setScale(box->getScale() * getScale());
        }
        addHighlight(clip, cells);
        if (eng::Node* holes = clip->getStencil()) {
            for (eng::Node* hole : holes->getChildren()) {
                // The holes start ten times too large and shrink onto their cells in a quarter of
                // a second.
                hole->setScale(10.f);
                hole->runAction(eng::ScaleTo::create(0.25f, 1.f));
            }
        }
        layer->addChild(clip);
    }
    // A hint needs two cells. The direction leads from the last cell to the first: (3,4) and (3,5)
    // give (0,-1,0). The running hint is taken down before hintMove is overwritten.
    if (_logic && cells.size() >= 2) {
        const IntCoord& first = cells.front();
        const IntCoord& last = cells.back();
        _logic->hideEliminateAdvise();
        _logic->hintMove.coords = cells;
        _logic->hintMove.direction = IntCoord(first.row - last.row, first.column - last.column, 0);
        _logic->showEliminateAdvise();
    }
    // The layer can hang on the view's parent and outlive the view, so its callbacks hold a weak
    // reference and test it.
    eng::WeakRef<GameBoardView> self(this);
    layer->runAction(eng::Sequence::create(eng::DelayTime::create(kPropsHintSeconds), eng::CallFunc::create([self] {
        GameBoardView* view = self.get();
        if (!view) return;
        view->stopPropsLayerHint();
        if (vesk::UIFormGame* screen = view->getGameScreen()) screen->showPropTip(PropsUndo);
        view->answerPropsLayer(PropsSwap);
    })));
    auto* touches = eng::EventListenerTouchOneByOne::create();
    // Claiming and swallowing the touch keeps it from reaching the board underneath.
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    touches->onTouchEnded = [self](eng::Touch*, eng::Event*) {
        GameBoardView* view = self.get();
        if (!view) return;
        view->stopPropsLayerHint();
        view->answerPropsLayer(PropsSwap);
    };
    layer->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, layer);
    // The screen's booster bar again, over the curtain, with only the offered booster.
    vesk::UIFormGame* screen = getGameScreen();
    PropItemPanel* bar = screen ? screen->getPropPanel() : nullptr;
    if (PropItemPanel* panel = bar ? screen->createOfferPanel(type) : nullptr) {
        panel->setPosition(layer->convertToNodeSpace(bar->convertToWorldSpace(eng::Vec2())));
        panel->registerUsePropCallback([self](const vesk::Prop* prop, UsePropsType) {
            GameBoardView* view = self.get();
            if (!view || !prop) return;
            view->stopPropsLayerHint();
            view->answerPropsLayer(GamePropsType(prop->id));
        });
        layer->addChild(panel, 1);
    }
    qk::SoundManager::getInstance()->playSound("sounds/back_hint.mp3");
}

void GameBoardView::stopPropsLayerHint() {
    if (_logic) _logic->hideEliminateAdvise();
}

void GameBoardView::hidePropsLayer() {
    if (!_propsLayer) return;
    // The local reference keeps the node alive while the member is cleared ahead of the removal. A
    // callback left unanswered stays stored, but answerPropsLayer refuses it while no layer is up.
    eng::RefPtr<eng::Node> layer = _propsLayer;
    _propsLayer = nullptr;
    stopPropsLayerHint();
    layer->removeFromParent();
}

bool GameBoardView::answerPropsLayer(GamePropsType chosen) {
    if (!_propsLayer || !_propsChosen) return false;
    // The callback is moved out before it runs, so it fires at most once. It may hide this layer
    // and open another, whose new callback is then not wiped.
    PropsChosen answer = std::move(_propsChosen);
    _propsChosen = nullptr;
    answer(chosen);
    return true;
}

void GameBoardView::showRefusal(const IntCoord& c, const std::string& text) {
    // The text is recorded before the label is tried, so it is kept even when nothing can be
    // drawn.
    _lastRefusal = text;
    eng::Label* label = eng::Label::createWithSystemFont(text, "", 28.f);
    if (!label || !getContainer()) return;
    label->setPosition(toPosition(c));
    getContainer()->addChild(label, kRefusalZOrder);
    label->runAction(eng::Sequence::create(eng::DelayTime::create(kRefusalSeconds), eng::RemoveSelf::create()));
}

