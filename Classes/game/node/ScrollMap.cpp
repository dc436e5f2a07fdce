/*
 * Builds a tall map of level pages from a few reusable tile maps and plays the steps that open a
 * new level. init loads the maps, jumps to the current level and only then creates the background
 * and the scroll listener. After that, container movement drives the work: scrollViewDidScroll
 * finds the page coming into view and has refershAllTileMap place maps for it and its neighbours,
 * then refershBackGround picks the area picture. unLockNewLevel chains its effects through
 * callbacks, with _refreshEnabled off so that scrolling lays out no pages meanwhile.
 */
#include "game/node/ScrollMap.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/runData/RDGameRecords.h"
#include "app/runData/RDMapRecords.h"
#include "app/runData/RunDataManager.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Create.h"
#include "eng/Device.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/TmxMap.h"
#include "eng/ui/UIScrollView.h"
#include "game/node/BackgroundPanel.h"
#include "game/node/LevelButton.h"
#include "game/node/MapRoad.h"
#include "game/node/TileMap.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/particle/ParticleGroup.h"
#include "veskCore/component/ui/UIManager.h"

std::string ScrollMap::_lbTiledMapStartName = "background/map_background_1_level.tmx";
std::string ScrollMap::_mrTiledMapStartName = "background/map_background_1_route.tmx";
std::vector<std::string> ScrollMap::_tiledMapNameList = {
    "background/map_background_2_level.tmx", "background/map_background_3_level.tmx",
    "background/map_background_4_level.tmx", "background/map_background_5_level.tmx"};
// Must stay in step with _tiledMapNameList: init loads entry i of both lists as a pair and stops
// at the shorter one.
std::vector<std::string> ScrollMap::_mrTiledMapNameList = {
    "background/map_background_2_route.tmx", "background/map_background_3_route.tmx",
    "background/map_background_4_route.tmx", "background/map_background_5_route.tmx"};

namespace {

constexpr float kOffScreenMargin = 200;
constexpr float kUnlockDelay = 1.0f;
constexpr float kUnlockScrollMin = 200;
constexpr float kUnlockScrollSeconds = 1.0f;
// Pages counted by content height; far beyond any real map.
constexpr int kMaxPageWalk = 100000;

int topLevel() { return UserManager::getInstance()->getTopLevelId(); }

void delayTimeDo(eng::Node* node, float seconds, std::function<void()> callback) {
    node->runAction(eng::Sequence::create(eng::DelayTime::create(seconds), eng::CallFunc::create(std::move(callback)),
                                          nullptr));
}

} // namespace

ScrollMap* ScrollMap::create() {
    return eng::finishCreate(new (std::nothrow) ScrollMap(), [](ScrollMap* m) { return m->init(); });
}

ScrollMap::~ScrollMap() {
    for (LevelButtonTileMap* map : _levelMaps) map->release();
    for (MapRoadTileMap* map : _routeMaps) map->release();
}

bool ScrollMap::init() {
    if (!eng::Node::init()) return false;
    LevelButtonTileMap* first = LevelButtonTileMap::create(_lbTiledMapStartName);
    MapRoadTileMap* firstRoute = MapRoadTileMap::create(_mrTiledMapStartName);
    if (!first || !firstRoute) return false;
    // The lists hold their own reference, released in the destructor, because a map joins the
    // scroll view only when refershAllTileMap first needs it.
    first->retain();
    firstRoute->retain();
    _levelMaps.push_back(first);
    _routeMaps.push_back(firstRoute);
    _firstMapHeight = static_cast<int>(static_cast<unsigned>(first->getMapSize().height));
    for (std::size_t i = 0; i < _tiledMapNameList.size() && i < _mrTiledMapNameList.size(); ++i) {
        LevelButtonTileMap* level = LevelButtonTileMap::create(_tiledMapNameList[i]);
        MapRoadTileMap* route = MapRoadTileMap::create(_mrTiledMapNameList[i]);
        // Dropping both halves of a pair keeps equal indexes in the two lists matched; the cycle
        // just gets shorter.
        if (!level || !route) continue;
        level->retain();
        route->retain();
        _levelMaps.push_back(level);
        _routeMaps.push_back(route);
        // Sum of the repeating maps only. Fractions are cut here as in getPagePositionYWithIndex,
        // so a height of 1280.5 counts as 1280 in both.
        _cycleHeight += static_cast<int>(static_cast<unsigned>(level->getMapSize().height));
    }
    for (std::size_t i = 0; i < _levelMaps.size(); ++i) {
        const std::size_t count = _levelMaps[i]->getButtons().size();
        if (count != static_cast<std::size_t>(kLevelsPerPage)) {
            eng::logAt(eng::LogLevel::Error, eng::kAssertTag, "%s function:%s line:%d", "Classes/game/node/ScrollMap",
                       "ScrollMap", 47);
            eng::logAt(eng::LogLevel::Error, "map", "level map %zu holds %zu level buttons", i, count);
        }
    }

    _decoration = eng::TmxMap::create(kDecorationMap);
    const float decorationHeight = _decoration ? _decoration->getContentSize().height : 0.f;
    if (_decoration) {
        // Anchored at its top edge and raised by a third, a decoration 900 high spans content y
        // -600 to 300. Page 0 therefore starts at _bottom = 300, and the container may be pulled
        // up by _upperLimit = 600 at most.
        _decoration->setAnchorPoint(eng::Vec2(0, 1));
        _decoration->setPositionY(decorationHeight / 3);
    }
    _bottom = static_cast<int>(static_cast<unsigned>(decorationHeight / 3));
    _upperLimit = static_cast<int>(static_cast<unsigned>(2 * decorationHeight / 3));
    // Needs the map lists, their heights and _bottom, and must come before the inner container is
    // sized from _contentHeight.
    hasMisty();

    _visibleSize = eng::Director::instance()->getVisibleSize();
    setContentSize(_visibleSize);
    _scrollView = eng::ui::ScrollView::create();
    if (!_scrollView) return false;
    _scrollView->setDirection(eng::ui::ScrollView::Direction::Vertical);
    _scrollView->setContentSize(_visibleSize);
    _scrollView->setInnerContainerSize(eng::Size(_visibleSize.width, static_cast<float>(_contentHeight)));
    _scrollView->setScrollBarEnabled(false);
    addChild(_scrollView, -1);
    if (_decoration) {
        _decoration->setPositionX((_visibleSize.width - _decoration->getContentSize().width) / 2);
        _scrollView->addChild(_decoration);
    }

    _roadParticle = qk::ExtendParticleDataManager::getInstance()->createParticleGroupByName(kRoadParticle);
    if (_roadParticle) {
        _roadParticle->setVisible(false);
        _scrollView->addChild(_roadParticle);
    }

    // The jump lays out pages, which fills _areaOffsets, and moves the container; initBackGround
    // reads both to choose its first picture.
    jumpToLevelId(GameData::getInstance()->curLevel);
    initBackGround();

    // Registered after the first jump, whose background is chosen by initBackGround instead. The
    // weak reference covers a scroll view that outlives this node.
    eng::WeakRef<ScrollMap> self(this);
    _scrollView->addEventListener([self](eng::Ref*, eng::ui::ScrollView::EventType type) {
        ScrollMap* map = self.get();
        if (!map) return;
        switch (type) {
        case eng::ui::ScrollView::EventType::ContainerMoved:
            // Goes first because laying out a page also recomputes the area offsets that
            // refershBackGround reads.
            map->scrollViewDidScroll(map->_scrollView);
            map->refershBackGround(map->_scrollView);
            break;
        case eng::ui::ScrollView::EventType::ScrollingBegan: eng::Device::setAccelerometerEnabled(false); break;
        case eng::ui::ScrollView::EventType::AutoscrollEnded: eng::Device::setAccelerometerEnabled(true); break;
        default: break;
        }
    });
    return true;
}

// The content ends where the page after the last playable one would begin: with maxLevel 45 the
// last page is 4 and the height is the start of page 5.
void ScrollMap::hasMisty() {
    _lastPlayablePage = getPageIndexWithLevel(GameData::getInstance()->maxLevel);
    _contentHeight = static_cast<int>(getPagePositionYWithIndex(_lastPlayablePage + 1));
}

// Lays out the top level's page and its neighbours, yet ends at the bottom of the content whatever
// that level is.
void ScrollMap::initScroll() {
    const int page = getPageIndexWithLevel(topLevel());
    refershAllTileMap(page);
    refreshAroundPageWithIndex(page);
    if (_scrollView) _scrollView->jumpToBottom();
    initAreaOffset();
}

// Page of level L: (max(L, 10) - 1) / 10.
int ScrollMap::getPageIndexWithLevel(int level) { return (std::max(level, kLevelsPerPage) - 1) / kLevelsPerPage; }

// Pages 0 to 4 have their own maps; after that the maps after the first repeat.
int ScrollMap::listIndexOfPage(int page, int cycleCount) {
    // cycleCount is the number of maps after the first. With four, page 4 takes map 4 and page 5
    // gives (5 - 1) % 4 + 1 = 1. Three pages in a row then use different maps, so a page and its
    // neighbours can be shown together.
    if (page < 0) return 0;
    if (page < 5 || cycleCount <= 0) return cycleCount <= 0 ? 0 : std::min(page, cycleCount);
    return (page - 1) % cycleCount + 1;
}

int ScrollMap::getLbListIndexWithPageIndex(int page) const {
    return listIndexOfPage(page, static_cast<int>(_levelMaps.size()) - 1);
}

int ScrollMap::getMrListIndexWithPageIndex(int page) const {
    return listIndexOfPage(page, static_cast<int>(_routeMaps.size()) - 1);
}

LevelButtonTileMap* ScrollMap::getLevelMapOfPage(int page) const {
    const int index = getLbListIndexWithPageIndex(page);
    return index >= 0 && index < static_cast<int>(_levelMaps.size()) ? _levelMaps[static_cast<std::size_t>(index)]
                                                                     : nullptr;
}

MapRoadTileMap* ScrollMap::getRouteMapOfPage(int page) const {
    const int index = getMrListIndexWithPageIndex(page);
    return index >= 0 && index < static_cast<int>(_routeMaps.size()) ? _routeMaps[static_cast<std::size_t>(index)]
                                                                     : nullptr;
}

float ScrollMap::mapHeightOfPage(int page) const {
    if (page <= 0) return static_cast<float>(_firstMapHeight);
    const LevelButtonTileMap* map = getLevelMapOfPage(page);
    return map ? static_cast<float>(static_cast<unsigned>(map->getMapSize().height)) : 0.f;
}

// Content y of a page's lower edge: _bottom, the first map, whole cycles, then the started cycle.
// Page 7 with four repeating maps has 6 / 4 = 1 whole cycle and 6 % 4 = 2 left, so maps 1 and 2
// are added once more.
float ScrollMap::getPagePositionYWithIndex(int page) const {
    if (page <= 0) return static_cast<float>(_bottom);
    float y = static_cast<float>(_bottom + _firstMapHeight);
    if (page == 1) return y;
    const int cycle = static_cast<int>(_levelMaps.size()) - 1;
    if (cycle <= 0) return y;
    y += static_cast<float>((page - 1) / cycle) * static_cast<float>(_cycleHeight);
    for (int i = 1; i <= (page - 1) % cycle; ++i) {
        y += static_cast<float>(static_cast<unsigned>(_levelMaps[static_cast<std::size_t>(i)]->getMapSize().height));
    }
    return y;
}

// Takes page heights off y, from the bottom up, until nothing is left. With _bottom 300 and pages
// 1000 high, y 1800 leaves 1500, then 500, then -500: two pages taken, so page 1. A y exactly on a
// border belongs to the lower page.
int ScrollMap::getPageIndexWithPositionY(float y) const {
    y -= static_cast<float>(_bottom);
    int made = 0;
    for (int k = 1; y > 0 && k <= kMaxPageWalk; ++k) {
        const float height = mapHeightOfPage(k - 1);
        y -= height;
        ++made;
        // Maps without height would never leave the loop.
        if (height <= 0) break;
    }
    return made == 0 ? 0 : made - 1;
}

LevelButton* ScrollMap::getButtonWithLevel(int level) const {
    const LevelButtonTileMap* map = getLevelMapOfPage(getPageIndexWithLevel(level));
    return map ? map->getButtonWithLevel(level) : nullptr;
}

// Stored positions are relative to the page, so a button at y 80 on a page starting at 1300 lies
// at 1380. A stored (0, 0) counts as no position; the flag is then false although y still carries
// the page offset.
std::pair<eng::Vec2, bool> ScrollMap::getButtonPositionAtMapWithLevel(int level) const {
    const int page = getPageIndexWithLevel(level);
    const LevelButtonTileMap* map = getLevelMapOfPage(page);
    if (!map || !map->hasButtonPositionWithLevel(level)) return {eng::Vec2(0, 0), false};
    const eng::Vec2 stored = map->getButtonPositionWithLevel(level);
    const bool found = stored.x != 0 || stored.y != 0;
    return {eng::Vec2(stored.x, stored.y + getPagePositionYWithIndex(page)), found};
}

MapRoad* ScrollMap::getMapRoadWithLevel(int level) const {
    const MapRoadTileMap* map = getRouteMapOfPage(getPageIndexWithLevel(level));
    return map ? map->getMapWithLevel(level) : nullptr;
}

void ScrollMap::setMapRoadParticalVisible(bool visible) {
    if (_roadParticle) _roadParticle->setVisible(visible);
}

eng::Vec2 ScrollMap::convertToScrollViewNodeSpace(const eng::Vec2& world) const {
    return _scrollView ? _scrollView->getInnerContainer()->convertToNodeSpace(world) : world;
}

// Binds the page's two maps to its levels and moves them to its height, which takes a reused map
// away from the page it showed before. Does nothing while _refreshEnabled is false, so an unlock
// needs its pages laid out beforehand.
void ScrollMap::refershAllTileMap(int page) {
    if (!_refreshEnabled || page < 0 || !_scrollView) return;
    initAreaOffset();
    const int firstLevel = kLevelsPerPage * page + 1;
    const float y = getPagePositionYWithIndex(page);
    if (LevelButtonTileMap* level = getLevelMapOfPage(page)) {
        if (!level->getParent()) _scrollView->addChild(level);
        level->refreshAllButton(firstLevel, getLbListIndexWithPageIndex(page));
        level->refershChapterPoint(firstLevel, page);
        level->setPositionY(y);
        // Lower pages draw over higher ones. On page 3, with 5 as the last playable page, the
        // level map gets 2, the particle -248 and the route -498, so the particle sits between
        // road and buttons.
        level->setLocalZOrder(_lastPlayablePage - page);
    }
    if (MapRoadTileMap* route = getRouteMapOfPage(page)) {
        if (!route->getParent()) _scrollView->addChild(route);
        route->initWithLevel(firstLevel);
        route->setPositionY(y);
        route->setLocalZOrder(_lastPlayablePage - page - 500);
    }
    if (_roadParticle) _roadParticle->setLocalZOrder(_lastPlayablePage - page - 250);
}

void ScrollMap::refreshAroundPageWithIndex(int page) {
    if (page > 0) refershAllTileMap(page - 1);
    refershAllTileMap(page + 1);
}

float ScrollMap::jumpPercentForY(float y) const {
    return jumpPercent(y, _visibleSize.height, static_cast<float>(_contentHeight));
}

// Percent 100 shows the bottom of the content and 0 the top. With a screen 1000 high and 5000 of
// content, y 2500 gives 100 - 2000 / 4000 * 100 = 50. A y within half a screen of either end
// cannot be centred and is clamped.
float ScrollMap::jumpPercent(float y, float h, float contentHeight) {
    const float range = contentHeight - h;
    // Content no taller than the screen does not scroll.
    if (range <= 0) return 100;
    const float percent = 100 - (y - h / 2) / range * 100;
    return std::max(0.f, std::min(100.f, percent));
}

void ScrollMap::jumpToLevelId(int level) {
    const int page = getPageIndexWithLevel(level);
    refreshAroundPageWithIndex(page);
    // Laid out last so that the particle keeps the depth of the target page.
    refershAllTileMap(page);
    const float y = getButtonPositionAtMapWithLevel(level).first.y;
    // The first jump comes from init, before the panel exists. Later jumps can land between two
    // areas, so the flag, set before the container moves, makes refershBackGround use its wider
    // search once.
    if (_firstJump) _firstJump = false;
    else _jumpPending = true;
    if (_scrollView) _scrollView->jumpToPercentVertical(jumpPercentForY(y));
}

void ScrollMap::scrollToLevelId(int level, std::function<void()> callback) {
    scrollToLevelId(level, 1.0f, std::move(callback));
}

void ScrollMap::scrollToLevelId(int level, float seconds, std::function<void()> callback) {
    scrollToLevelId(level, true, seconds, std::move(callback));
}

// The panel is held for the length of the scroll. The callback runs by its own timer, not by the
// scroll's end, so an interrupted scroll does not delay or drop it.
void ScrollMap::scrollToLevelId(int level, bool attenuated, float seconds, std::function<void()> callback) {
    if (_backgroundPanel) _backgroundPanel->setHold(true);
    refershAllTileMap(getPageIndexWithLevel(level));
    const float y = getButtonPositionAtMapWithLevel(level).first.y;
    if (_scrollView) _scrollView->scrollToPercentVertical(jumpPercentForY(y), seconds, attenuated);
    eng::WeakRef<ScrollMap> self(this);
    delayTimeDo(this, seconds, [self] {
        ScrollMap* map = self.get();
        if (map && map->_backgroundPanel) map->_backgroundPanel->setHold(false);
    });
    delayTimeDo(this, seconds, [callback] {
        if (callback) callback();
    });
}

// When the buttons are closer than minDistance, say 150 apart with a minimum of 200, nothing
// scrolls and the callback runs inside this call.
void ScrollMap::scrollFromLevelToLevel(float minDistance, int fromLevel, int toLevel, float seconds,
                                       std::function<void()> callback) {
    const float from = getButtonPositionAtMapWithLevel(fromLevel).first.y;
    const float to = getButtonPositionAtMapWithLevel(toLevel).first.y;
    if (std::fabs(from - to) < minDistance) {
        if (callback) callback();
        return;
    }
    scrollToLevelId(toLevel, false, seconds, std::move(callback));
}

// The container's y falls as the view climbs. When it rises (d > 0), new content appears at the
// bottom edge, content y -y; when it falls, at the top edge, height - y. With y -3000 and a screen
// 1000 high those are 3000 and 4000.
void ScrollMap::scrollViewDidScroll(eng::ui::ScrollView* view) {
    if (!view) return;
    const eng::Vec2 position = view->getInnerContainerPosition();
    const float y = position.y;
    if (y > static_cast<float>(_upperLimit)) {
        // Returns before the state below is updated, so the next move is still measured from the
        // last accepted position.
        view->setInnerContainerPosition(eng::Vec2(position.x, static_cast<float>(_upperLimit)));
        return;
    }
    const float d = y - _lastContainerY;
    int page = 0;
    if (d > 0) page = getPageIndexWithPositionY(std::fabs(y));
    else if (d < 0) page = getPageIndexWithPositionY(std::fabs(y - _visibleSize.height));
    if (page != _currentPage) {
        refershAllTileMap(page);
        refreshAroundPageWithIndex(page);
    }
    _lastContainerY = y;
    _currentPage = page;
    refershJumpBtnEnable();
}

// While isUnlockNewLevel is set the jump button keeps its state; playUnlockEffect clears the flag
// once its scroll is done.
void ScrollMap::refershJumpBtnEnable() {
    if (GameData::getInstance()->isUnlockNewLevel) return;
    qk::UIManager::getInstance()->callUIRefreshFunctionsWithName(
        checkLevelInScreen(topLevel()) ? "ShowJumpBtn" : "HideJumpBtn", true);
}

bool ScrollMap::checkLevelInScreen(int level) const {
    const LevelButton* button = getButtonWithLevel(level);
    if (!button) return true;
    const float y = button->convertToWorldSpace(eng::Vec2()).y;
    return y < -kOffScreenMargin || y > _visibleSize.height + kOffScreenMargin;
}

// With isUnlockNewLevel set, the steps are: old state, a second's wait, passed button, road
// growth, afterRoadGrowth, playUnlockEffect, callback. A button or road found missing after the
// wait jumps ahead to afterRoadGrowth, so the callback is still reached. The weak references are
// checked at each step because the nodes may be gone by then.
void ScrollMap::unLockNewLevel(std::function<void()> callback) {
    GameData* data = GameData::getInstance();
    const int top = topLevel();
    if (!data->isUnlockNewLevel) {
        if (LevelButton* button = getButtonWithLevel(top)) button->initNormal();
        if (callback) callback();
        return;
    }
    // For top level 11, on page 1, this lays out page 0 with the passed level 10. It must happen
    // before _refreshEnabled goes off.
    refreshAroundPageWithIndex(getPageIndexWithLevel(top));
    LevelButton* passed = getButtonWithLevel(top - 1);
    if (!passed) {
        // Cleared here too, or the top level would stay locked and untouchable.
        data->isUnlockNewLevel = false;
        if (LevelButton* button = getButtonWithLevel(top)) button->initNormal();
        if (callback) callback();
        return;
    }
    resetState();
    eng::WeakRef<ScrollMap> self(this);
    eng::WeakRef<LevelButton> passedRef(passed);
    auto finish = [self, callback] {
        if (ScrollMap* map = self.get()) map->_refreshEnabled = true;
        if (callback) callback();
    };
    delayTimeDo(this, kUnlockDelay, [self, passedRef, top, finish] {
        ScrollMap* map = self.get();
        if (!map) return finish();
        // From here until finish, scroll events still arrive but lay out no pages, so the running
        // effects keep their buttons and roads.
        map->_refreshEnabled = false;
        LevelButton* button = passedRef.get();
        if (!button) return map->afterRoadGrowth(top, finish);
        button->runUnlockEffect(true, false, [self, top, finish] {
            ScrollMap* m = self.get();
            if (!m) return finish();
            MapRoad* road = m->getMapRoadWithLevel(top - 1);
            if (!road) return m->afterRoadGrowth(top, finish);
            road->unlockNewLevel([self, top, finish] {
                if (ScrollMap* again = self.get()) again->afterRoadGrowth(top, finish);
                else finish();
            });
        });
    });
}

// Adds a step when the passed level completed its road: the old page's area-over effect, then the
// next road's start effect, then the unlock. For top 21 these are the page of level 20 and the
// road of level 21.
void ScrollMap::afterRoadGrowth(int top, std::function<void()> finish) {
    eng::WeakRef<ScrollMap> self(this);
    auto unlock = [self, top, finish] {
        ScrollMap* map = self.get();
        if (!map) return finish();
        map->playUnlockEffect(nullptr, top, top - 1, finish);
    };
    MapRoad* road = getMapRoadWithLevel(top - 1);
    LevelButtonTileMap* page = getLevelMapOfPage(getPageIndexWithLevel(top - 1));
    if (!road || road->getMapRoadState() != MapRoad::kComplete || !page) return unlock();
    page->showAreaOverEffect([self, top, unlock](bool withSound) {
        ScrollMap* map = self.get();
        MapRoad* next = map ? map->getMapRoadWithLevel(top) : nullptr;
        if (!next) return unlock();
        next->showRoadStartEffect(withSound, unlock);
    });
}

void ScrollMap::playUnlockEffect(LevelButton*, int toLevel, int fromLevel, std::function<void()> callback) {
    eng::WeakRef<ScrollMap> self(this);
    scrollFromLevelToLevel(kUnlockScrollMin, fromLevel, toLevel, kUnlockScrollSeconds, [self, toLevel, callback] {
        // Cleared after the scroll and before the map is checked, so the flag does not stay set
        // when this node has gone.
        GameData::getInstance()->isUnlockNewLevel = false;
        ScrollMap* map = self.get();
        LevelButton* button = map ? map->getButtonWithLevel(toLevel) : nullptr;
        if (!button) {
            if (callback) callback();
            return;
        }
        eng::WeakRef<LevelButton> buttonRef(button);
        button->playUnlockEffect([buttonRef, callback] {
            if (LevelButton* b = buttonRef.get()) b->unlock();
            if (callback) callback();
        });
    });
}

// Gives the effects their starting point: the passed button, the next button and the road return
// to their earlier state.
void ScrollMap::resetState() {
    if (!GameData::getInstance()->isUnlockNewLevel) return;
    const int top = topLevel();
    refreshAroundPageWithIndex(getPageIndexWithLevel(top));
    if (LevelButton* passed = getButtonWithLevel(top - 1)) passed->resetState();
    if (LevelButton* next = getButtonWithLevel(top)) next->resetNextBtnState();
    if (MapRoad* road = getMapRoadWithLevel(top - 1)) {
        road->setOldState();
        // State 10 is ten levels reached but the page not complete, as for top level 11, so the
        // next page's road must still show nothing reached.
        if (road->getMapRoadState() == 10) {
            if (MapRoad* nextRoad = getMapRoadWithLevel(top)) nextRoad->setAnimationWithState(0);
        }
    }
}

// Runs again with each page layout, overwriting the entries by area id. A level without a position
// gives y 0.
void ScrollMap::initAreaOffset() {
    const auto* areas = vesk::RunDataManager::getInstance()->getRunData<vesk::RDMapBackGround>();
    if (!areas) return;
    for (const auto& entry : areas->getAllData()) {
        _areaOffsets[entry.first] = {getButtonPositionAtMapWithLevel(entry.second.startLevel).first.y,
                                     getButtonPositionAtMapWithLevel(entry.second.endLevel).first.y};
    }
}

// Chooses the area for the content y at the bottom of the screen. Area 0 needs only y below its
// end, the last area only y at or above its start, and a middle area reaches to the start of the
// next. A y between areas 0 and 1 matches none and keeps area 0, as do fewer than two areas.
void ScrollMap::initBackGround() {
    const float y = _scrollView ? -_scrollView->getInnerContainerPosition().y : 0.f;
    const auto* areas = vesk::RunDataManager::getInstance()->getRunData<vesk::RDMapBackGround>();
    const int records = areas ? static_cast<int>(areas->getAllData().size()) : 0;
    const int count = static_cast<int>(_areaOffsets.size());
    _currentArea = 0;
    if (count >= 2) {
        auto start = [this](int i) { return _areaOffsets.count(i) ? _areaOffsets.at(i).first : 0.f; };
        for (int i = 0; i < count; ++i) {
            if (i == 0) {
                if (_areaOffsets.count(0) && y < _areaOffsets.at(0).second) {
                    _currentArea = 0;
                    break;
                }
            } else if (i == records - 1) {
                if (start(i) <= y) {
                    _currentArea = i;
                    break;
                }
            }
            if (i > 0 && start(i) < y && y < start(i + 1)) {
                _currentArea = i;
                break;
            }
        }
    }
    vesk::MapBGData shown;
    if (areas) {
        auto it = areas->getAllData().find(_currentArea);
        if (it != areas->getAllData().end()) shown = it->second;
    }
    _backgroundPanel = BackgroundPanel::create(shown);
    if (!_backgroundPanel) return;
    // The pictures are centred on the panel, the panel on the screen.
    _backgroundPanel->setPosition(eng::Vec2(_visibleSize.width / 2, _visibleSize.height / 2));
    addChild(_backgroundPanel, -2);
}

// Runs from 0 at startY to 100 at endY: with 1000 to 3000, y 2500 gives (1 - 500 / 2000) * 100 =
// 75. Only the distance to endY counts, so 3500 gives 75 too. An area without length gives 100.
float ScrollMap::areaPercent(float y, float startY, float endY) {
    const float span = std::fabs(endY - startY);
    if (span <= 0) return 100;
    const float percent = (1 - std::fabs(y - endY) / span) * 100;
    return std::max(0.f, std::min(100.f, percent));
}

// A scroll takes the area whose start and end enclose y; in a gap the picture stays. After a jump
// an area reaches to the start of the next, and the last has no upper end. With areas 100 to 900
// and 1000 to 1900, y 950 changes nothing on a scroll but picks area 0 after a jump.
void ScrollMap::refershBackGround(eng::ui::ScrollView* view) {
    if (!view || !_backgroundPanel || _areaOffsets.empty()) return;
    const float y = -view->getInnerContainerPosition().y;
    const auto* areas = vesk::RunDataManager::getInstance()->getRunData<vesk::RDMapBackGround>();
    if (!areas) return;
    int chosen = -1;
    if (!_jumpPending) {
        for (const auto& entry : _areaOffsets) {
            if (entry.second.first < y && y < entry.second.second) {
                chosen = entry.first;
                break;
            }
        }
    } else {
        _jumpPending = false;
        const int last = _areaOffsets.rbegin()->first;
        for (auto it = _areaOffsets.begin(); it != _areaOffsets.end(); ++it) {
            const int k = it->first;
            auto next = std::next(it);
            if (k == 0 && y < it->second.second) chosen = k;
            else if (k < last && next != _areaOffsets.end() && it->second.first < y && y < next->second.first) chosen = k;
            else if (k == last && it->second.first < y) chosen = k;
            if (chosen >= 0) break;
        }
    }
    if (chosen < 0) return;
    auto record = areas->getAllData().find(chosen);
    if (record == areas->getAllData().end()) return;
    // A picture is queued only on a change of area, while the percent below follows the movement
    // inside it.
    if (chosen != _currentArea) {
        _backgroundPanel->addBackgroundToQueue(record->second);
        _currentArea = chosen;
    }
    const auto& offsets = _areaOffsets.at(chosen);
    _backgroundPanel->setPercentVertical(chosen, areaPercent(y, offsets.first, offsets.second));
}
