/*
 * Builds the node at the top of a map page and switches it between two faces: a chapter end with
 * figure, lock and particle, or a gift box. updateStateWithMapId looks up the record for a page
 * and picks the face, and _hasRecord remembers the choice for later calls. When an area is
 * completed, playAreaOverEffect either hands over to the gift point or plays the unlock, changes
 * the background and ends in finishArea, which stores the result. Delayed steps hold weak
 * references, because the node may be destroyed while an animation or a fade is still running.
 */
#include "game/node/MapChapterPoint.h"

#include <cstdio>
#include <new>

#include "app/runData/RunDataManager.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Scheduler.h"
#include "game/node/MapGiftPoint.h"
#include "game/node/MapSkeletons.h"
#include "game/node/MapUIController.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/particle/ParticleGroup.h"
#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/UILabel.h"

namespace {
constexpr const char* kLayout = "map_list";
constexpr float kBackgroundDelay = 0.9f;
} // namespace

// The lambda captures the record pointer by reference, which is fine because it is used during
// this call and not kept.
MapChapterPoint* MapChapterPoint::create(const vesk::ChapterEndPoint* record) {
    return eng::finishCreate(new (std::nothrow) MapChapterPoint(),
                             [&](MapChapterPoint* p) { return p->initWithRecord(record); });
}

bool MapChapterPoint::initWithRecord(const vesk::ChapterEndPoint* record) {
    if (!eng::Node::init()) return false;
    // The record is copied into the node, so the caller's pointer need not outlive this call.
    if (record) {
        _record = *record;
        _hasRecord = true;
    }
    _control = qk::UIManager::getInstance()->createUIControlByNameBase(kLayout, "or22", true);
    if (_control) {
        _figureHolder = _control->getChildByName<qk::UIBase>("or23");
        _lock = _control->getChildByName<qk::UIBase>("or24");
        _particleHolder = _control->getChildByName<qk::UIBase>("or27");
        _title = _control->getChildByName<qk::UIBase>("tb2");
        _control->setPosition(eng::Vec2(0, 0));
        addChild(_control);
    }
    // Has to come after the control is built, since makeFigure puts the figure into _figureHolder
    // when there is one.
    if (_hasRecord) makeFigure();
    _gift = MapGiftPoint::create();
    if (_gift) addChild(_gift);
    return true;
}

void MapChapterPoint::makeFigure() {
    // Dropping the old figure first keeps repeated page updates from stacking figures. If the new
    // one cannot be created, _figure stays null and playAreaOverEffect takes the gift path.
    removeFigure();
    _figure = qk::AniPlayer::create(_record.anim);
    if (!_figure) return;
    if (_figureHolder) _figureHolder->addChild(_figure);
    else addChild(_figure);
}

void MapChapterPoint::removeFigure() {
    if (_figure) _figure->removeFromParentAndCleanup(true);
    _figure = nullptr;
}

void MapChapterPoint::makeParticle() {
    // Makes repeated calls harmless: both a page update and showUnlock may ask for the particle,
    // and one group is enough.
    if (_particle) return;
    _particle = qk::ExtendParticleDataManager::getInstance()->createParticleGroupByName(kParticle);
    if (!_particle) return;
    _particle->setPosition(eng::Vec2(0, 0));
    if (_particleHolder) _particleHolder->addChild(_particle);
    else addChild(_particle);
}

// A null record, whether from missing plot data or a page without a chapter end, selects the gift
// face and clears what the chapter face had put up. The first parameter is ignored; the page alone
// decides.
void MapChapterPoint::updateStateWithMapId(int /*firstLevel*/, int page) {
    const auto* plot = vesk::RunDataManager::getInstance()->getRunData<vesk::RDPlot>();
    const vesk::ChapterEndPoint* r = plot ? plot->getChapterEndPointWithIndex(page) : nullptr;
    // The title is stored as a plain UIBase, so the cast yields null when the element is missing
    // or is not a label, and the text is then skipped.
    auto* title = dynamic_cast<qk::UILabelBase*>(_title);
    if (r) {
        _record = *r;
        _hasRecord = true;
        makeFigure();
        const bool over = UserManager::getInstance()->getUserExtendRef()->areaIsOver(_record.areaIndex);
        if (title) title->setString(_record.title);
        if (_lock) _lock->setVisible(!over);
        if (over) makeParticle();
        if (_gift) _gift->setVisible(false);
    } else {
        _hasRecord = false;
        if (_lock) _lock->setVisible(false);
        removeFigure();
        if (_particle) _particle->removeFromParentAndCleanup(true);
        _particle = nullptr;
        if (_gift) _gift->setVisible(true);
        if (title) title->setString("");
    }
    // Runs for both faces, so even a hidden gift point holds the data of the current page.
    if (_gift) _gift->updateStateWithMapId(page);
}

// Stores the area as over before reporting success, so a callback that reads the user data already
// sees the new state. Chapter 3 is tracked as "chapter3_unlock"; the longest int gives 25
// characters plus the terminator, which fits the 32 byte buffer.
void MapChapterPoint::finishArea(const std::function<void(bool)>& callback) {
    UserManager::getInstance()->getUserExtendRef()->setAreaOver(_record.areaIndex, true);
    char name[32];
    std::snprintf(name, sizeof name, "chapter%d_unlock", _record.chapter);
    VelaSDK::trackEvent(name);
    if (callback) callback(true);
}

// The callback receives true once the area is stored, or whatever the gift point reports on that
// path, and false when there is no gift point or no map controller to work with.
void MapChapterPoint::playAreaOverEffect(std::function<void(bool)> callback) {
    if (!_hasRecord || !_figure) {
        if (_gift) _gift->playAutoGetGiftEffect(std::move(callback));
        else if (callback) callback(false);
        return;
    }
    if (!MapUIController::get()) {
        if (callback) callback(false);
        return;
    }
    // With a maxLevel of 200 this holds at top level 201, when the last level is behind the
    // player. This path opens the clearance form and finishes at once, with neither the delay nor
    // a background change.
    if (UserManager::getInstance()->getTopLevelId() == GameData::getInstance()->maxLevel + 1) {
        showUnlock(nullptr);
        qk::UIManager::getInstance()->popUpFormByName(kClearanceForm, true);
        finishArea(callback);
        return;
    }
    showUnlock(nullptr);
    eng::WeakRef<MapChapterPoint> self(this);
    runAction(eng::Sequence::create(eng::DelayTime::create(kBackgroundDelay), eng::CallFunc::create([self, callback] {
        MapChapterPoint* point = self.get();
        if (!point) return;
        MapUIController* controller = MapUIController::get();
        // Without a controller the background change is skipped, yet the area is still stored as
        // over.
        if (!controller) return point->finishArea(callback);
        controller->changeBackGroundToIndex(point->_record.backgroundIndex, [self, callback] {
            if (MapChapterPoint* p = self.get()) p->finishArea(callback);
            else if (callback) callback(false);
        });
    }), nullptr));
}

void MapChapterPoint::showUnlock(std::function<void()> callback) {
    if (!_lock) {
        if (callback) callback();
        return;
    }
    qk::Spine* skeleton = qk::Spine::create("dituguanqia_kaiqi");
    // The static lock is hidden at once so that it does not show beneath the opening animation,
    // which is added at z-order 20.
    _lock->setVisible(false);
    if (skeleton && _control) _control->addChild(skeleton, 20);
    eng::WeakRef<MapChapterPoint> self(this);
    eng::WeakRef<qk::Spine> shown(skeleton);
    mapnode::playOnce(skeleton, "dituguanqia_come2", [self, shown, callback] {
        MapChapterPoint* point = self.get();
        if (!point) return;
        if (qk::Spine* s = shown.get()) {
            s->setVisible(false);
            // Removal waits for a later main thread call because this code runs inside the
            // skeleton's own completion callback, and destroying it here could pull it away from
            // its caller. Hiding it first keeps it from being seen meanwhile.
            eng::Director::instance()->getScheduler()->performInMainThread([shown] {
                if (qk::Spine* gone = shown.get()) gone->removeFromParentAndCleanup(true);
            });
        }
        point->makeParticle();
        // makeParticle leaves an existing particle untouched, so it is made visible separately.
        if (point->_particle) point->_particle->setVisible(true);
        if (callback) callback();
    });
}
