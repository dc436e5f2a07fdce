/*
 * Shows the gift box of a map page and hands out its award once. updateStateWithMapId loads the
 * gift for a page, rebuilds the skeleton and sets whether it can be tapped; it has to run before a
 * tap or the automatic opening can do anything. Both of those routes end in grant, which pops up
 * the award and stores the gift as taken, and then refresh the box from the stored state. That
 * stored state decides whether a box is open, so no separate flag is kept here.
 */
#include "game/node/MapGiftPoint.h"

#include <new>

#include "app/CommonTools.h"
#include "app/runData/RunDataManager.h"
#include "eng/Create.h"
#include "eng/UserStore.h"
#include "game/node/MapSkeletons.h"
#include "game/uiform/UIFormShowAward.h"
#include "profile/UserManager.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/UIManager.h"

namespace {
constexpr const char* kLayout = "map_list";
constexpr const char* kAwardSource = "all";
} // namespace

MapGiftPoint* MapGiftPoint::create() {
    return eng::finishCreate(new (std::nothrow) MapGiftPoint(), [](MapGiftPoint* g) { return g->init(); });
}

bool MapGiftPoint::init() {
    if (!eng::Node::init()) return false;
    _control = qk::UIManager::getInstance()->createUIControlByNameBase(kLayout, "or30", true);
    if (_control) {
        _tap = _control->getChildByName<qk::UIBase>("bt2");
        _holder = _control->getChildByName<qk::UIBase>("or31");
        _control->setPosition(eng::Vec2(0, 0));
        addChild(_control);
    }
    if (_tap) {
        // The button keeps this callback, so it holds a weak reference and does nothing once the
        // gift point is gone.
        eng::WeakRef<MapGiftPoint> self(this);
        _tap->setTouchEndCallback([self](qk::UIBase*) {
            if (MapGiftPoint* gift = self.get()) gift->onTap();
        });
    }
    return true;
}

void MapGiftPoint::setTapEnabled(bool enabled) {
    if (_tap) _tap->setTouchEnable(enabled);
}

void MapGiftPoint::updateStateWithMapId(int page) {
    _page = page;
    const auto* gifts = vesk::RunDataManager::getInstance()->getRunData<vesk::RDMapGift>();
    // Gifts are keyed by the last level of a page, with ten levels to a page counted from 0: page
    // 0 looks up level 10, page 2 level 30.
    _gift = gifts ? gifts->getMapGiftDataWithLevel(10 * page + 10) : vesk::MapGiftInfo::NONE;
    if (_holder) _holder->removeAllChildrenWithCleanup(true);
    // Clearing the holder drops the old skeleton, so the pointer is reset before the early return
    // below can leave it dangling.
    _skeleton = nullptr;
    if (_gift.level == -1) {
        setTapEnabled(false);
        return;
    }
    setTapEnabled(true);
    _skeleton = qk::Spine::create(_gift.skeleton);
    if (_skeleton) {
        if (!_gift.skin.empty()) _skeleton->setSkin(_gift.skin);
        if (_holder) _holder->addChild(_skeleton);
        else addChild(_skeleton);
    }
    // A taken gift rests in its opened idle and ignores taps; otherwise it loops the closed idle
    // and stays tappable, even before its level is reached, so that a tap can play the refusal.
    if (UserManager::getInstance()->getUserExtendRef()->areaGiftIsGot(_gift.id)) {
        mapnode::loop(_skeleton, _gift.openedIdle);
        setTapEnabled(false);
    } else {
        mapnode::loop(_skeleton, _gift.closedIdle);
    }
}

void MapGiftPoint::onTap() {
    // Checked again although the button is disabled in these cases, because onTap is public and
    // can be called without the button.
    if (_gift.level == -1 || UserManager::getInstance()->getUserExtendRef()->areaGiftIsGot(_gift.id)) return;
    // For a gift at level 10, a top level of 9 is refused and 10 is enough.
    if (UserManager::getInstance()->getTopLevelId() < _gift.level) {
        // Taps stay off while the refusal plays, so quick tapping cannot restart it; the
        // completion callback turns them on again and returns to the closed idle.
        setTapEnabled(false);
        eng::WeakRef<MapGiftPoint> self(this);
        mapnode::playOnce(_skeleton, _gift.refusedTap, [self] {
            MapGiftPoint* gift = self.get();
            if (!gift) return;
            gift->setTapEnabled(true);
            mapnode::loop(gift->_skeleton, gift->_gift.closedIdle);
        });
        return;
    }
    if (grant(nullptr)) updateStateWithMapId(_page);
}

bool MapGiftPoint::grant(std::function<void()> onClose) {
    eng::UserStore::Batch batch;
    vesk::UIFormShowAward* form = CommonTools::showAward(_gift.goods, 0, kAwardSource, std::move(onClose));
    if (!form) return false;
    // Written after the form exists, so a gift is not used up without its award being shown.
    UserManager::getInstance()->getUserExtendRef()->setAreaGiftGot(_gift.id, true);
    batch.commit();
    return true;
}

// Unlike onTap this does not compare the top level, so the caller must choose the right moment.
// The callback gets false when there is no skeleton or the node has gone, and true when the gift
// was already taken or the award form has closed.
void MapGiftPoint::playAutoGetGiftEffect(std::function<void(bool)> callback) {
    if (!_skeleton) {
        if (callback) callback(false);
        return;
    }
    eng::WeakRef<MapGiftPoint> self(this);
    mapnode::playOnce(_skeleton, "open", [self, callback] {
        MapGiftPoint* gift = self.get();
        if (!gift) {
            if (callback) callback(false);
            return;
        }
        mapnode::loop(gift->_skeleton, "stand_open");
        // The gift may have been taken by a tap while the opening animation ran; this test
        // prevents a second award.
        if (UserManager::getInstance()->getUserExtendRef()->areaGiftIsGot(gift->_gift.id)) {
            gift->updateStateWithMapId(gift->_page);
            if (callback) callback(true);
            return;
        }
        // A failed pop-up calls back at once and takes nothing.
        const bool opened = gift->grant([callback] {
            if (callback) callback(true);
        });
        if (opened) gift->updateStateWithMapId(gift->_page);
    });
}
