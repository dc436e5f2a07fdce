/*
 * Builds a chapter map in memory for tests that watch what it does once a level is won. A test
 * adjusts `options` and calls build(), which passes skeletons, pages, layouts and tables through
 * the data writers, sets the player's progress, then creates the map and adds it to the scene.
 * From there the test advances frames, for instance with runUntil(), and reads what the map asked
 * for in `controller`. Options have to be set before build(), because that is when the data is
 * written. The managers holding the data are singletons, so they are destroyed on both sides of
 * each test.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/RuntimeConfigManager.h"
#include "app/runData/RunDataManager.h"
#include "board/model/LevelManager.h"
#include "datapack/TmxWriter.h"
#include "eng/Log.h"
#include "eng/RenderView.h"
#include "eng/UserStore.h"
#include "game/node/BackgroundPanel.h"
#include "game/node/MapUIController.h"
#include "game/node/ScrollMap.h"
#include "game/uiform/Control/LocalControls.h"
#include "game/uiform/DailyEventManager.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "support/AnimationFixture.h"
#include "support/FormFixture.h"
#include "support/GameDataBuilder.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/ui/UIManager.h"

namespace testsupport {

// Records the chapter map's calls to the main screen's controller; a
// background change goes to the panel of the map it is given.
class FakeMapController : public MapUIController {
public:
    std::vector<std::string> calls;
    // Counted rather than added to `calls`, so position updates don't crowd the ordered log of the
    // other calls.
    int particleMoves = 0;
    // Null until build() sets it; while it is null, a background change completes at once.
    ScrollMap* map = nullptr;

    void startIncreaseMapRoad() override { calls.push_back("start"); }
    void increaseMapRoadOver() override { calls.push_back("over"); }
    void updateMapRoadParticalPosition(const eng::Vec2&, float) override { ++particleMoves; }
    // The callback is either handed to the panel or, without a map or panel, run here at once, so
    // a caller waiting for it still goes on. An empty callback is skipped, since calling an empty
    // std::function throws.
    void changeBackGroundToIndex(int index, std::function<void()> callback) override {
        calls.push_back("background " + std::to_string(index));
        if (map && map->getBackgroundPanel()) map->getBackgroundPanel()->changeBackGroundToIndex(index, callback);
        else if (callback) callback();
    }
    // Matches the whole entry, so a background change needs its index too: count("background 2"),
    // not count("background").
    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == call;
        return n;
    }
};

// A small chapter map in memory: five level pages (heights 1000, 1100,
// 1200, 1300, 1400) and their route pages, a decoration of 900 (bottom 300),
// the skeletons, the "map_list" layout, three background areas, a chapter
// end at level 20 and a gift at level 10. Each part can be left out.
class MapTest : public AnimationTest {
protected:
    struct Options {
        // This list and the next need at least five entries, as addPages() reads them with at(),
        // which throws past the end. The defaults give 50 buttons, five more than maxLevel.
        std::vector<int> buttons = {10, 10, 10, 10, 10};    // per level page
        std::vector<int> adornments = {1, 1, 3, 0, 1};     // per level page
        // starEnd keeps the "mapbase" skeleton and drops only its "end" event keys. Without road
        // the skeleton is missing, but the route pages still name it.
        bool mapbase = true, starEnd = true, kaiqi = true, road = true, gift = true, tips = true;
        bool areas = true, chapterEnd = true, figure = true;
        // Data action 135, the tutorial badge's pulse: up to 1.2 over 0.5 s, back over 0.5 s.
        bool teachBadgeAction = false;
        int maxLevel = 45;
    };

    void SetUp() override {
        AnimationTest::SetUp();
        // As wide as the pages, which are 18 tiles of 40, or 720.
        eng::Director::instance()->getRenderView()->setFrameSizeForTests(eng::Size(720, 1280));
        eng::UserStore::instance()->openInMemory();
        reset();
    }
    void TearDown() override {
        // The controller is a member of this fixture, so the global pointer to it must be cleared
        // before the fixture goes away. The map is released next, ahead of the managers and the
        // base class's teardown.
        MapUIController::set(nullptr);
        held = nullptr;
        reset();
        AnimationTest::TearDown();
    }
    static void reset() {
        UserManager::destroyInstance();
        GameData::destroyInstance();
        LevelManager::destroyInstance();
        DailyEventManager::destroyInstance();
        vesk::RunDataManager::destroyInstance();
        qk::UIManager::destroyInstance();
        qk::VelaActionDataManager::destroyInstance();
        qk::VelaActionCreater::destroyInstance();
        qk::ExtendParticleDataManager::destroyInstance();
    }

    // Two keys move the root by one unit, at 0 and at `seconds`, so the timeline spans the full
    // length. The returned reference lets the caller add more, as the star animations do with
    // their event.
    static datapack::SkeletonWriter::Animation& anim(datapack::SkeletonWriter& w, const std::string& name,
                                                     float seconds) {
        auto& a = w.animation(name, seconds);
        a.bones["root"].translate = {{0, {0, 0}}, {seconds, {0, 1}}};
        return a;
    }

    void addSkeletons() {
        if (options.mapbase) {
            datapack::SkeletonWriter w;
            w.bone("root").slot("base", "root", "base").region("base", "base", 80, 60);
            datapack::SkeletonWriter::Attachment base;
            base.slot = base.name = "base";
            for (const char* skin : {"normal", "hard", "veryhard"}) w.attachment(skin, base);
            w.event("end");
            for (const char* n : {"base_stand_0", "base_stand_1"}) anim(w, n, 1.0f);
            anim(w, "base_show_0_1", 0.5f);
            for (int s = 0; s < 4; ++s) anim(w, "star_stand_" + std::to_string(s), 1.0f);
            for (int s = 1; s < 4; ++s) anim(w, "star_show_" + std::to_string(s), 0.4f);
            // Covers each pair from 0 to 3, such as "star_show_0_3". Only the four that start from
            // 0 can carry the "end" event, a quarter of the way into their one second.
            for (int o = 0; o < 4; ++o) {
                for (int n = 0; n < 4; ++n) {
                    auto& a = anim(w, "star_show_" + std::to_string(o) + "_" + std::to_string(n), 1.0f);
                    datapack::SkeletonWriter::EventKey end;
                    end.time = 0.25f;
                    end.name = "end";
                    if (o == 0 && options.starEnd) a.events.push_back(end);
                }
            }
            addSkeleton(w, "mapbase");
        }
        if (options.kaiqi) {
            datapack::SkeletonWriter w;
            w.bone("root").slot("glow", "root", "glow").region("glow", "glow");
            for (const char* n : {"dituguanqia_come1", "dituguanqia_come2", "dituguanqia_come4"}) anim(w, n, 0.5f);
            addSkeleton(w, "dituguanqia_kaiqi");
        }
        if (options.road) {
            datapack::SkeletonWriter w;
            w.bone("root").bone("tip", "root").slot("path", "root", "path").region("path", "path");
            w.slot("lizi", "tip");
            // Twelve standing poses, 0 to 11, but eleven moves, 1 to 11: there is no "route_0".
            for (int s = 0; s < 12; ++s) anim(w, "route_" + std::to_string(s) + "_stand", 1.0f);
            for (int s = 1; s < 12; ++s) anim(w, "route_" + std::to_string(s), 0.5f);
            addSkeleton(w, "road");
        }
        if (options.figure) {
            // The chapter's figure: animation class 0, a skeleton with one action.
            datapack::SceneConfigFile config;
            config.classes.push_back({true, 2, 0, 0, "figure"});
            std::vector<uint8_t> bytes;
            std::string error;
            // ASSERT_TRUE returns from the function it is in, so this one has to keep returning
            // void; addTables() has the same limit.
            ASSERT_TRUE(datapack::writeSceneConfig(config, bytes, error)) << error;
            qk::InputStream stream(bytes.data(), bytes.size());
            ASSERT_TRUE(qk::SceneCommonDataManager::getInstance()->initWithStream(stream));
            datapack::SkeletonWriter w;
            w.bone("root").slot("body", "root", "body").region("body", "body");
            anim(w, "idle", 1.0f);
            addSkeleton(w, "figure");
            addActions("figure", {"idle"});
        }
        if (options.gift) {
            datapack::SkeletonWriter w;
            w.bone("root").slot("box", "root", "box").region("box", "box");
            for (const char* n : {"close_stand", "open_stand", "stand_open"}) anim(w, n, 1.0f);
            anim(w, "close_shake", 0.4f);
            anim(w, "open", 0.5f);
            addSkeleton(w, "gift");
        }
    }

    // An empty `road` makes a level page with buttons and adornments. Otherwise the page is a
    // route page: one object of that name covering all of it, with both counts ignored. The height
    // should be a multiple of 10, the tile height, or the division drops the rest.
    static datapack::TmxMapFile page(int height, int buttons, int adornments, const std::string& road) {
        datapack::TmxMapFile m;
        m.width = 18;
        m.tileWidth = 40;
        m.tileHeight = 10;
        m.height = height / 10;
        if (road.empty()) {
            datapack::TmxGroup objects{"object", {}, {}};
            for (int i = 0; i < buttons; ++i) {
                // Centres are counted from the bottom, while TMX measures y down from the top to
                // the object's upper edge. On a page of 1000 the first button has centre 50 and y
                // 1000 - 50 - 40 = 910; the tenth has centre 770 and y 190. At 80 high and 80
                // apart, they touch without overlapping.
                const float centre = 50.f + 80.f * static_cast<float>(i);
                objects.objects.push_back({i + 1, "", "", 300, static_cast<float>(height) - centre - 40, 80, 80, {}});
            }
            m.groups.push_back(objects);
            if (adornments > 0) {
                datapack::TmxGroup top{"adornment", {}, {}};
                // Ids start at 100 to stay clear of the button ids, which start at 1.
                for (int i = 0; i < adornments; ++i) top.objects.push_back({100 + i, "", "", 100.f * i, 20, 100, 100, {}});
                m.groups.push_back(top);
            }
        } else {
            m.groups.push_back({"adornment", {}, {{1, road, "", 0, 0, 720, static_cast<float>(height), {}}}});
        }
        return m;
    }

    void addPages() {
        const int heights[] = {1000, 1100, 1200, 1300, 1400};
        for (int i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i + 1);
            const std::size_t k = static_cast<std::size_t>(i);
            add("background/map_background_" + n + "_level.tmx",
                datapack::writeTmx(page(heights[i], options.buttons.at(k), options.adornments.at(k), "")));
            add("background/map_background_" + n + "_route.tmx", datapack::writeTmx(page(heights[i], 0, 0, "road")));
        }
        // 90 rows of 10 give the height of 900; it has no object groups.
        datapack::TmxMapFile decoration;
        decoration.width = 18;
        decoration.height = 90;
        decoration.tileWidth = 40;
        decoration.tileHeight = 10;
        add("background/background1.tmx", datapack::writeTmx(decoration));
    }

    void addLayouts() {
        FormFixture f;
        f.form("map_list");
        f.element("or21", "", 0, 0, 120, 140);
        for (const char* e : {"bt1", "tb1", "or16", "or7", "or20", "or26", "or25", "or33", "or34"})
            f.element(e, "or21", 0, 0, 120, 140);
        f.element("or22", "", 0, 0, 200, 200);
        for (const char* e : {"or23", "or24", "or27", "tb2"}) f.element(e, "or22", 0, 0, 100, 100);
        f.element("or30", "", 0, 0, 120, 120);
        for (const char* e : {"bt2", "or31"}) f.element(e, "or30", 0, 0, 120, 120);
        for (const char* form : {"tips_2", "clearance", "standby"}) {
            if (std::string(form) == "tips_2" && !options.tips) continue;
            f.form(form);
        }
        if (options.teachBadgeAction) {
            // Fills indices 0 to 134, so the action added next gets index 135.
            f.actions.entries.resize(135);
            f.action(FormFixture::node(0, {}, {FormFixture::node(6, {FormFixture::num(0.5), FormFixture::num(1.2), FormFixture::num(1.2)}),
                                               FormFixture::node(6, {FormFixture::num(0.5), FormFixture::num(1), FormFixture::num(1)})}));
        }
        f.load();
        vesk::registerLocalControls();
        vesk::RuntimeConfigManager::getInstance()->registerUI();
        // Comes last, once the layouts are loaded and the controls registered.
        qk::UIManager::getInstance()->initUISystem(scene);
    }

    void addTables() {
        using B = GameDataBuilder;
        B b;
        // Each letter of the column string stands for one value of a row, in order: i for B::num,
        // t for B::text, p for B::pair. Change the string and its rows together.
        b.table(4, "ip").row(4, {B::num(options.maxLevel), B::pair(-1, -1)});
        b.table(8, "tttiiptiit");
        if (options.chapterEnd) {
            b.row(8, {B::text("c2"), B::text(""), B::text(""), B::num(20), B::num(1), B::pair(0, 0), B::text(""),
                      B::num(0), B::num(0), B::text("Chapter two")});
        }
        // Declared even without areas, so the table is then empty rather than absent; table 8
        // works the same way for the chapter end.
        b.table(15, "tt");
        if (options.areas) {
            // The areas stop at level 30, though maxLevel is 45 by default.
            b.row(15, {B::text("1,10"), B::text("bg0.png")});
            b.row(15, {B::text("11,20"), B::text("bg1.png")});
            b.row(15, {B::text("21,30"), B::text("bg2.png")});
        }
        b.table(16, "iiip");
        b.row(16, {B::num(3), B::num(1), B::num(1), B::pair(-1, -1)});
        b.row(16, {B::num(5), B::num(2), B::num(10004), B::pair(-1, -1)});
        b.table(19, "itttttt");
        b.row(19, {B::num(10), B::text("gift"), B::text("close_stand"), B::text("close_shake"), B::text("open_stand"),
                   B::text(""), B::text("")},
              {B::good(0, 50)});
        ASSERT_TRUE(b.load());
        vesk::RunDataManager::getInstance()->initDatas();
        // The three backgrounds differ in height, 1600, 1800 and 2000, so they can be told apart
        // by size.
        for (int i = 0; i < 3; ++i) add("bg" + std::to_string(i) + ".png", datapack::solidPng(720, 1600 + 200 * i, 9, 9, 9));
    }

    // The player has just won `won` (the in-level screen's flags set).
    void player(int won, bool newLevel = true) {
        // With `won` at 9, levels 1 to 9 get three stars, and both the top and the current level
        // become 10. With 0 no stars are set and both are 1. Nothing caps them at maxLevel.
        UserManager* user = UserManager::getInstance();
        user->load();
        for (int l = 1; l <= won; ++l) user->setUserStar(l, 3);
        user->setTopLevelId(won + 1);
        GameData* data = GameData::getInstance();
        data->maxLevel = options.maxLevel;
        data->curLevel = won + 1;
        data->isUnlockNewLevel = newLevel;
    }

    // Builds the data and the map for a player who has just won `won`.
    ScrollMap* build(int won, bool newLevel = true) {
        // The data, the player's progress and the controller are all in place before the map is
        // created, and the map is in the scene before initScroll(). Returns null when creation
        // fails, leaving `held` and `controller.map` as they were.
        addSkeletons();
        addPages();
        addLayouts();
        addTables();
        player(won, newLevel);
        MapUIController::set(&controller);
        ScrollMap* map = ScrollMap::create();
        if (!map) return nullptr;
        held = map;
        controller.map = map;
        scene->addChild(map);
        map->initScroll();
        return map;
    }

    // Runs frames until done or the limit; true when done.
    bool runUntil(const bool& done, int limit = 1200) {
        for (int i = 0; i < limit && !done; ++i) frame();
        return done;
    }

    Options options;
    FakeMapController controller;
    // Keeps the map alive even if it leaves the scene, so the plain pointers to it stay valid
    // until TearDown().
    eng::RefPtr<ScrollMap> held;
};

} // namespace testsupport
