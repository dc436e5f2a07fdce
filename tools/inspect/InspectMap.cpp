// inspect map LEVEL: the chapter map on the demo data for a player who has
// just won top level LEVEL; plays the unlock, then drags across every page,
// printing the buttons, roads and background whenever they change.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

#include "FormKit.h"
#include "Inspect.h"
#include "app/runData/RDGameRecords.h"
#include "app/runData/RunDataManager.h"
#include "board/model/LevelManager.h"
#include "eng/RenderView.h"
#include "eng/Scene.h"
#include "eng/SpriteFrameCache.h"
#include "eng/UserStore.h"
#include "eng/ui/UIScrollView.h"
#include "game/node/BackgroundPanel.h"
#include "game/node/LevelButton.h"
#include "game/node/MapChapterPoint.h"
#include "game/node/MapDescribe.h"
#include "game/node/MapGiftPoint.h"
#include "game/node/MapRoad.h"
#include "game/node/MapUIController.h"
#include "game/node/ScrollMap.h"
#include "game/node/TileMap.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/editorData/EditorDataManager.h"
#include "veskCore/component/editorData/SceneCommonDataManager.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/UIManager.h"

namespace inspect {

namespace {

// Bounds the unlock loop in runMap. Reaching it without the callback ends that loop, and the
// command then returns 1 after the drag.
constexpr int kMaxUnlockFrames = 1200;
constexpr int kPopUpFrames = 30;   // an open pop-up is closed after this many frames
// The last step of a drag may be shorter, because runMap clamps the position to the end of its
// range.
constexpr float kDragStep = 400;   // points of the inner container per drag step
constexpr int kFramesPerStep = 50; // enough for a background fade

// Prints the road particle calls and changes the background through the panel.
class PrintingController : public MapUIController {
public:
    std::ostream& out;
    // Null until runMap has created the map. A background change asked for before that has no
    // panel to go to and calls its callback at once.
    ScrollMap* map = nullptr;
    explicit PrintingController(std::ostream& o) : out(o) {}
    void startIncreaseMapRoad() override { out << "  controller: road grows\n"; }
    void increaseMapRoadOver() override { out << "  controller: road growth over\n"; }
    void updateMapRoadParticalPosition(const eng::Vec2&, float) override { ++particleUpdates; }
    // The callback is handed on to the panel, or called directly when there is no panel, so a
    // caller that waits for it is not left hanging.
    void changeBackGroundToIndex(int index, std::function<void()> callback) override {
        out << "  controller: background to " << index << "\n";
        if (map && map->getBackgroundPanel()) map->getBackgroundPanel()->changeBackGroundToIndex(index, callback);
        else if (callback) callback();
    }
    int particleUpdates = 0;
};

// Closes a pop-up that has been open long enough, as a player would.
void closePopUps(int frame, int& openedAt, std::string& openName, std::ostream& out) {
    qk::UIManager* ui = qk::UIManager::getInstance();
    qk::UIBase* top = ui->getTopPopUpForm();
    if (!top) {
        // A value of -1 means that no pop-up is being timed. The next one found on top then counts
        // as newly opened.
        openedAt = -1;
        return;
    }
    const std::string name = top->getFormName();
    // A different name on top restarts the count, so each pop-up gets its full time. One first
    // seen at frame 10 is closed at frame 40.
    if (openedAt < 0 || name != openName) {
        openedAt = frame;
        openName = name;
        out << "frame " << frame << ": pop-up " << name << " opens\n";
        return;
    }
    if (frame - openedAt >= kPopUpFrames) {
        out << "frame " << frame << ": pop-up " << name << " closed\n";
        ui->removePopUpFormByName(name);
        // Without this reset, a pop-up of the same name opening next would inherit the old start
        // frame and be closed at once, with no "opens" line.
        openedAt = -1;
    }
}

// Each loader stands to the left of "&& ok", so it runs even after an earlier one has failed, and
// a single failure still makes the result false. The run data is set up last, after the tables
// have been read.
bool loadData(std::ostream& err) {
    bool ok = qk::EditorDataManager::getInstance()->initGameDataWithFile("gamedata.bin");
    ok = qk::SceneCommonDataManager::getInstance()->initWithFile("Scene/scene.config") && ok;
    ok = qk::ExtendParticleDataManager::getInstance()->initWithFile("ParticleEx/particle.bin") && ok;
    ok = eng::SpriteFrameCache::instance()->addSpriteFramesWithFile("plist/imgs.plist") && ok;
    ok = LevelManager::getInstance()->initialize() && ok;
    if (!ok) err << "inspect map: the demo data does not load\n";
    vesk::RunDataManager::getInstance()->initDatas();
    return ok;
}

// Needs loadData to have run, because the level count comes from the run data. For won = 3, levels
// 1 and 2 get 3 stars and 3000 points, level 3 gets 2 stars and 2000 points, and both the top and
// the current level become 4.
void setUpPlayer(int won) {
    // Comes before load(), so the player is set up on a store in memory and no store file is
    // named.
    eng::UserStore::instance()->openInMemory();
    UserManager* user = UserManager::getInstance();
    user->load();
    for (int level = 1; level <= won; ++level) {
        user->setUserStar(level, level == won ? 2 : 3);
        user->setUserScore(level, level == won ? 2000 : 3000);
    }
    user->setTopLevelId(won + 1);
    GameData* data = GameData::getInstance();
    const auto* general = vesk::RunDataManager::getInstance()->getRunData<vesk::RDGeneral>();
    // Without a general record the maximum level falls back to 0 instead of dereferencing null.
    data->maxLevel = general ? general->getMaxLockLevelCount() : 0;
    data->curLevel = won + 1;
    data->isUnlockNewLevel = true;
    data->starChangeLevel = 0;
}

// Returns 2 for a bad argument or a failed set-up, and 1 when the map does not build, the unlock
// never calls back or the picture cannot be written. Otherwise it returns 0.
int runMap(Context& c) {
    int won = 0;
    if (c.args.size() != 1 || !parseInt(c.args[0], won) || won < 1 || won > 100000) {
        c.err << "inspect map: expected LEVEL, a won level from 1\n";
        return 2;
    }
    Session session;
    std::string error;
    if (!session.start(c.sessionOptions(), error)) {
        c.err << "inspect map: " << error << "\n";
        return 2;
    }
    // Declared after the session, so it is destroyed before the session on every return.
    FormKitScope kit;
    if (!kit.load(c.err) || !loadData(c.err)) return 2;
    qk::UIManager::getInstance()->initUISystem(session.scene());
    setUpPlayer(won);

    PrintingController controller(c.out);
    // Installed before the map is created, so that calls made while it builds already find this
    // controller. The controller lives on the stack, so both returns below clear the pointer
    // first.
    MapUIController::set(&controller);
    ScrollMap* map = ScrollMap::create();
    if (!map) {
        MapUIController::set(nullptr);
        c.err << "inspect map: the map does not build\n";
        return 1;
    }
    eng::RefPtr<ScrollMap> hold(map);
    controller.map = map;
    session.scene()->addChild(map);
    map->initScroll();
    c.out << "map for won level " << won << ": content height " << map->getContentHeight() << ", bottom "
          << map->getBottom() << ", upper limit " << map->getUpperLimit() << ", last playable page "
          << map->getLastPlayablePage() << "\n";
    // The baseline for the loop below, which prints a description only when it differs from the
    // one before.
    std::string last = describeScrollMap(map);
    c.out << "start:\n" << last;

    bool calledBack = false;
    map->unLockNewLevel([&] { calledBack = true; });
    int openedAt = -1;
    std::string openName;
    int frame = 0;
    for (; frame < kMaxUnlockFrames && !calledBack; ++frame) {
        session.runFrame();
        // Runs before the map is described, so whatever closing a pop-up changes at once shows up
        // under the same frame.
        closePopUps(frame, openedAt, openName, c.out);
        const std::string now = describeScrollMap(map);
        if (now != last) c.out << "frame " << frame << ":\n" << now;
        last = now;
    }
    // The loop increments frame once more before it sees the flag, hence the minus one: a callback
    // during frame 7 leaves frame at 8 and prints 7.
    c.out << (calledBack ? "unlock called back at frame " + std::to_string(frame - 1) : "unlock did not call back")
          << "\n";

    eng::ui::ScrollView* view = map->getScrollView();
    // Zero or negative when the map is at least as tall as the view: a view of 1000 over a
    // container of 3000 gives -2000.
    const float lowest = view->getContentSize().height - view->getInnerContainerSize().height;
    c.out << "drag to the top, then back to the bottom\n";
    // With lowest = -1000 the first pass visits 0, -400, -800 and -1000, and the second -1000,
    // -600, -200 and 0. The clamping lands exactly on the end, which is what the break tests for.
    // A map no taller than the view gets one position per pass.
    for (int direction = 0; direction < 2; ++direction) {
        float y = direction == 0 ? 0.f : lowest;
        while (true) {
            view->setInnerContainerPosition(eng::Vec2(0, y));
            for (int f = 0; f < kFramesPerStep; ++f) session.runFrame();
            c.out << "container at " << y << ":\n" << describeScrollMap(map);
            if (direction == 0 ? y <= lowest : y >= 0) break;
            y = direction == 0 ? std::max(lowest, y - kDragStep) : std::min(0.f, y + kDragStep);
        }
    }
    int result = calledBack ? 0 : 1;
    // Written while the map is still in the scene, and so shows it at the end of the second drag.
    if (!c.pngPath.empty() && !session.writePng(c.pngPath, c.err)) result = 1;
    MapUIController::set(nullptr);
    // Drops this function's reference first. The scene still holds the map, so the raw pointer
    // stays valid for the call that detaches it. The managers are destroyed after that, once the
    // map has left the scene.
    hold = nullptr;
    map->removeFromParent();
    UserManager::destroyInstance();
    GameData::destroyInstance();
    LevelManager::destroyInstance();
    vesk::RunDataManager::destroyInstance();
    qk::ExtendParticleDataManager::destroyInstance();
    return result;
}

// Initialising this constant registers the command; its value is not needed afterwards.
const bool registered = registerCommand(
    {"map", "LEVEL: the chapter map after top level LEVEL was won: the unlock frame by frame, then a drag across "
            "every page, with the buttons, roads and background",
     runMap});

} // namespace

} // namespace inspect
