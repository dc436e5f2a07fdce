/*
 * Runs the in-level booster bar. The panel takes the mode's first three boosters, builds a button
 * item for each in its slot, and passes calls by booster id on to the matching items. An item
 * draws itself from the user's owned number, the timed booster store and two tutorial flags, again
 * on each "RefreshProp" refresh while it is unlocked. A tap doesn't spend anything here: it goes
 * to the callback set through registerUsePropCallback, along with the way to pay.
 */
#include "game/uiform/widgets/PropItemPanel.h"

#include <map>

#include "app/runData/RDGameRecords.h"
#include "app/runData/RDPropRecords.h"
#include "app/runData/RunDataManager.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Create.h"
#include "game/uiform/TimeLimitPropSystem/TimeLimitPropSystem.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/UIAniBox.h"

namespace {
constexpr const char* kForm = "battleui";
constexpr const char* kRefresh = "RefreshProp";
constexpr float kTutorialSignHide = 0.5f;

// Element names of one look of the button, found by role. Both skins live in the same layout copy,
// so "count" means "or71" in the normal skin and "or99" in the hard one.
struct Skin {
    const char* backgrounds[2];
    std::map<std::string, const char*> parts;
};

const Skin kNormal{{"or37", "or77"},
                   {{"button", "bt3"}, {"icon", "or28"}, {"levelIcon", "or93"}, {"plus", "or38"}, {"free", "or69"},
                    {"timed", "or72"}, {"time", "tb21"}, {"count", "or71"}, {"countLabel", "tb23"},
                    {"timedCount", "or75"}, {"timedCountLabel", "tb24"}, {"level", "tb22"}, {"other", "or90"}}};
const Skin kHard{{"or70", "or89"},
                 {{"button", "bt4"}, {"icon", "or94"}, {"levelIcon", "or76"}, {"plus", "or95"}, {"free", "or96"},
                  {"timed", "or97"}, {"time", "tb26"}, {"count", "or99"}, {"countLabel", "tb27"},
                  {"timedCount", "or100"}, {"timedCountLabel", "tb28"}, {"level", "tb25"}, {"other", "or91"}}};

// Gives null for a role the skin doesn't list, so parts that are used directly need a test.
qk::UIBase* skinPart(qk::UIBase* control, const Skin& skin, const std::string& role) {
    auto it = skin.parts.find(role);
    return it == skin.parts.end() ? nullptr : widgets::child(control, it->second);
}

void addAnimation(qk::UIBase* holder, const qk::AnimationID& id, int z) {
    if (!holder) return;
    if (qk::AniPlayer* player = qk::AniPlayer::create(id)) holder->addChild(player, z);
}
} // namespace

PropItem* PropItem::create(const vesk::Prop* prop, int skin) {
    return eng::finishCreate(new PropItem(), [&](PropItem* item) { return item->init(prop, skin); });
}

// The skin has to be chosen before registRefershFunc, which puts the tap callback on the current
// skin's button alone. The lock and the tutorial flags must also be settled by then, since the
// refresh reads them.
bool PropItem::init(const vesk::Prop* prop, int skin) {
    if (!eng::Node::init() || !prop) return false;
    _prop = prop;
    initBaseUI();
    if (!_control) return false;
    initDifficultyBoard(skin);
    initDetailUI();
    initialUI();
    registRefershFunc();
    return true;
}

void PropItem::initBaseUI() {
    _control = widgets::createControl(kForm, "or26");
    if (!_control) return;
    addChild(_control);
    // The copy keeps its template's place in the layout; it belongs in the slot.
    _control->setPosition(eng::Vec2(0, 0));
}

qk::UIBase* PropItem::part(const std::string& role) const { return skinPart(_control, _normal ? kNormal : kHard, role); }

// Turns the normal skin on as well as the hard one off. Backgrounds and button touch change
// together, so the hidden skin's button can't catch a tap.
void PropItem::hideAllHardUI() {
    for (const char* name : kNormal.backgrounds) widgets::setVisible(widgets::child(_control, name), true);
    for (const char* name : kHard.backgrounds) widgets::setVisible(widgets::child(_control, name), false);
    if (qk::UIBase* b = skinPart(_control, kNormal, "button")) b->setTouchEnable(true);
    if (qk::UIBase* b = skinPart(_control, kHard, "button")) b->setTouchEnable(false);
}

void PropItem::hideAllNormalUI() {
    for (const char* name : kNormal.backgrounds) widgets::setVisible(widgets::child(_control, name), false);
    for (const char* name : kHard.backgrounds) widgets::setVisible(widgets::child(_control, name), true);
    if (qk::UIBase* b = skinPart(_control, kNormal, "button")) b->setTouchEnable(false);
    if (qk::UIBase* b = skinPart(_control, kHard, "button")) b->setTouchEnable(true);
}

// Skin 1 is the normal one; every other number gives the hard one.
void PropItem::initDifficultyBoard(int skin) {
    _normal = skin == 1;
    if (_normal) {
        hideAllHardUI();
    } else {
        hideAllNormalUI();
    }
}

// Fills the icons and the level text of both skins, whichever is shown.
void PropItem::initDetailUI() {
    for (const Skin* skin : {&kNormal, &kHard}) {
        addAnimation(skinPart(_control, *skin, "icon"), _prop->icon, 0);
        addAnimation(skinPart(_control, *skin, "levelIcon"), _prop->levelIcon, 0);
        widgets::setText(skinPart(_control, *skin, "level"), qk::Tools::format("Lv %d", _prop->unlockLevel));
    }
    // These start hidden and must be set before initialUI, because checkThisLevelHasGuide may show
    // "or105" again.
    widgets::setVisible(widgets::child(_control, "or74"), false);
    widgets::setVisible(widgets::child(_control, "or105"), false);
    widgets::setVisible(widgets::child(_control, "or85"), false);
}

// Reaching the unlock level is enough: with unlock level 9, a top level of 9 opens the item and 8
// locks it. The guide check comes last and may put the item into its tutorial state in either
// case.
void PropItem::initialUI() {
    if (UserManager::getInstance()->getTopLevelId() >= _prop->unlockLevel) {
        hideLock();
    } else {
        addLock();
    }
    checkThisLevelHasGuide();
}

// Turns off the buttons of both skins, while hideLock turns on only the current one, so the other
// skin's button stays off after unlocking.
void PropItem::addLock() {
    widgets::setVisible(widgets::child(_control, "or66"), true);
    widgets::setVisible(widgets::child(_control, "or27"), false);
    for (const Skin* skin : {&kNormal, &kHard}) {
        if (qk::UIBase* b = skinPart(_control, *skin, "button")) b->setTouchEnable(false);
    }
}

void PropItem::hideLock() {
    widgets::setVisible(widgets::child(_control, "or66"), false);
    widgets::setVisible(widgets::child(_control, "or27"), true);
    if (qk::UIBase* b = part("button")) b->setTouchEnable(true);
}

// The visibility of "or66" is the lock state itself; there is no separate flag. A layout without
// that element counts as unlocked.
bool PropItem::isLock() const {
    qk::UIBase* lock = widgets::child(_control, "or66");
    return lock && lock->isVisible();
}

void PropItem::checkThisLevelHasGuide() {
    const int level = GameData::getInstance()->curLevel;
    UserManager* user = UserManager::getInstance();
    const auto* teaches = vesk::RunDataManager::getInstance()->getRunData<vesk::RDTeachData>();
    const vesk::Teach* teach = teaches ? teaches->getTeachData(level) : nullptr;
    // A guide applies only if the level isn't passed yet, has a teach record that the user hasn't
    // seen, and that record's type equals this booster's id. For teach type 5, only the item with
    // id 5 goes on.
    if (user->isLevelPass(level) || !teach || user->isTeached(teach->teachId) || teach->type != _prop->id) return;
    widgets::setVisible(widgets::child(_control, "or105"), true);
    // _free outlives _inTutorial: showUnLock ends the tutorial state, and the booster then shows
    // as free instead of asking for a purchase.
    _free = true;
    _inTutorial = true;
}

void PropItem::registRefershFunc() {
    if (qk::UIBase* button = part("button")) {
        button->setTouchEndCallback([this](qk::UIBase*) { onTouch(); });
    }
    qk::UIManager* ui = qk::UIManager::getInstance();
    // A locked item is left alone, so its signs aren't drawn until a refresh after hideLock.
    ui->registerUIRefreshFunctionWithName(kRefresh, _control, [this] {
        if (!isLock()) refershUIState();
    });
    ui->callUIRefreshFunctionsWithName(kRefresh, false);
}

void PropItem::onTouch() {
    // The lock is tested again because setTouchEnable and show turn the button on without looking
    // at it. Before a callback is set, taps do nothing.
    if (!_use || isLock()) return;
    // Timed boosters are used ahead of owned ones: with one timed and four owned, the callback
    // gets UsePropTimed.
    const bool timed = TimeLimitPropSystem::getInstance()->getPropCountWithType(_prop->itemType) > 0;
    _use(_prop, timed ? UsePropTimed : UsePropOwned);
}

// Tries three states in order: tutorial, timed booster, owned number. Each sets the signs of the
// others too, so nothing from an earlier state stays visible. With no timed booster and _free
// unset, 0 owned shows the plus and 3 owned shows the count "3".
void PropItem::refershUIState() {
    if (_inTutorial) {
        // All signs stay off during the tutorial; showUnLock brings the free sign back at its end.
        for (const char* role : {"plus", "free", "timed", "timedCount", "count"}) widgets::setVisible(part(role), false);
        return;
    }
    TimeLimitPropSystem* store = TimeLimitPropSystem::getInstance();
    if (TimeLimitPropBase* timed = store->getPropWithType(_prop->itemType)) {
        const int64_t left = timed->getSurplusTime();
        const int count = store->getPropCountWithType(_prop->itemType);
        const bool running = timed->state == 0;
        widgets::setVisible(part("plus"), false);
        // A running booster shows as free and hides its count. One not yet started does the
        // reverse, so two waiting grants show "2".
        widgets::setVisible(part("free"), running);
        widgets::setVisible(part("timed"), true);
        widgets::setVisible(part("count"), false);
        widgets::setVisible(part("timedCount"), !running);
        widgets::setText(part("timedCountLabel"), count);
        // A not-started grant shows the time it will run for.
        widgets::setText(part("time"), qk::Tools::formatPropTime(running ? left : timed->duration));
        return;
    }
    const int n = UserManager::getInstance()->getUserPropNumber(_prop->itemType);
    widgets::setVisible(part("plus"), n == 0 && !_free);
    widgets::setVisible(part("free"), _free);
    widgets::setVisible(part("timed"), false);
    widgets::setVisible(part("timedCount"), false);
    widgets::setVisible(part("count"), n >= 1 && !_free);
    widgets::setText(part("countLabel"), n);
}

// Touches only the current skin's button, so the hidden one stays off.
void PropItem::setTouchEnable(bool enable) {
    if (qk::UIBase* b = part("button")) b->setTouchEnable(enable);
}

// Touch goes off along with the visibility, and show turns both back on.
void PropItem::hide() {
    setVisible(false);
    setTouchEnable(false);
}

void PropItem::show() {
    setVisible(true);
    setTouchEnable(true);
}

// Opens the item at once, then ends the tutorial in two delayed steps: "or105" goes after half a
// second, and the free sign appears when the animation in "or74" is over.
void PropItem::showUnLock() {
    qk::UIBase* unlock = widgets::child(_control, "or74");
    // Both delayed steps run after this method has returned, so they hold a RefPtr to the item
    // instead of a bare this.
    eng::RefPtr<PropItem> self(this);
    runAction(eng::Sequence::create(eng::DelayTime::create(kTutorialSignHide), eng::CallFunc::create([self] {
                                        widgets::setVisible(widgets::child(self->_control, "or105"), false);
                                    })));
    hideLock();
    auto ended = [self] {
        widgets::setVisible(widgets::child(self->_control, "or74"), false);
        self->_inTutorial = false;
        widgets::setVisible(self->part("plus"), false);
        widgets::setVisible(self->part("free"), true);
    };
    auto* box = dynamic_cast<qk::UIAniBox*>(unlock);
    qk::AniPlayer* player = box ? box->getAniPlayer() : nullptr;
    widgets::setVisible(unlock, true);
    // Without a player nothing would ever report the end, and the item would stay in its tutorial
    // state, so the final step runs right away.
    if (!player) {
        ended();
        return;
    }
    player->setPlayOverFunction([ended](void*) { ended(); });
}

// Each call adds another particle group under "or85"; hideFinger clears them all at once.
void PropItem::showFinger() { widgets::addParticle(widgets::child(_control, "or85"), "blq_djsyts", eng::Vec2(), 1000); }

void PropItem::hideFinger() {
    if (qk::UIBase* holder = widgets::child(_control, "or85")) holder->removeAllChildren();
}

eng::Vec2 PropItem::getWorldPos() const { return _control ? _control->getWorldPosition() : eng::Vec2(); }

PropItemPanel* PropItemPanel::create(const std::string& mode) {
    return eng::finishCreate(new PropItemPanel(), [&](PropItemPanel* p) { return p->init(mode); });
}

bool PropItemPanel::init(const std::string& mode) {
    if (!eng::Node::init()) return false;
    const int diff = widgets::currentLevelDiff();
    // The background is optional, but the holder isn't: without the holder there are no slots, and
    // init fails.
    if (qk::UIBase* background = widgets::createControl(kForm, diff == 1 ? "or58" : "or39")) addChild(background);
    _holder = widgets::createControl(kForm, "or62");
    if (!_holder) return false;
    addChild(_holder);
    if (const auto* table = vesk::RunDataManager::getInstance()->getRunData<vesk::RDPropData>()) {
        _props = table->getPropsByMode(mode);
    }
    if (_props.size() > kMaxItems) _props.resize(kMaxItems);
    // Turns the difficulty into a skin number: 0 becomes 1, the normal skin, and 1 becomes 2, a
    // hard one.
    buildPropItems(diff + 1);
    return true;
}

void PropItemPanel::buildPropItems(int skin) {
    for (std::size_t i = 0; i < _props.size(); ++i) {
        // Slots are "or40", "or41" and "or42" for indexes 0 to 2, which is why the list is cut to
        // kMaxItems before this is called.
        qk::UIBase* slot = widgets::child(_holder, qk::Tools::format("or%d", int(40 + i)));
        if (!slot) continue; // an item without a slot would be left unowned
        PropItem* item = PropItem::create(_props[i], skin);
        if (!item) continue;
        slot->addChild(item);
        // A record without a slot or item is skipped, so _items can be shorter than _props; match
        // them by id, not by index.
        _items.emplace_back(item);
    }
}

template <class F>
void PropItemPanel::forId(int id, F f) const {
    for (const auto& item : _items) {
        if (item->getProp()->id == id) f(item.get());
    }
}

// Reaches only items that already exist, so it has to be called after the panel is built.
void PropItemPanel::registerUsePropCallback(const UsePropCallback& callback) {
    for (const auto& item : _items) item->setUseCallback(callback);
}

void PropItemPanel::setAllTouchEnable(bool enable) {
    for (const auto& item : _items) item->setTouchEnable(enable);
}

void PropItemPanel::show(int id) {
    forId(id, [](PropItem* item) { item->show(); });
}

void PropItemPanel::hideAll() {
    for (const auto& item : _items) item->hide();
}

void PropItemPanel::showUnLock(int id) {
    forId(id, [](PropItem* item) { item->showUnLock(); });
}

void PropItemPanel::showFinger(int id) {
    forId(id, [](PropItem* item) { item->showFinger(); });
}

void PropItemPanel::hideFinger(int id) {
    for (const auto& item : _items) {
        if (id == 0 || item->getProp()->id == id) item->hideFinger();
    }
}

void PropItemPanel::playIconSuggestEffect(int id, int n) {
    forId(id, [n](PropItem* item) { item->playIconSuggestEffect(n); });
}

// True if an item with this id is locked. An id that isn't in the bar gives false, the same as an
// unlocked one.
bool PropItemPanel::isLock(int id) const {
    bool locked = false;
    forId(id, [&locked](PropItem* item) { locked = locked || item->isLock(); });
    return locked;
}
