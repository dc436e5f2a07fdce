// The board view's side of the interactions: hints, booster previews, the
// offer layer, refusals and the curtain.
#include <algorithm>

#include "board/logic/GameBoardLogic.h"
#include "boardview/GameBoardView.h"
#include "boardview/interaction/InteractionController.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Label.h"
#include "eng/Layer.h"

namespace {

constexpr int kPropsSelectZOrder = 37;
constexpr int kRefusalZOrder = 36;
constexpr int kPropsLayerZOrder = 1001;
constexpr int kCurtainZOrder = 35;
constexpr int kAdviseTag = 9529;
constexpr float kAdviseStep = 8.f;
constexpr float kAdviseSeconds = 0.15f;
constexpr float kRefusalSeconds = 1.f;
constexpr uint8_t kCurtainOpacity = 160;

} // namespace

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
    return controller ? controller->showSuggest(kinds, props) : PropsSwap;
}

void GameBoardView::hideSuggest() {
    if (InteractionController* controller = getInteractionController()) controller->hideSuggest();
}

void GameBoardView::onUsePropsEnded(GamePropsType kind, const std::vector<IntCoord>& coords) {
    if (InteractionController* controller = getInteractionController()) controller->onUsePropsEnded(kind, coords);
}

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

void GameBoardView::showPropsLayer(GamePropsType type, const PropsChosen& chosen, const std::vector<IntCoord>& cells) {
    hidePropsLayer();
    eng::Node* layer = eng::Node::create();
    if (!layer) return;
    layer->setTag(int(type));
    if (!cells.empty()) layer->setPosition(toPosition(cells.front()));
    addChild(layer, kPropsLayerZOrder);
    _propsLayer = layer;
    _propsChosen = chosen;
}

void GameBoardView::hidePropsLayer() {
    if (_propsLayer) _propsLayer->removeFromParent();
    _propsLayer = nullptr;
}

bool GameBoardView::answerPropsLayer(GamePropsType chosen) {
    if (!_propsLayer || !_propsChosen) return false;
    PropsChosen answer = std::move(_propsChosen);
    _propsChosen = nullptr;
    answer(chosen);
    return true;
}

void GameBoardView::showRefusal(const IntCoord& c, const std::string& text) {
    _lastRefusal = text;
    eng::Label* label = eng::Label::createWithSystemFont(text, "", 28.f);
    if (!label || !getContainer()) return;
    label->setPosition(toPosition(c));
    getContainer()->addChild(label, kRefusalZOrder);
    label->runAction(eng::Sequence::create(eng::DelayTime::create(kRefusalSeconds), eng::RemoveSelf::create()));
}

void GameBoardView::showAdviseEffect(const IntCoord& c, const IntCoord& direction, bool withArrow) {
    (void)withArrow;
    TileSprite* tile = getTileSprite(c, TileZOrderItem);
    if (!tile || isAdvised(c)) return;
    _advised.push_back(c);
    const eng::Vec2 step = direction == IntCoord::NPOS
                               ? eng::Vec2()
                               : eng::Vec2(float(direction.column), -float(direction.row)) * kAdviseStep;
    eng::Action* nudge = eng::RepeatForever::create(eng::Sequence::create(
        eng::MoveBy::create(kAdviseSeconds, step), eng::MoveBy::create(kAdviseSeconds, eng::Vec2() - step)));
    if (!nudge) return;
    nudge->setTag(kAdviseTag);
    tile->runAction(nudge);
}

void GameBoardView::stopAdviseEffect(const IntCoord& c) {
    auto it = std::find(_advised.begin(), _advised.end(), c);
    if (it == _advised.end()) return;
    _advised.erase(it);
    if (TileSprite* tile = getTileSprite(c, TileZOrderItem)) {
        tile->stopActionByTag(kAdviseTag);
        tile->setPosition(toPosition(c));
    }
}

bool GameBoardView::isAdvised(const IntCoord& c) const {
    return std::find(_advised.begin(), _advised.end(), c) != _advised.end();
}

void GameBoardView::showCurtain(float seconds) {
    if (!_curtain) {
        const eng::Size size = getContainer() ? getContainer()->getContentSize() : getContentSize();
        eng::LayerColor* curtain = eng::LayerColor::create(eng::Color4B(0, 0, 0, 255), size.width, size.height);
        if (!curtain || !getContainer()) return;
        curtain->setOpacity(0);
        getContainer()->addChild(curtain, kCurtainZOrder);
        _curtain = curtain;
    }
    _curtain->stopAllActions();
    _curtain->setVisible(true);
    if (seconds <= 0.f)
        _curtain->setOpacity(kCurtainOpacity);
    else
        _curtain->runAction(eng::FadeTo::create(seconds, kCurtainOpacity));
}

void GameBoardView::hideCurtain(float seconds) {
    if (!_curtain) return;
    _curtain->stopAllActions();
    if (seconds <= 0.f) {
        _curtain->setOpacity(0);
        _curtain->setVisible(false);
        return;
    }
    eng::Node* curtain = _curtain;
    _curtain->runAction(eng::Sequence::create(eng::FadeTo::create(seconds, 0),
                                              eng::CallFunc::create([curtain]() { curtain->setVisible(false); })));
}

int GameBoardView::curtainOpacity() const {
    return _curtain && _curtain->isVisible() ? int(_curtain->getOpacity()) : 0;
}
