/*
 * Shows the pre-level boosters and keeps the player's choice of them. The panel takes at most
 * three records from the run data, builds an item for each and hangs it in a layout slot. An item
 * copies one layout that holds both a normal and a hard skin, and shows the skin that fits the
 * level's difficulty. Taps and the "RefreshPrevProp" refresh of an unlocked item both lead to
 * checkCurrentStatus, which settles the selection, redraws the signs and passes a changed choice
 * to the prevProps book in GameData.
 */
#include "game/uiform/widgets/PrevPropItemPanel.h"

#include <map>

#include "app/CommonTools.h"
#include "app/runData/RDPropRecords.h"
#include "app/runData/RunDataManager.h"
#include "board/books/GamePropBook.h"
#include "eng/Create.h"
#include "eng/Log.h"
#include "game/uiform/TimeLimitPropSystem/TimeLimitPropSystem.h"
#include "game/uiform/UIFormPropShop.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/ui/UIManager.h"

namespace {
constexpr const char* kForm = "standby";
constexpr const char* kRefresh = "RefreshPrevProp";
// Pre-level boosters open the shop on the in-level booster of this mode.
constexpr const char* kShopMode = "order";

// Element names of one look of the item. A role leads to a different element in each skin:
// "button" is "bt3" in kNormal and "bt6" in kHard, so code that goes by role works for both.
struct Skin {
    const char* backgrounds[2];
    const char* timerParts[2];
    const char* timedParts[2];
    std::map<std::string, const char*> parts;
};

const Skin kNormal{{"or47", "or24"}, {"or56", "or57"}, {"or76", "or77"},
                   {{"button", "bt3"}, {"icon", "or26"}, {"levelIcon", "or51"}, {"selected", "or29"}, {"plus", "or28"},
                    {"count", "or27"}, {"countLabel", "tb16"}, {"free", "or50"}, {"time", "tb20"},
                    {"timedCount", "or75"}, {"timedCountLabel", "tb30"}, {"level", "tb18"}}};
const Skin kHard{{"or48", "or23"}, {"or63", "or64"}, {"or79", "or80"},
                 {{"button", "bt6"}, {"icon", "or58"}, {"levelIcon", "or55"}, {"selected", "or60"}, {"plus", "or59"},
                  {"count", "or61"}, {"countLabel", "tb21"}, {"free", "or62"}, {"time", "tb23"},
                  {"timedCount", "or78"}, {"timedCountLabel", "tb31"}, {"level", "tb19"}}};

// An unknown role gives null. The widgets helpers accept that, but a caller that uses the part
// directly has to test it first.
qk::UIBase* skinPart(qk::UIBase* control, const Skin& skin, const std::string& role) {
    auto it = skin.parts.find(role);
    return it == skin.parts.end() ? nullptr : widgets::child(control, it->second);
}

void setShown(qk::UIBase* control, const char* const (&names)[2], bool shown) {
    for (const char* name : names) widgets::setVisible(widgets::child(control, name), shown);
}
} // namespace

PrevPropItem* PrevPropItem::create(const vesk::Prop* prop) {
    return eng::finishCreate(new PrevPropItem(), [prop](PrevPropItem* item) { return item->init(prop); });
}

// The order matters: the layout copy must exist before parts are filled, and the lock must be
// settled before the refresh function is registered, because refresh skips a locked item.
bool PrevPropItem::init(const vesk::Prop* prop) {
    if (!eng::Node::init() || !prop) return false;
    _prop = prop;
    initDifficultyBoard();
    initBaseUI();
    // initBaseUI reports a missing layout only by leaving _control null.
    if (!_control) return false;
    initDetailUI();
    initialUI();
    registRefershFunc();
    setCascadeOpacityEnabled(true);
    return true;
}

// Difficulty 0 takes the normal skin and every other value the hard one. A level that can't be
// found also counts as 0, so it gets the normal skin.
void PrevPropItem::initDifficultyBoard() { _normal = widgets::currentLevelDiff() == 0; }

void PrevPropItem::initBaseUI() {
    _control = widgets::createControl(kForm, "or21");
    if (!_control) return;
    addChild(_control);
    _control->setPosition(eng::Vec2(0, 0));
}

qk::UIBase* PrevPropItem::part(const std::string& role) const { return skinPart(_control, _normal ? kNormal : kHard, role); }

// Fills both skins, not just the current one, so the result doesn't depend on _normal.
void PrevPropItem::initDetailUI() {
    for (const Skin* skin : {&kNormal, &kHard}) {
        if (qk::UIBase* holder = skinPart(_control, *skin, "icon")) {
            if (qk::AniPlayer* icon = qk::AniPlayer::create(_prop->icon)) holder->addChild(icon, -1);
        }
        if (qk::UIBase* holder = skinPart(_control, *skin, "levelIcon")) {
            if (qk::AniPlayer* icon = qk::AniPlayer::create(_prop->levelIcon)) holder->addChild(icon);
        }
        if (qk::UIBase* button = skinPart(_control, *skin, "button")) {
            // Both buttons get the same callback; which of them can fire is decided by the touch
            // flags that setSkinParts and addLock set.
            button->setTouchEndCallback([this](qk::UIBase*) { checkCurrentStatus(true); });
        }
        widgets::setText(skinPart(_control, *skin, "level"), qk::Tools::format("Lv %d", _prop->unlockLevel));
    }
}

// Draws the signs first, without a tap, and then lays the lock over them if needed. With an unlock
// level of 12, a top level of 11 locks the item and 12 opens it.
void PrevPropItem::initialUI() {
    checkCurrentStatus(false);
    if (UserManager::getInstance()->getTopLevelId() >= _prop->unlockLevel) {
        hideLock();
    } else {
        addLock();
    }
}

// Switches to the normal skin as a whole: its backgrounds go on, the hard ones go off, and the
// touch flags of the two buttons follow, so that one button at most takes taps.
void PrevPropItem::hideAllHardUI() {
    setShown(_control, kNormal.backgrounds, true);
    setShown(_control, kHard.backgrounds, false);
    if (qk::UIBase* b = skinPart(_control, kNormal, "button")) b->setTouchEnable(true);
    if (qk::UIBase* b = skinPart(_control, kHard, "button")) b->setTouchEnable(false);
}

void PrevPropItem::hideAllNormalUI() {
    setShown(_control, kNormal.backgrounds, false);
    setShown(_control, kHard.backgrounds, true);
    if (qk::UIBase* b = skinPart(_control, kNormal, "button")) b->setTouchEnable(false);
    if (qk::UIBase* b = skinPart(_control, kHard, "button")) b->setTouchEnable(true);
}

void PrevPropItem::setSkinParts() {
    if (_normal) {
        hideAllHardUI();
    } else {
        hideAllNormalUI();
    }
}

void PrevPropItem::addLock() {
    widgets::setVisible(widgets::child(_control, "or22"), true);
    widgets::setVisible(widgets::child(_control, "or25"), false);
    setSkinParts();
    // This must follow setSkinParts, which turns the current skin's button on again; in the other
    // order a locked item would take taps.
    for (const Skin* skin : {&kNormal, &kHard}) {
        if (qk::UIBase* b = skinPart(_control, *skin, "button")) b->setTouchEnable(false);
    }
}

void PrevPropItem::hideLock() {
    widgets::setVisible(widgets::child(_control, "or22"), false);
    widgets::setVisible(widgets::child(_control, "or25"), true);
    setSkinParts();
}

// The lock has no flag of its own: the visibility of "or22" is the state, so changing that element
// also changes what refresh does. A layout without it counts as unlocked.
bool PrevPropItem::isLock() const {
    qk::UIBase* lock = widgets::child(_control, "or22");
    return lock && lock->isVisible();
}

// Measures the normal skin's background whichever skin is shown, and gives a default Size when the
// element is missing.
eng::Size PrevPropItem::getItemSize() const {
    qk::UIBase* background = widgets::child(_control, "or24");
    return background ? background->getContentSize() : eng::Size();
}

void PrevPropItem::registRefershFunc() {
    qk::UIManager* ui = qk::UIManager::getInstance();
    ui->registerUIRefreshFunctionWithName(kRefresh, _control, [this] { refresh(); });
    ui->callUIRefreshFunctionsWithName(kRefresh, false);
}

void PrevPropItem::refresh() {
    if (isLock()) return;
    TimeLimitPropSystem* store = TimeLimitPropSystem::getInstance();
    // The time text is written only here. checkCurrentStatus shows or hides the timer but doesn't
    // fill it in.
    if (TimeLimitPropBase* timed = store->getPropWithType(_prop->itemType)) {
        widgets::setText(part("time"), qk::Tools::formatPropTime(timed->getSurplusTime()));
    }
    checkCurrentStatus(false);
}

void PrevPropItem::showTimer(bool shown) {
    const Skin& skin = _normal ? kNormal : kHard;
    setShown(_control, skin.timerParts, shown);
    widgets::setVisible(part("time"), shown);
}

// _prop comes from the pre-level table, while the shop is given a record of the RDPropData table,
// so the same id is looked up there. Without a match the shop isn't opened at all.
void PrevPropItem::openShop() {
    const auto* table = vesk::RunDataManager::getInstance()->getRunData<vesk::RDPropData>();
    const vesk::Prop* record = table ? table->getProp(kShopMode, _prop->id) : nullptr;
    if (!record) {
        eng::log("PrevPropItem: no booster %d of mode %s for the shop", _prop->id, kShopMode);
        return;
    }
    if (auto* shop = CommonTools::popUp<vesk::UIFormPropShop>(vesk::UIFormPropShop::kFormName)) {
        shop->initWithProp(record, _normal ? 1 : 2);
    }
}

// Handles both a tap (clicked true) and a plain redraw (false). With two owned and no timed
// booster, a tap sets _selected, hides the count and calls produce; a second tap clears it, shows
// 2 again and calls consume. With nothing owned, no timed booster and no teaching, a tap opens the
// shop and the selection stays off.
void PrevPropItem::checkCurrentStatus(bool clicked) {
    TimeLimitPropSystem* store = TimeLimitPropSystem::getInstance();
    TimeLimitPropBase* timed = store->getPropWithType(_prop->itemType);
    const int owned = UserManager::getInstance()->getUserPropNumber(_prop->itemType);
    const Skin& skin = _normal ? kNormal : kHard;
    const bool wasSelected = _selected;
    if (timed || owned > 0 || _teach) {
        if (clicked) _selected = !_selected;
    } else if (_selected) {
        // Nothing left to pay with: a chosen booster would be applied free.
        _selected = false;
    } else if (clicked) {
        openShop();
    }

    widgets::setVisible(part("selected"), _selected);
    widgets::setVisible(part("free"), !_selected && _teach);
    // A timed booster takes precedence over owned ones: the plus and the owned count stay hidden
    // while it exists. It shows the timer when running and its count when not yet started, and
    // neither while selected.
    if (timed) {
        const bool running = timed->state == 0;
        widgets::setVisible(part("plus"), false);
        widgets::setVisible(part("count"), false);
        widgets::setVisible(part("timedCount"), !_selected && !running);
        widgets::setText(part("timedCountLabel"), store->getPropCountWithType(_prop->itemType));
        setShown(_control, skin.timedParts, !_selected);
        showTimer(!_selected && running);
    } else {
        widgets::setVisible(part("plus"), !_selected && owned == 0 && !_teach);
        widgets::setVisible(part("count"), !_selected && owned > 0 && !_teach);
        widgets::setText(part("countLabel"), owned);
        widgets::setVisible(part("timedCount"), false);
        setShown(_control, skin.timedParts, false);
        showTimer(false);
    }

    // Redraws repeat often, so the book is touched only when the selection really changed;
    // otherwise each refresh of a selected booster would produce it again.
    if (_selected == wasSelected) return;
    GamePropBook& chosen = GameData::getInstance()->prevProps;
    const auto kind = static_cast<GamePropsType>(_prop->id);
    const GameProp::Type source = _teach ? GameProp::Teach : GameProp::Normal;
    if (_selected) {
        chosen.produce(kind, source);
    } else {
        chosen.consume(kind, source);
    }
}

PrevPropItemPanel* PrevPropItemPanel::create() {
    return eng::finishCreate(new PrevPropItemPanel(), [](PrevPropItemPanel* p) { return p->init(); });
}

bool PrevPropItemPanel::init() {
    if (!eng::Node::init()) return false;
    _control = widgets::createControl(kForm, "or16");
    if (!_control) return false;
    addChild(_control);
    _control->setPosition(eng::Vec2(0, 0));
    if (const auto* table = vesk::RunDataManager::getInstance()->getRunData<vesk::RDPrevPropData>()) {
        _props = table->getPropsWithIndex(getLevelPropIndex());
    }
    // Slots exist for three items, so further records are dropped here.
    if (_props.size() > kMaxItems) _props.resize(kMaxItems);
    if (!_props.empty()) buildPropItems();
    setCascadeOpacityEnabled(true);
    return true;
}

void PrevPropItemPanel::buildPropItems() {
    static const std::vector<const char*> kTwo = {"or14", "or15"};
    static const std::vector<const char*> kThree = {"or17", "or18", "or19"};
    // Two boosters have a slot pair of their own. Any other number uses the row of three from its
    // start, so a single booster lands in "or17".
    const std::vector<const char*>& slots = _props.size() == 2 ? kTwo : kThree;
    for (std::size_t i = 0; i < _props.size() && i < slots.size(); ++i) {
        qk::UIBase* slot = widgets::child(_control, slots[i]);
        if (!slot) continue; // an item without a slot would be left unowned
        PrevPropItem* item = PrevPropItem::create(_props[i]);
        if (!item) continue;
        item->setCascadeOpacityEnabled(true);
        item->setPosition(eng::Vec2(0, 0));
        slot->addChild(item);
        // Skipped records leave no gap, so an index into _items need not match the same index in
        // _props.
        _items.emplace_back(item);
    }
}

// Sets only the flag; the "free" signs follow at each item's next checkCurrentStatus.
void PrevPropItemPanel::setIsTeach() {
    for (const auto& item : _items) item->setTeach(true);
}
