/*
 * Checks how TileSprite::create turns its input into a view. It is called three ways: with a bare
 * kind and colour, with a board cell and a layer, or with a filled-in Property. The tests compare
 * the resulting class, kind, colour, level and picture, and also cover inputs that must give no
 * view. The remaining tests look at the shared cache of outlines cut from texture frames, and at
 * views that play show, broken and destroy in a scene until their callbacks have run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/model/GameItemData.h"
#include "boardview/tiles/TileBlockers.h"
#include "boardview/tiles/TileCollectables.h"
#include "boardview/tiles/TileFloors.h"
#include "boardview/tiles/TileShells.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/MessageBox.h"
#include "eng/Sprite.h"
#include "support/TileKit.h"

namespace {

using testsupport::CallLog;

// Adds nothing to its base, but gives the suite its name. The helpers used bare in the tests, such
// as addFrames, step and scene, come from the base.
class TileFactoryTest : public testsupport::TileTest {};

TEST_F(TileFactoryTest, EachKindGetsItsViewClass) {
    // Several kinds share a class, for example 11 and 12, so a new kind needs its own row here
    // even when it reuses a view.
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {1, "TileAnimal"}, {6, "TileBackground"}, {7, "TileLocker"}, {11, "TilePortal"}, {12, "TilePortal"},
        {15, "TileCoin"}, {43, "TileCoin"}, {23, "TileButterfly"}, {28, "TileWall"}, {54, "TileMissile"},
        {55, "TileMissile"}, {57, "TileBird"}, {65, "TileAddStep"}, {69, "TileAddStep"}, {94, "TileIce"},
        {121, "TileSprite"}, {141, "TileConveyorFloor"}, {172, "TileFence"}, {202, "TileFence"},
        {220, "TileExploreHero"}, {221, "TileExploreHero"}, {253, "TileRock"}, {284, "TileChest"},
        {334, "TileChest"}, {335, "TileCrystalBottle"}, {10013, "TileCollideWrapWrap"},
        {10019, "TilePropsItemHammer"}, {10023, "TilePropsItemShuffle"}, {10031, "TilePropsItemRandomGenerateWrap"},
        {10038, "TilePropsTip"}, {10041, "TilePropsTipPowerful"}, {10042, "TileSprite"}, {10047, "TileStreak"},
        {10048, "TileSprite"},
    };
    for (const auto& [kind, name] : cases) {
        eng::RefPtr<TileSprite> t(TileSprite::create(TileConst(kind), AnimalColorNone));
        // A null view has to end the test here, because the next checks dereference it. The
        // streamed kind tells which row failed.
        ASSERT_NE(t, nullptr) << kind;
        EXPECT_EQ(t->getClassName(), name) << kind;
        EXPECT_EQ(t->getKind(), kind);
    }
    // These two kinds stand for no piece, so callers must be ready for a null result.
    EXPECT_EQ(TileSprite::create(None, AnimalColorNone), nullptr);
    EXPECT_EQ(TileSprite::create(Nothing, AnimalColorNone), nullptr);
    // The class name proves only the exact type. These casts pin the inheritance, which code
    // holding a base pointer can depend on.
    eng::RefPtr<TileSprite> addStep(TileSprite::create(AddStep, AnimalColor2));
    EXPECT_NE(dynamic_cast<TileAnimal*>(addStep.get()), nullptr);
    eng::RefPtr<TileSprite> bottle(TileSprite::create(CrystalBottle, AnimalColorNone));
    EXPECT_NE(dynamic_cast<TileDandelion*>(bottle.get()), nullptr);
    eng::RefPtr<TileSprite> hammer(TileSprite::create(TileConst(10019), AnimalColorNone));
    EXPECT_NE(dynamic_cast<TilePropsItem*>(hammer.get()), nullptr);
    // The shuffle view's class name begins like the hammer's base class, yet it must not derive
    // from it.
    eng::RefPtr<TileSprite> shuffle(TileSprite::create(TileConst(10023), AnimalColorNone));
    EXPECT_EQ(dynamic_cast<TilePropsItem*>(shuffle.get()), nullptr);
}

TEST_F(TileFactoryTest, ACellLayerGivesTheViewItShows) {
    struct Case {
        const char* name;
        std::function<void(GameItemData&)> fill;
        int layer;
        int32_t type, color, level;
    };
    // Returns a filler for a cell. The inner lambda copies both arguments because it runs after
    // this call has returned.
    auto piece = [](AnimalTypeConfig color, AnimalTypeConfig special) {
        return [=](GameItemData& c) {
            c.set(Animal).color = color;
            c.special = special;
        };
    };
    // The last three numbers are the expected kind, colour and level. The background rows differ
    // only in the second coordinate: 3 expects level 1 and 2 expects level 0. A special changes
    // the kind: a colour 5 piece with a row line becomes a Missile still of colour 5, while a
    // colour 4 piece with AnimalBird becomes a Bird of colour 0.
    const std::vector<Case> cases = {
        {"background, odd", [](GameItemData& c) { c.coord = IntCoord({4, 3}); }, TileZOrderFloor, Background, 0, 1},
        {"background, even", [](GameItemData& c) { c.coord = IntCoord({4, 2}); }, TileZOrderFloor, Background, 0, 0},
        {"lift instead", [](GameItemData& c) { c.insert(Lift); }, TileZOrderFloor, Lift, 0, -1},
        {"ice level", [](GameItemData& c) { c.insert(Ice).kind = TileConst(92); }, TileZOrderLightUpFloor, 92, 0, -1},
        {"hat", [](GameItemData& c) { c.insert(RabbitHat); }, TileZOrderRabbitHat, RabbitHat, 0, -1},
        {"hat, other layer", [](GameItemData& c) { c.insert(RabbitHat); }, TileZOrderRabbitHatAlt, RabbitHat, 0, -1},
        {"piece", piece(AnimalColor3, AnimalColorNone), TileZOrderItem, Animal, 3, -1},
        {"row line", piece(AnimalColor5, AnimalRowLine), TileZOrderItem, Missile, 5, -1},
        {"column line", piece(AnimalColor5, AnimalColumnLine), TileZOrderItem, MissileColumn, 5, -1},
        {"colour bomb loses the colour", piece(AnimalColor4, AnimalBird), TileZOrderItem, Bird, 0, -1},
        {"hero, second form", [](GameItemData& c) { c.set(TileConst(221)); }, TileZOrderItem, 221, 0, -1},
        {"gun keeps its level",
         [](GameItemData& c) {
             // The view must report 322, the second argument, and carry over level 2, where the
             // other item rows expect -1.
             GameItem& g = c.set(Gun, TileConst(322));
             g.level = 2;
         },
         TileZOrderItem, 322, 0, 2},
        {"rafflesia, its own cell", [](GameItemData& c) { c.set(Rafflesia); }, TileZOrderItem, Rafflesia, 0, -1},
        {"lock", [](GameItemData& c) { c.insert(Locker); }, TileZOrderLocker, Locker, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameItemData cell;
        c.fill(cell);
        eng::RefPtr<TileSprite> t(TileSprite::create(cell, c.layer, false));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getKind(), c.type);
        EXPECT_EQ(t->getItemColor(), c.color);
        EXPECT_EQ(t->getProperty().level, c.level);
    }
    // With an offset set, the rafflesia cell must give no view, unlike the row above that sets no
    // offsets.
    const std::vector<std::pair<const char*, std::function<void(GameItemData&)>>> none = {
        {"rafflesia, another cell",
         [](GameItemData& c) { c.set(Rafflesia).offsets = {IntCoord({0, 1})}; }},
        {"no lock", [](GameItemData&) {}},
        {"a kind with no view", [](GameItemData& c) { c.set(TileConst(35)); }},
    };
    for (const auto& [name, fill] : none) {
        GameItemData cell;
        fill(cell);
        // Each of the three cells is tried on three layers, so nine lookups must all come back
        // null.
        for (int layer : {int(TileZOrderLocker), int(TileZOrderItem), int(TileZOrderHintArrow)}) {
            eng::RefPtr<TileSprite> t(TileSprite::create(cell, layer, false));
            EXPECT_EQ(t, nullptr) << name << " layer " << layer;
        }
    }
}

TEST_F(TileFactoryTest, AnUnsupportedPieceColourIsReportedAndStillShown) {
    GameItemData cell;
    // Colour 9 must produce exactly one message without stopping creation, so the view is still
    // returned.
    cell.set(Animal).color = AnimalTypeConfig(9);
    eng::RefPtr<TileSprite> t(TileSprite::create(cell, TileZOrderItem, false));
    ASSERT_NE(t, nullptr);
    // The size has to be asserted before the first entry is read, or an empty list would be
    // indexed.
    ASSERT_EQ(eng::test::messageBoxes().size(), 1u);
    EXPECT_EQ(eng::test::messageBoxes()[0].text, "not support color");
    EXPECT_EQ(eng::test::messageBoxes()[0].title, "error");
}

TEST_F(TileFactoryTest, PicturesFallBackFromColourOrLevelToTheKind) {
    // Kind 1 has a picture for colour 3 only and none for the kind itself. Kind 7 has one for
    // level 2 and a general one, kind 8 just a general one, and kind 9 nothing.
    addFrames({"bubbles/1/3.png", "bubbles/7.png", "bubbles/7/2.png", "bubbles/8.png"});
    struct Case {
        int32_t type, color, level;
        bool drawn;
    };
    // Kind 7 at level 5 finds no 7/5 picture and falls back to bubbles/7.png, as kind 8 with
    // colour 2 falls back to bubbles/8.png. Kind 1 with colour 4 has nothing to fall back to, so
    // the view exists but has no sprite.
    const std::vector<Case> cases = {{1, 3, -1, true}, {1, 4, -1, false}, {7, 0, 2, true},
                                     {7, 0, 5, true},  {8, 2, -1, true},  {9, 0, -1, false}};
    for (const Case& c : cases) {
        TileSprite::Property p;
        p.type = TileConst(c.type);
        p.color = AnimalTypeConfig(c.color);
        p.level = c.level;
        eng::RefPtr<TileSprite> t(TileSprite::create(p));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getSprite() != nullptr, c.drawn) << c.type << "/" << c.color << "/" << c.level;
        if (t->getSprite()) {
            EXPECT_FLOAT_EQ(t->getSprite()->getScale(), 2.f);
        }
    }
}

TEST_F(TileFactoryTest, OutlinesAreMadeOncePerRectangle) {
    add("bubbles.png", datapack::solidPng(64, 64, 1, 2, 3));
    eng::Texture2D* page = eng::Director::instance()->getTextureCache()->addImage("bubbles.png");
    ASSERT_NE(page, nullptr);
    eng::RefPtr<eng::SpriteFrame> a(eng::SpriteFrame::create(page, eng::Rect(0, 0, 32, 32)));
    // Differs from the first rectangle by 0.2 in position and height, so it must count as the same
    // one.
    eng::RefPtr<eng::SpriteFrame> nearly(eng::SpriteFrame::create(page, eng::Rect(0.2f, 0, 32, 31.8f)));
    eng::RefPtr<eng::SpriteFrame> other(eng::SpriteFrame::create(page, eng::Rect(32, 0, 32, 32)));
    EXPECT_FALSE(TileSprite::getBubblesPolygonInfo(a.get()).isEmpty());
    // Comparing addresses, not contents, shows that both frames reach one stored outline.
    EXPECT_EQ(&TileSprite::getBubblesPolygonInfo(a.get()), &TileSprite::getBubblesPolygonInfo(nearly.get()));
    TileSprite::getBubblesPolygonInfo(other.get());
    // Three frames were looked up but two of them share an entry. The count also relies on the
    // cache being empty when the test starts.
    EXPECT_EQ(TileSprite::polygonCacheSize(), 2u);
    EXPECT_TRUE(TileSprite::getBubblesPolygonInfo(nullptr).isEmpty());
    TileSprite::resetForTests();
    EXPECT_EQ(TileSprite::polygonCacheSize(), 0u);
}

// A plain view and a shell play their requests down.
TEST_F(TileFactoryTest, PlainViewsAndShellsComplete) {
    CallLog log(frameNo);
    for (int32_t kind : {121, 10042, 291, 17, 1}) {
        // A raw pointer is enough here because the scene holds the view once it is added. It must
        // not be used after stepping, since destroy with cleanup takes the view out of the scene.
        TileSprite* t = TileSprite::create(TileConst(kind), AnimalColor1);
        scene->addChild(t);
        const std::string name = std::to_string(kind);
        t->show(TileSprite::Animation().setCallback(log.note(name + "show")));
        t->broken(TileSprite::Animation().setCallback(log.note(name + "broken")));
        // Even with two times requested, the callback is expected once.
        t->destroy(TileSprite::Animation().setTimes(2).setCleanup(true).setCallback(log.note(name + "destroy")));
    }
    // All requests for the five views are made before this, so they must finish within this one
    // run.
    step(90);
    for (int32_t kind : {121, 10042, 291, 17, 1}) {
        EXPECT_EQ(log.count(std::to_string(kind) + "show"), 1) << kind;
        EXPECT_EQ(log.count(std::to_string(kind) + "broken"), 1) << kind;
        EXPECT_EQ(log.count(std::to_string(kind) + "destroy"), 1) << kind;
    }
    // An empty scene shows that cleanup removed the views as well as calling back.
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

} // namespace
