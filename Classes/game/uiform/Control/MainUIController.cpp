/*
 * Runs the main scene's three pages by keeping them all loaded and moving the unselected ones far
 * off screen. The scene hands over its tab nodes and scroll map, initAllUIForm creates the pages
 * and selects the map, and changeUIToIndex then handles each switch. Nodes are held by weak
 * references and tested at use, since the scene may drop them first. Work put off to a later
 * frame, and the jump button's tap, check the shared _alive flag before they touch the controller.
 */
#include "game/uiform/Control/MainUIController.h"

#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Scheduler.h"
#include "game/node/BackgroundPanel.h"
#include "game/node/LevelButton.h"
#include "game/node/ScrollMap.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/UIFormEvent.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

namespace {
// One static pointer behind a function; the reference it returns lets the constructor and
// destructor assign to it.
MainUIController*& currentController() {
    static MainUIController* controller = nullptr;
    return controller;
}
constexpr const char* kAssertFile = "Classes/game/uiform/Control/MainUIController";
} // namespace

MainUIController::MainUIController() {
    // The newest controller takes over both global pointers, even while an older one still exists.
    currentController() = this;
    MapUIController::set(this);
}

MainUIController::~MainUIController() {
    *_alive = false;
    // The refresh functions registered in initJumpBtn capture a bare pointer to this controller
    // and don't look at _alive, so they have to be removed before it goes. If the map page is
    // already gone, there is no owner left to remove them by.
    if (qk::UIBase* owner = _jumpOwner.get()) qk::UIManager::getInstance()->removeUIRefreshByNameFunction(owner);
    // A fade builds the next scene's controller before this one goes.
    if (currentController() == this) currentController() = nullptr;
    if (MapUIController::get() == this) MapUIController::set(nullptr);
}

MainUIController* MainUIController::getMainUIController() { return currentController(); }

qk::UIBase* MainUIController::getPage(int page) const {
    // An index outside 0 to 2 gives null, the same answer as for a page that couldn't be created
    // or no longer exists.
    return page >= 0 && page < 3 ? _pages[page].get() : nullptr;
}

// The tab nodes should be handed over through initAllHighLight and initAllNormalLight before this
// call, because selecting the map page at the end already switches them and logs an error for
// missing ones.
void MainUIController::initAllUIForm(qk::UIBase* topBar) {
    if (!topBar) return;
    _topBar = topBar;
    qk::UIManager* ui = qk::UIManager::getInstance();
    // The order must match MainSceneUIType, as the loop index is also the index into _pages.
    const char* names[] = {kMapForm, kEventForm, kDressForm};
    for (int i = 0; i < 3; ++i) {
        qk::UIBase* page = ui->createFormByName(names[i], false);
        // A page that fails to load leaves its slot empty, and changeUIToIndex then does nothing,
        // since it needs all three.
        if (!page) continue;
        topBar->addChild(page);
        _pages[i] = page;
    }
    _redPoint = topBar->getChildByName("or16");
    _redPointCount = topBar->getChildByName("tb10");
    changeUIToIndex(Map);
    if (qk::UIBase* dress = _pages[DressUp].get()) _dressIcon = dress->getChildByName("or3");
}

void MainUIController::initAllHighLight(eng::Node* map, eng::Node* dressUp, eng::Node* events) {
    // Stored by enum value, not by argument position: the dress-up node comes second in the call
    // but goes into slot 2.
    _highlights[Map] = map;
    _highlights[DressUp] = dressUp;
    _highlights[Events] = events;
}

void MainUIController::initAllNormalLight(eng::Node* map, eng::Node* dressUp, eng::Node* events) {
    _tabButtons[Map] = map;
    _tabButtons[DressUp] = dressUp;
    _tabButtons[Events] = events;
}

void MainUIController::changeUIToIndex(int page) {
    qk::UIBase* map = _pages[Map].get();
    qk::UIBase* events = _pages[Events].get();
    qk::UIBase* dress = _pages[DressUp].get();
    if (!map || !events || !dress || page < Map || page > DressUp) return;
    // The page being opened is refreshed while it is still off screen, so it doesn't come into
    // view with old content.
    if (page == DressUp) qk::UIManager::getInstance()->callUIRefreshFunctionsWithName("RefershAllClothesUI", true);
    if (page == Events) refershEventForm();
    changeUIHighLight(page);
    // Exactly one page ends at the origin. Map and events wait 10000 units to the right, dress-up
    // the same distance to the left.
    map->setPosition(page == Map ? _onScreen : _offRight);
    events->setPosition(page == Events ? _onScreen : _offRight);
    dress->setPosition(page == DressUp ? _onScreen : _offLeft);
}

void MainUIController::changeUIHighLight(int page) {
    // Each flag stays true only if all three nodes of its set are present. A gap is logged but
    // doesn't stop the switch; the nodes that do exist are still updated.
    bool highlights = true, buttons = true;
    for (int i = 0; i < 3; ++i) {
        highlights = highlights && _highlights[i];
        buttons = buttons && _tabButtons[i];
    }
    if (!highlights)
        eng::logAt(eng::LogLevel::Error, eng::kAssertTag, "%s function:%s line:%d", kAssertFile, "changeUIHighLight",
                   122);
    if (!buttons)
        eng::logAt(eng::LogLevel::Error, eng::kAssertTag, "%s function:%s line:%d", kAssertFile, "changeUIHighLight",
                   123);
    _currentPage = page;
    for (int i = 0; i < 3; ++i) {
        // Each tab has two nodes that take turns: the highlight shows on the selected page, the
        // normal button on the other two.
        if (eng::Node* h = _highlights[i].get()) h->setVisible(i == page);
        if (eng::Node* b = _tabButtons[i].get()) b->setVisible(i != page);
    }
}

LevelButton* MainUIController::getTopLevelButton() const {
    ScrollMap* map = _scrollMap.get();
    return map ? map->getButtonWithLevel(UserManager::getInstance()->getTopLevelId()) : nullptr;
}

void MainUIController::nextFrame(std::function<void(MainUIController*)> job) {
    // The job keeps only a weak reference, so it doesn't prolong the flag's life. Once the
    // controller is destroyed the lock fails or the flag reads false, and the job is dropped
    // without using self.
    std::weak_ptr<bool> alive = _alive;
    MainUIController* self = this;
    eng::Director::instance()->getScheduler()->performInMainThread([alive, self, job = std::move(job)] {
        const auto token = alive.lock();
        if (token && *token) job(self);
    });
}

void MainUIController::initJumpBtn() {
    // Put off by a frame, so the map page is looked up when the job runs and not when this method
    // is called.
    nextFrame([](MainUIController* self) {
        qk::UIBase* map = self->_pages[Map].get();
        if (!map) return;
        self->_jumpButton = map->getChildByName("or3");
        self->_jumpOwner = map;
        // The tap handler belongs to the form, which may outlive this controller, so it carries
        // its own weak copy of the flag.
        vesk::onTap(map, "bt1", [self, alive = std::weak_ptr<bool>(self->_alive)](qk::UIBase*) {
            const auto token = alive.lock();
            if (token && *token) self->onJumpTap();
        });
        qk::UIManager* ui = qk::UIManager::getInstance();
        ui->registerUIRefreshFunctionWithName("ShowJumpBtn", map, [self] { self->showJumpBtn(); });
        ui->registerUIRefreshFunctionWithName("HideJumpBtn", map, [self] { self->hideJumpBtn(); });
    });
}

void MainUIController::showJumpBtn() {
    // The flag makes repeated calls harmless: the show action runs once and can run again only
    // after hideJumpBtn. It changes even when the button is missing.
    if (_jumpBtnShown) return;
    _jumpBtnShown = true;
    if (eng::Node* button = _jumpButton.get())
        qk::VelaActionDataManager::getInstance()->runActionByNode(button, kShowJumpAction);
}

void MainUIController::hideJumpBtn() {
    if (!_jumpBtnShown) return;
    _jumpBtnShown = false;
    if (eng::Node* button = _jumpButton.get())
        qk::VelaActionDataManager::getInstance()->runActionByNode(button, kHideJumpAction);
}

void MainUIController::onJumpTap() {
    qk::UIBase* top = qk::UIManager::getInstance()->getFormByNameBase("top_ui", -1);
    // Without the top form nothing happens at all: no scroll, and curLevel keeps its value.
    if (!top) return;
    // The start-up schedule gives the touch back within a tick.
    top->setTouchEnable(false);
    const int level = UserManager::getInstance()->getTopLevelId();
    if (ScrollMap* map = _scrollMap.get()) map->scrollToLevelId(level, 1.0f, nullptr);
    GameData::getInstance()->curLevel = level;
}

void MainUIController::startIncreaseMapRoad() {
    nextFrame([](MainUIController* self) {
        // The scroll map is fetched inside the job, so one replaced or destroyed in the meantime
        // is handled correctly.
        if (ScrollMap* map = self->_scrollMap.get()) map->setMapRoadParticalVisible(true);
    });
}

void MainUIController::increaseMapRoadOver() {
    if (ScrollMap* map = _scrollMap.get()) map->setMapRoadParticalVisible(false);
}

void MainUIController::updateMapRoadParticalPosition(const eng::Vec2& world, float) {
    ScrollMap* map = _scrollMap.get();
    eng::Node* particle = map ? map->getMapRoadPartical() : nullptr;
    // The particle is placed in the scroll view's space, so the world position is converted first.
    // The z order argument isn't used.
    if (particle) particle->setPosition(map->convertToScrollViewNodeSpace(world));
}

void MainUIController::changeBackGroundToIndex(int index, std::function<void()> callback) {
    ScrollMap* map = _scrollMap.get();
    BackgroundPanel* panel = map ? map->getBackgroundPanel() : nullptr;
    if (panel) panel->changeBackGroundToIndex(index, std::move(callback));
    else if (callback) callback();
}

eng::Vec2 MainUIController::getEventIconWorldPos() const {
    // Measured on the highlight node, which keeps its place while hidden, so the answer doesn't
    // depend on the selected tab. A missing node gives (0, 0).
    eng::Node* node = _highlights[Events].get();
    return node ? node->convertToWorldSpace(eng::Vec2(0, 0)) : eng::Vec2(0, 0);
}

eng::Vec2 MainUIController::getClothesIconWorldPos() const {
    eng::Node* node = _highlights[DressUp].get();
    return node ? node->convertToWorldSpace(eng::Vec2(0, 0)) : eng::Vec2(0, 0);
}

void MainUIController::refershRedPoint() {
    eng::Node* point = _redPoint.get();
    if (!point) return;
    const EventSystemManager* events = EventSystemManager::getInstance();
    if (!events->mainUINeedShowRedPoint()) {
        // The number is left as it was, since it is written again before it matters the next time
        // the point is shown.
        point->setVisible(false);
        return;
    }
    point->setVisible(true);
    if (auto* count = dynamic_cast<qk::UILabelBase*>(_redPointCount.get()))
        count->setString(std::to_string(events->mainUIRedPointCount()));
}

void MainUIController::refershEventForm() {
    if (auto* events = dynamic_cast<vesk::UIFormEvent*>(_pages[Events].get())) events->refersh();
}
