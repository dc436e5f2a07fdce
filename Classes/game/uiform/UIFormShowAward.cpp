/*
 * Presents a list of goods as an award, using an opening box when there are several.
 * initUIWithData stores the data, builds the title, box and rows, then picks a path by the number
 * of goods: none brings the close buttons at once, one appears on its place after a short delay,
 * and several fly out one after another. _icons and _targets are indexed like the goods, which is
 * how land finds the icon and place of a good. The close buttons come at the end of each path.
 */
#include "game/uiform/UIFormShowAward.h"

#include <algorithm>

#include "app/runData/RDGameRecords.h"
#include "app/runData/RDShopRecords.h"
#include "app/runData/RunDataManager.h"
#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "game/uiform/FormTap.h"
#include "profile/ads/VideoManager.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/particle/ParticleGroup.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"
#include "veskCore/component/ui/controls/UIAniBox.h"
#include "veskCore/component/ui/lists/UIListView.h"

namespace vesk {

namespace {

constexpr int kBannerPlacement = 8;
constexpr const char* kItemSlot = "item";
// Far outside the layout, so an icon already attached to the box slot stays out of sight until its
// turn.
constexpr float kHiddenX = -10086.f;

struct RowLayout {
    const char* control;
    std::vector<const char*> positions;
};

// Gives the row control and its position names for 1 to 4 icons. Other counts are clamped, so 0
// yields the one-icon row and 7 the four-icon row.
const RowLayout& rowLayout(int icons) {
    static const RowLayout layouts[] = {
        {"or4", {"or8"}},
        {"or5", {"or9", "or10"}},
        {"or6", {"or11", "or12", "or13"}},
        {"or7", {"or14", "or15", "or16", "or17"}},
    };
    return layouts[std::clamp(icons, 1, 4) - 1];
}

const Item* itemRecord(int id) {
    const RDItemData* items = RunDataManager::getInstance()->getRunData<RDItemData>();
    return items ? items->getItemById(id) : nullptr;
}

// The item's landing particles (named by its first text) and effect animation.
void addLandingEffects(eng::Node* on, int itemId) {
    const Item* item = itemRecord(itemId);
    if (!on || !item) return;
    auto* particles = qk::ExtendParticleDataManager::getInstance();
    if (!item->text2.empty() && particles->isParticleGroupExist(item->text2)) {
        if (eng::Node* group = particles->createParticleGroupByName(item->text2)) on->addChild(group);
    }
    if (eng::Node* effect = qk::AniPlayer::create(item->anim7)) on->addChild(effect);
}

} // namespace

UIFormShowAward::UIFormShowAward(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT(parameters) {
    VideoManager* video = VideoManager::getInstance();
    // A banner that is showing is closed for the life of the form and requested again on exit. If
    // none was showing, none is requested.
    if (video->bannerIsShow()) {
        video->closeBanner();
        nodeExitDelegate.add([](qk::UIBase*) { VideoManager::getInstance()->showVideoWithType(kBannerPlacement); });
    }
}

// Up to 16 goods are looked up: 5 gives {2, 3} and 11 gives {4, 3, 4}. Past that, 22 goods leave 6
// after the first 16, so rows of 4 and 2 follow the four full ones. Each table entry must add up
// to its count, because buildRows makes one target per icon.
std::vector<int> UIFormShowAward::splitAllGiftCount(int count) {
    static const std::vector<int> rows[] = {
        {1}, {2}, {3}, {4}, {2, 3}, {3, 3}, {2, 3, 2}, {3, 2, 3}, {3, 3, 3}, {3, 4, 3}, {4, 3, 4}, {4, 4, 4},
        {2, 3, 4, 4}, {3, 4, 4, 3}, {3, 4, 4, 4}, {4, 4, 4, 4},
    };
    if (count <= 0) return {};
    if (count <= 16) return rows[count - 1];
    std::vector<int> out = rows[15];
    for (int left = count - 16; left > 0; left -= kRowMax) out.push_back(std::min(left, kRowMax));
    return out;
}

std::string UIFormShowAward::countText(const Goods& goods) {
    if (goods.itemId != 13) return std::to_string(goods.count);
    const int minutes = goods.count;
    // For example, 45 gives "45min", 120 gives "2h" and 150 gives "2h30min".
    if (minutes < 60) return std::to_string(minutes) + "min";
    if (minutes % 60 == 0) return std::to_string(minutes / 60) + "h";
    return std::to_string(minutes / 60) + "h" + std::to_string(minutes % 60) + "min";
}

void UIFormShowAward::initUIWithData(const ShowAwardData& data) {
    // Once goods have been given, later calls are ignored, so rows and icons are not built a
    // second time.
    if (!_icons.empty() || !_data.goods.empty()) return;
    _data = data;
    initUI();
    initWithGoods();
}

void UIFormShowAward::initUI() {
    // Both buttons close the form, but they start hidden and untouchable so that it cannot be
    // dismissed with them before the goods are shown.
    for (const char* name : {"bt2", "bt1"}) {
        qk::UIBase* button = onTap(this, name, [](qk::UIBase* b) {
            b->setEnableUserTouch(false);
            qk::UIManager::getInstance()->removePopUpFormByName(kFormName);
        });
        if (button) {
            button->setVisible(false);
            button->setEnableUserTouch(false);
        }
    }
    const RDAwardBoxType* boxes = RunDataManager::getInstance()->getRunData<RDAwardBoxType>();
    if (boxes) setLabelText(this, "tb2", boxes->GetFormTypeData(_data.type).text1);

    if (boxes) {
        const AwardBoxTypeData& skin = boxes->GetFormBoxTypeData(_data.skin);
        qk::UIBase* holder = getChildByName("or22");
        // The box is made only when its holder exists, which is why the holder is used below
        // without another check.
        if (holder && !skin.text0.empty()) _box = qk::Spine::create(skin.text0);
        if (_box) {
            if (!skin.text1.empty()) _box->setSkin(skin.text1);
            // The queued animations share track 0 and follow each other: the box appears, opens,
            // then loops its open pose.
            _box->setAnimation(0, "show_01_big", false);
            _box->addAnimation(0, "open_big", false);
            _box->addAnimation(0, "stand_open_big", true);
            holder->addChild(_box.get());
        }
    }
    buildRows();
}

// Adds one entry to _targets for each icon, even a null one when the row or position is missing.
// Skipping it would shift the later goods onto wrong places. With 5 goods in rows {2, 3}, goods 0
// and 1 belong to the first row and goods 2 to 4 to the second.
void UIFormShowAward::buildRows() {
    auto* list = getChildByName<qk::UIListView>("tb1");
    qk::UIManager* ui = qk::UIManager::getInstance();
    const std::vector<int> rows = splitAllGiftCount(static_cast<int>(_data.goods.size()));
    auto spacer = [&](const char* name) {
        if (qk::UIBase* s = ui->createUIControlByName<qk::UIBase>(kFormName, name, true)) {
            s->setVisible(true);
            list->pushBackCustomItem(s);
        }
    };
    // A single row gets one spacer above it, two rows get a spacer on both sides of each, and
    // three or more get none.
    if (list && rows.size() == 1) spacer("or25");
    for (int icons : rows) {
        const RowLayout& layout = rowLayout(icons);
        qk::UIBase* row = ui->createUIControlByName<qk::UIBase>(kFormName, layout.control, true);
        if (row) {
            row->setVisible(true);
            _rows.emplace_back(row);
        }
        for (int i = 0; i < icons; ++i) {
            const char* name = i < static_cast<int>(layout.positions.size()) ? layout.positions[i] : "";
            _targets.push_back(row ? row->getChildByName(name) : nullptr);
        }
        if (!list || !row) continue;
        if (rows.size() == 2) spacer("or26");
        list->pushBackCustomItem(row);
        if (rows.size() == 2) spacer("or27");
    }
}

// The wait is an action of the form itself, so it is tied to this node and not to a global timer.
void UIFormShowAward::after(float seconds, std::function<void()> fn) {
    runAction(eng::Sequence::create(eng::DelayTime::create(seconds), eng::CallFunc::create(std::move(fn))));
}

// Returns null if the control cannot be created. An unknown item keeps the layout's picture but
// still gets its count. The caller has to attach the icon to a parent.
qk::UIBase* UIFormShowAward::makeIcon(const Goods& goods) {
    qk::UIBase* icon = qk::UIManager::getInstance()->createUIControlByName<qk::UIBase>(kFormName, "or19", true);
    if (!icon) return nullptr;
    const Item* item = itemRecord(goods.itemId);
    if (auto* ani = dynamic_cast<qk::UIAniBox*>(icon); ani && item) ani->setAnimationID(item->icon);
    // "tb2" is the title's name in this layout, so the count label is "tb3".
    if (auto* label = dynamic_cast<qk::UILabelBase*>(icon->getChildByName("tb3"))) label->setString(countText(goods));
    icon->setVisible(true);
    return icon;
}

void UIFormShowAward::initWithGoods() {
    if (_data.goods.empty()) return showCloseButtons();
    if (_data.goods.size() == 1) {
        // A single good does not fly out of the box, so the box is hidden.
        if (_box) _box->setVisible(false);
        return after(kSingleDelay, [this] { showSingle(); });
    }
    after(kManyDelay, [this] { flyAll(); });
}

void UIFormShowAward::showSingle() {
    eng::Node* target = _targets.empty() ? nullptr : _targets.front();
    if (target) {
        addLandingEffects(target, _data.goods.front().itemId);
        if (qk::UIBase* icon = makeIcon(_data.goods.front())) {
            icon->setPosition(eng::Vec2(0, 0));
            target->addChild(icon, 1);
            _icons.emplace_back(icon);
        }
    }
    // Reached even without a target or icon, so the form can still be closed.
    _landed = 1;
    showCloseButtons();
}

// Good k starts after k * 0.1 seconds and lands 0.1 seconds later: three goods start at 0, 0.1 and
// 0.2 and land at 0.1, 0.2 and 0.3, counted from this call.
void UIFormShowAward::flyAll() {
    const bool slot = _box && _box->findSlot(kItemSlot);
    for (std::size_t k = 0; k < _data.goods.size(); ++k) {
        qk::UIBase* icon = makeIcon(_data.goods[k]);
        // Null icons are stored too, so that index k keeps meaning good k.
        _icons.emplace_back(icon);
        eng::Node* target = k < _targets.size() ? _targets[k] : nullptr;
        const float start = kDelayStep * float(k);
        // Attaching to the slot is tested last, so an icon without a target is not left hanging in
        // the box. If attaching fails, the branch below puts the icon on its target.
        if (icon && slot && target && _box->addSlotChild(kItemSlot, icon)) {
            icon->setPosition(eng::Vec2(kHiddenX, 0));
            eng::Node* slotNode = icon->getParent();
            // The flight runs in the slot's coordinates, so the target's origin is taken through
            // world space into them. The end point is fixed here, before the delay.
            const eng::Vec2 to = slotNode->convertToNodeSpace(target->convertToWorldSpace(eng::Vec2(0, 0)));
            // The action holds its own reference, so the box exists when the delayed callback uses
            // it.
            eng::RefPtr<qk::Spine> box = _box;
            icon->runAction(eng::Sequence::create(
                eng::DelayTime::create(start), eng::Place::create(eng::Vec2(0, 0)),
                eng::CallFunc::create([box] { box->setAnimation(0, "show_02_big", false); }),
                eng::createEase(eng::EaseKind::SineOut, eng::MoveTo::create(kFlyTime, to))));
        } else if (icon && target) {
            // Without a slot there is no flight: the icon waits hidden on its target until land
            // reveals it.
            icon->setVisible(false);
            target->addChild(icon, 1);
        }
        // Landing is timed by the form, so a missing slot or icon still lands.
        after(start + kFlyTime, [this, k] { land(k); });
    }
}

// A missing icon or target only drops its share of the effects. The buttons depend on the last
// index, not on _landed, which works because the delays grow with k and the last good therefore
// lands last.
void UIFormShowAward::land(std::size_t k) {
    qk::UIBase* icon = k < _icons.size() ? _icons[k].get() : nullptr;
    eng::Node* target = k < _targets.size() ? _targets[k] : nullptr;
    if (icon) {
        icon->setVisible(true);
        qk::VelaActionDataManager::getInstance()->runActionByNode(icon, kLandAction, -1);
    }
    addLandingEffects(target, _data.goods[k].itemId);
    if (_box) _box->setAnimation(0, "stand_open_big", true);
    ++_landed;
    if (k + 1 == _data.goods.size()) showCloseButtons();
}

void UIFormShowAward::showCloseButtons() {
    if (_buttonsShown) return;
    _buttonsShown = true;
    for (const char* name : {"bt2", "bt1"}) {
        if (qk::UIBase* button = getChildByName(name)) {
            button->setVisible(true);
            button->setEnableUserTouch(true);
        }
    }
    if (qk::UIBase* bt1 = getChildByName("bt1")) qk::VelaActionDataManager::getInstance()->runActionByNode(bt1, kButtonAction, -1);
}

} // namespace vesk
