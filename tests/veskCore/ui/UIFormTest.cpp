/*
 * Exercises UI forms from stored data to live controls: reading layout and control records,
 * building the element tree, placing it on screen, running its actions and blocking touches. Most
 * tests describe a form through the shared fixture, load it, create it by name and compare the
 * resulting controls with hand-computed values. Elements go to the form added last, so each form
 * call must come before its elements and the load after all of them. Creation functions must
 * likewise be registered before the form that uses them is created. The touch and anchor tests
 * skip the files and work on controls made directly.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/ActionInterval.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Layer.h"
#include "eng/Log.h"
#include "eng/RenderView.h"
#include "support/FormFixture.h"
#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace {

using F = testsupport::FormFixture;
using qk::UIBase;

// Adds short accessors to the shared fixture base, which supplies the scene, the view, the UI
// manager and frame stepping used below.
class UIFormTest : public testsupport::FormTest {
protected:
    // Maps the control's local origin to world space. For laid-out elements the expected result is
    // the centre of the layout rectangle, not its corner: a rectangle at 100 with width 200 gives
    // x = 200.
    static eng::Vec2 world(UIBase* c) { return c->convertToWorldSpace(eng::Vec2()); }
    // Lists the direct children only, in the order the control holds them, so a test can check
    // build order as well as membership.
    static std::vector<std::string> names(UIBase* c) {
        std::vector<std::string> out;
        for (const auto& e : c->getElements()) out.push_back(e->getElementName());
        return out;
    }
    // Returns a reference to the manager's own data, so a direct readForms or readControls call
    // works on the same object that createFormByName relies on.
    qk::UILayoutData& layout() { return ui()->getLayoutData(); }
};

TEST_F(UIFormTest, ReadsBothFilesAsTheGameSeesThem) {
    // Animation ids are zero-based positions in this list: id 1 gives the second name, while 2,
    // one past the end, and -1 both give the fallback name.
    fixture.forms.animations = {"EFFECT/star", "EFFECT/hand"};
    fixture.forms.groups = {{"unused", {1, 2, 3}}};
    fixture.form("f");
    auto& three = fixture.element("or1", "", 0, 0, 10, 10);
    three.values[0] = 3;
    // Makes this record longer than its neighbours. If the reader consumed a fixed number of
    // values, or2 after it would be read from the wrong place, which the check for 5 would expose.
    three.values.resize(25, 0);
    three.values[22] = 7;
    three.values[24] = 9;
    fixture.element("or2", "", 0, 0, 10, 10).values[1] = 5;
    // The same name appears twice with different rectangles and parents, so the two lookups can be
    // told apart: the flat index answers with the first, the tree with the second.
    fixture.element("dup", "", 1, 1, 1, 1);
    fixture.element("dup", "or2", 2, 2, 2, 2);
    // The parent name matches no element, so the entry has nowhere to hang and stays out of the
    // tree.
    fixture.element("lost", "nobody", 0, 0, 1, 1);
    fixture.element("under_form", "f", 0, 0, 1, 1);
    // A control with type -1 and no values must still be stored and found, rather than dropped or
    // treated as an error.
    fixture.controls.forms.back().elements.push_back({"untyped", -1, {}});
    fixture.load();

    EXPECT_EQ(layout().getAniFileNameByUIAniID(1), "EFFECT/hand");
    EXPECT_EQ(layout().getAniFileNameByUIAniID(2), "unknownFile");
    EXPECT_EQ(layout().getAniFileNameByUIAniID(-1), "unknownFile");
    EXPECT_EQ(layout().getBlockDataByType("f", "or1", 22), 7);
    EXPECT_EQ(layout().getBlockDataByType("f", "or1", 24), 9);
    EXPECT_EQ(layout().getBlockDataByType("f", "or2", 1), 5) << "the element after the 25 values";
    // Two different misses: a known element without a value at that position reads -1, an unknown
    // element reads 0. Callers can't treat the two as the same.
    EXPECT_EQ(layout().getBlockDataByType("f", "or2", 22), -1);
    EXPECT_EQ(layout().getBlockDataByType("f", "nothing", 1), 0);
    EXPECT_EQ(layout().getBlockRect("f", "dup"), eng::Rect(1, 1, 1, 1)) << "the index keeps the first";
    const qk::BlockTreeData* root = layout().getFormTree("f");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->children.count("dup"), 0u) << "the tree keeps the last, under or2";
    ASSERT_NE(layout().getBlockTreeDataByName("f", "dup"), nullptr);
    EXPECT_EQ(layout().getBlockTreeDataByName("f", "dup")->parentName, "or2");
    EXPECT_EQ(layout().getBlockTreeDataByName("f", "lost"), nullptr);
    EXPECT_EQ(layout().getBlockTreeDataByName("f", "under_form"), nullptr) << "the first element is no node";
    const qk::UISourceControlData* untyped = layout().getControlData("f", "untyped");
    ASSERT_NE(untyped, nullptr);
    EXPECT_EQ(untyped->type, -1);
    EXPECT_TRUE(untyped->values.empty());
}

// Kind 99 keeps its slot; a key of another pool reads as the default.
TEST_F(UIFormTest, ControlValuesReadByPositionAndPool) {
    // Position i in a control's value list is read with the kind at position i here. The unknown
    // 99 at position 1 must still use up its slot, or 1.25 at position 2 and everything after it
    // would shift.
    fixture.controls.types = {{"mixed", {1, 99, 5, 2, 4}}};
    fixture.form("f");
    fixture.controls.forms.back().elements.push_back(
        {"bt1", 0, {{true, "hello", 0}, {false, "", 0}, {false, "", 1.25}, {false, "", -7}, {false, "", 4000000000.0}}});
    fixture.load();
    const qk::UISourceControlData* data = layout().getControlData("f", "bt1");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(layout().getString(*data, 0), "hello");
    EXPECT_EQ(layout().getInt(*data, 1, -1), -1);
    EXPECT_FLOAT_EQ(layout().getFloat(*data, 2), 1.25f);
    EXPECT_EQ(layout().getInt(*data, 3), -7);
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so it survives only if the
    // unsigned kind is kept apart from the signed one.
    EXPECT_EQ(layout().getUInt(*data, 4), 4000000000u);
    EXPECT_EQ(layout().getInt(*data, 0, 33), 33) << "a text key is not an int key";
    // Position 9 lies past the five values, so the caller's default comes back instead of an
    // out-of-range read.
    EXPECT_EQ(layout().getInt(*data, 9, 33), 33);
    EXPECT_EQ(layout().getControlIntDataByFindIndex(5), 0);
    EXPECT_EQ(layout().getControlStringDataByFindIndex(-1), "");
}

TEST_F(UIFormTest, BrokenFilesAreRefused) {
    fixture.form("f");
    fixture.element("bt1", "", 0, 0, 10, 10, 3, 4);
    const std::vector<uint8_t> forms = fixture.formBytes();
    const std::vector<uint8_t> controls = fixture.controlBytes();
    eng::test::LogCapture quiet;
    // Tries every proper prefix, from zero bytes up to one byte short of the whole. A cut at any
    // point must make the reader return false, so each count and string has to be checked against
    // the bytes left.
    for (std::size_t n = 0; n < forms.size(); ++n) {
        qk::InputStream in(forms.data(), n);
        EXPECT_FALSE(layout().readForms(in)) << n;
    }
    for (std::size_t n = 0; n < controls.size(); ++n) {
        qk::InputStream in(controls.data(), n);
        EXPECT_FALSE(layout().readControls(in)) << n;
    }
    const uint8_t hostile[] = {0x7f, 0xff, 0x00, 0x01};
    qk::InputStream in(hostile, sizeof hostile);
    EXPECT_FALSE(layout().readForms(in));
    EXPECT_FALSE(ui()->initUIDataWithFile("UI/uiform.bin"));
    // Reads the last log entry, so this check has to stay directly after the failed load; a later
    // call that logs would change what back() returns.
    EXPECT_EQ(quiet.entries().back().text, "LoadFile :UI/uiform.bin Failed!");
    // The many partial reads above must not leave a form f behind that could be built.
    EXPECT_EQ(ui()->createFormByName("f", true), nullptr);
}

TEST_F(UIFormTest, AFormBuildsItsTreeInNameOrderAndFindsChildrenByLayoutName) {
    fixture.form("f");
    // Added before or10 but expected after it: children are ordered by comparing names as text,
    // and '1' sorts before '2', so neither file order nor numeric order counts.
    fixture.element("or2", "", 100, 100, 200, 200);
    fixture.element("or10", "", 0, 0, 10, 10);
    fixture.element("bt5", "or2", 150, 150, 20, 20);
    fixture.element("tb7", "bt5", 152, 154, 4, 4);
    // Goes into the layout only, with no matching control record, so the element has a rectangle
    // but no type to build from.
    fixture.forms.forms.back().elements.push_back(F::layout("nodata", "", 0, 0, 1, 1));
    fixture.load();
    UIBase* form = ui()->createFormByName("f", false);
    ASSERT_NE(form, nullptr);
    // Holds a reference for the rest of the test, since the raw pointer from createFormByName and
    // the child pointers taken from it are used until the end.
    eng::RefPtr<UIBase> hold(form);
    EXPECT_EQ(form->getFormName(), "f");
    EXPECT_EQ(form->getElementName(), "f");
    EXPECT_EQ(names(form), (std::vector<std::string>{"or10", "or2"}));

    // The search goes down the whole tree: tb7 sits under bt5, which sits under or2.
    UIBase* deep = form->getChildByName("tb7");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->getParent(), form->getChildByName("bt5"));
    EXPECT_EQ(form->getChildByName("nodata"), nullptr) << "no control data, not built";
    EXPECT_EQ(form->getChildByName("missing"), nullptr);
    EXPECT_EQ(form->getChildByName<qk::UICustomBase>("or2"), nullptr) << "another class";
    // Layout rectangles are design points from the top left.
    EXPECT_EQ(world(form->getChildByName("or2")), eng::Vec2(200, 1080));
    // Nested elements also use design coordinates of the whole form, not of their parent. For tb7,
    // x = 152 + 2 = 154 and y = 1280 - (154 + 2) = 1124, so the parents' offsets must be taken out
    // when it is placed.
    EXPECT_EQ(world(deep), eng::Vec2(154, 1124));
    EXPECT_EQ(deep->getContentSize(), eng::Size(4, 4));
    EXPECT_EQ(form->getChildByName("or2")->getBasePosition(), form->getChildByName("or2")->getPosition());
}

TEST_F(UIFormTest, ScreenAlignmentKeepsTheDistanceToTheChosenEdges) {
    // A taller phone: the window is 720 x 1440 design points, the layout 720 x 1280.
    view()->setFrameSizeForTests(eng::Size(1080, 2160));
    // Fixed width gives a scale of 1080 / 720 = 1.5, and 2160 / 1.5 = 1440 points of height, 160
    // more than the design. That surplus is what makes the alignments differ.
    view()->setDesignResolution(720, 1280, eng::FitPolicy::FixedWidth);
    ASSERT_EQ(eng::Director::instance()->getWinSize(), eng::Size(720, 1440));
    struct Case {
        int flags;
        eng::Vec2 expected;
    };
    // The rectangle's centre is at x = 600 + 20 = 620 and 1220 from the top. Keeping the top
    // distance gives 1440 - 1220 = 220, keeping the bottom distance gives 1280 - 1220 = 60, and
    // centring adds half the surplus, 60 + 80 = 140. The width has no surplus, so x is 620 for
    // each horizontal flag.
    const std::vector<Case> cases = {
        {1 | 8, {620, 220}},   // kept where the design put it
        {1 | 64, {620, 220}},
        {4 | 32, {620, 60}},   // right and bottom edges
        {2 | 16, {620, 140}},  // centre
        {0, {0, 1440}},        // no flags: the corner
        {-1, {620, 60}},       // none: the plain placement
    };
    fixture.form("f");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Alignment flags are read from layout value 5; the value is signed, so -1 stays distinct
        // from 0.
        fixture.element("or" + std::to_string(i), "", 600, 1200, 40, 40).values[5] = static_cast<int16_t>(cases[i].flags);
    }
    fixture.load();
    eng::RefPtr<UIBase> form(ui()->createFormByName("f", false));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].flags);
        EXPECT_EQ(world(form->getChildByName("or" + std::to_string(i))), cases[i].expected);
    }
}

TEST_F(UIFormTest, AnchorTypesGiveTheTouchRectangle) {
    struct Case {
        int type;
        eng::Rect rect;
    };
    // For types 0 to 8 the rectangle starts at minus the anchor's share of the size. With a 10 x 4
    // control, type 0 is the centre, (-5, -2), and type 3 the far corner, (-10, -4).
    const std::vector<Case> cases = {
        {0, {-5, -2, 10, 4}}, {1, {0, -4, 10, 4}},  {2, {0, 0, 10, 4}},  {3, {-10, -4, 10, 4}}, {4, {-10, 0, 10, 4}},
        {5, {-5, -4, 10, 4}}, {6, {-5, 0, 10, 4}}, {7, {0, -2, 10, 4}}, {8, {-10, -2, 10, 4}}, {9, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        eng::RefPtr<UIBase> control(UIBase::create());
        // Sets another size before the anchor type, so the expected rectangles hold only if the
        // touch area is worked out again when the size changes to 10 x 4.
        control->setContentSize(eng::Size(3, 4));
        control->setAnchorType(c.type);
        if (c.type == 9) control->setContentSize(eng::Size(1, 1));
        control->setContentSize(eng::Size(10, 4));
        if (c.type == 9) continue;
        EXPECT_EQ(control->getTouchRect(), c.rect);
    }
    EXPECT_EQ(UIBase::createUIEaseAction(30, nullptr), nullptr);
    eng::Action* move = eng::MoveBy::create(1, eng::Vec2(1, 0));
    // An ease type outside the known range hands back the very same action, so callers can use the
    // result without checking the type; only a null action gives null.
    EXPECT_EQ(UIBase::createUIEaseAction(30, move), move);
    EXPECT_EQ(UIBase::createUIEaseAction(-1, move), move);
    EXPECT_NE(UIBase::createUIEaseAction(13, move), move);
}

TEST_F(UIFormTest, ReadyLogicRefitsOnlyElementsFlaggedOne) {
    fixture.form("f");
    // Layout value 17 decides whether the element is refitted. Both elements share one rectangle,
    // so the flag is the only difference between them.
    fixture.element("or1", "", 100, 100, 50, 50).values[17] = 1;
    fixture.element("or2", "", 100, 100, 50, 50).values[17] = 2;
    fixture.load();
    eng::RefPtr<UIBase> form(ui()->createFormByName("f", false));
    // Moves both away from their layout first; otherwise a refit and no refit would look the same.
    for (const char* name : {"or1", "or2"}) {
        form->getChildByName(name)->setPosition(eng::Vec2(1, 1));
        form->getChildByName(name)->setContentSize(eng::Size(2, 2));
    }
    form->onFormReady();
    // Back at the centre of its layout rectangle: 100 + 25 = 125 across and 1280 - 125 = 1155 up.
    EXPECT_EQ(world(form->getChildByName("or1")), eng::Vec2(125, 1155));
    EXPECT_EQ(form->getChildByName("or1")->getContentSize(), eng::Size(50, 50));
    EXPECT_EQ(form->getChildByName("or2")->getPosition(), eng::Vec2(1, 1));
    EXPECT_EQ(form->getChildByName("or2")->getContentSize(), eng::Size(2, 2));
}

// Actions start parent first; the delegates fire children first.
TEST_F(UIFormTest, EnterAndOutActionsRunInTreeOrderAndHonourTheSkipRegistry) {
    // Builds an action that reports n to the custom action function, so the order of numbers in
    // started shows the order in which elements began. Enter actions use 1 to 3, out actions 11 to
    // 13.
    auto mark = [&](int n) { return fixture.action(F::node(43, {F::num(n)})); };
    fixture.form("f");
    fixture.element("bt1", "", 0, 0, 10, 10, mark(1), mark(11));
    fixture.element("tb2", "bt1", 0, 0, 10, 10, mark(2), mark(12));
    fixture.element("or3", "", 0, 0, 10, 10, mark(3), mark(13));
    fixture.load();
    std::vector<int> started;
    qk::VelaActionCreater::getInstance()->setCustomActionFunction([&](int v) { started.push_back(v); });
    eng::RefPtr<UIBase> form(ui()->createFormByName("f", false));
    scene->addChild(form.get());
    std::vector<std::string> delegates;
    for (UIBase* c : {form.get(), form->getChildByName("bt1"), form->getChildByName("tb2"), form->getChildByName("or3")}) {
        c->enterActionDelegate += [&](UIBase* who) { delegates.push_back("enter " + who->getElementName()); };
        c->outActionDelegate += [&](UIBase* who) { delegates.push_back("out " + who->getElementName()); };
    }
    // Displaces the button so that the next check proves runEnterAction puts an element back at
    // its base position before animating it.
    form->getChildByName("bt1")->setPosition(eng::Vec2(9, 9));
    form->runEnterAction();
    EXPECT_EQ(form->getChildByName("bt1")->getPosition(), form->getChildByName("bt1")->getBasePosition());
    // The actions need a turn of the frame loop to run and to fire their delegates; the out phase
    // starts only after that, which keeps the two phases apart in both lists.
    frames(1);
    form->runOutAction();
    frames(1);
    EXPECT_EQ(started, (std::vector<int>{1, 2, 3, 11, 12, 13}));
    EXPECT_EQ(delegates, (std::vector<std::string>{"enter tb2", "enter bt1", "enter or3", "enter f", "out tb2", "out bt1",
                                                   "out or3", "out f"}));

    started.clear();
    ui()->registerSkipEnterActionElement("f", "bt1");
    EXPECT_TRUE(ui()->isElementSkipEnterAction("f", "bt1"));
    form->runEnterAction();
    frames(1);
    // Skipping bt1 skips its whole branch: 2 from its child tb2 is missing too, and only the
    // sibling or3 still starts.
    EXPECT_EQ(started, std::vector<int>{3});
    ui()->unRegisterSkipEnterActionElement("f", "bt1");
    EXPECT_FALSE(ui()->isElementSkipEnterAction("f", "bt1"));
}

// A form class with its own members, built through the registered creation function. The title
// pointer doesn't own the control; the form's tree does.
class TitledForm : public qk::CreateSimpleT<TitledForm, qk::UICustomBase> {
public:
    explicit TitledForm(const qk::CustomControlCreateFuncParameters& p) : CreateSimpleT(p) {
        // Works in the constructor because the base constructor has already built the children; a
        // lookup that ran before them would leave title null.
        title = getChildByName("tb1");
    }
    UIBase* title = nullptr;
};

TEST_F(UIFormTest, RegisteredClassesBuildTheirNamesAndOthersArePlainForms) {
    fixture.form("titled");
    fixture.element("tb1", "", 0, 0, 10, 10);
    fixture.element("bt2", "", 0, 0, 10, 10);
    fixture.form("plain");
    fixture.element("tb1", "", 0, 0, 10, 10);
    fixture.load();
    ui()->registUIFormCreate<TitledForm>("titled");
    int customBuilt = 0;
    // The function is tied to one form and one element name, so it builds bt2 of this form while
    // tb1 still takes the default path. The counter proves it runs exactly once per created form.
    ui()->registUICustomControlCreateFunc("titled", "bt2", [&](const qk::CustomControlCreateFuncParameters& p) -> UIBase* {
        ++customBuilt;
        EXPECT_EQ(p.elementName, "bt2");
        return UIBase::create(p.formName, p.elementName, p.dataMap->at(p.elementName));
    });
    eng::RefPtr<UIBase> titled(ui()->createFormByName("titled", false));
    auto* form = dynamic_cast<TitledForm*>(titled.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->title, form->getChildByName("tb1"));
    EXPECT_NE(form->title, nullptr);
    EXPECT_EQ(customBuilt, 1);
    EXPECT_NE(form->getChildByName("bt2"), nullptr);

    eng::RefPtr<UIBase> plain(ui()->createFormByName("plain", false));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<TitledForm*>(plain.get()), nullptr);
    EXPECT_NE(plain->getChildByName("tb1"), nullptr);
    EXPECT_EQ(ui()->createFormByName("nothing", false), nullptr);

    // A single control can be built from a form's data without building the form; an element name
    // the form lacks gives null.
    UIBase* single = ui()->createUIControlByName<UIBase>("titled", "tb1", true);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getElementName(), "tb1");
    EXPECT_EQ(ui()->createUIControlByName<UIBase>("titled", "none", true), nullptr);
}

TEST_F(UIFormTest, ADisabledControlSwallowsOnlyTheTouchesOverIt) {
    eng::RefPtr<eng::Node> below(eng::Node::create());
    scene->addChild(below.get());
    int reached = 0;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    // Counts the touch and then returns true to claim it. A count of 0 therefore means the
    // disabled control above swallowed it, 1 that it got through.
    listener->onTouchBegan = [&](eng::Touch*, eng::Event*) { return ++reached, true; };
    below->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, below.get());
    // A 100 x 50 control at (200, 300): from its corner, or around it when centred.
    auto disabled = [&](bool centred) {
        eng::RefPtr<UIBase> control(UIBase::create());
        if (centred) control->setAnchorType(UIBase::AnchorCenter);
        control->setContentSize(eng::Size(100, 50));
        control->setPosition(200, 300);
        scene->addChild(control.get());
        control->setTouchEnable(false);
        return control;
    };
    const eng::RefPtr<UIBase> plain = disabled(false);
    const eng::RefPtr<UIBase> centred = disabled(true);
    centred->setVisible(false);

    // The plain control covers x 200 to 300 and y 300 to 350, the centred one x 150 to 250 and y
    // 275 to 325. Points (270, 340) and (290, 310) lie in the first area but outside the second,
    // so they would be swallowed if the blocking area ignored the anchor.
    const struct {
        bool centred;
        eng::Vec2 point;
        bool visible;
        int reached;
    } cases[] = {{false, {250, 320}, true, 0}, {false, {600, 900}, true, 1}, {false, {250, 320}, false, 1},
                 {true, {160, 280}, true, 0},  {true, {240, 320}, true, 0},  {true, {270, 340}, true, 1},
                 {true, {290, 310}, true, 1}};
    int id = 0;
    for (const auto& c : cases) {
        UIBase* control = c.centred ? centred.get() : plain.get();
        (c.centred ? plain : centred)->setVisible(false);
        control->setVisible(c.visible);
        reached = 0;
        view()->injectTouch(eng::TouchPhase::Began, id, c.point);
        // Ends the touch with the id it began with and only then moves on, so each case is a
        // separate, finished touch.
        view()->injectTouch(eng::TouchPhase::Ended, id++, c.point);
        EXPECT_EQ(reached, c.reached) << c.point.x << "," << c.point.y << (c.centred ? " centred" : "")
                                      << (c.visible ? "" : " hidden");
    }
}

TEST_F(UIFormTest, DisablingTouchMakesOneHideLayerThatLeavesOnTheNextTurn) {
    eng::RefPtr<UIBase> control(UIBase::create());
    control->setContentSize(eng::Size(100, 50));
    scene->addChild(control.get());
    control->setTouchEnable(false);
    eng::LayerColor* layer = control->getTouchHideLayer();
    // Disabling twice must reuse the first layer; a second one would stay behind as an extra child
    // after enabling.
    control->setTouchEnable(false);
    EXPECT_EQ(control->getTouchHideLayer(), layer);
    EXPECT_EQ(control->getChildrenCount(), 1u);
    EXPECT_FALSE(control->isTouchEnable());
    control->setTouchEnable(true);
    // The flag changes at once while the layer stays a child until the next frame, so code that
    // counts children right after enabling still sees it.
    EXPECT_TRUE(control->isTouchEnable());
    EXPECT_EQ(control->getChildrenCount(), 1u) << "removed on the next turn";
    frames(1);
    EXPECT_EQ(control->getChildrenCount(), 0u);
    // Enabling a control that is already enabled has no layer to remove and must not add one.
    control->setTouchEnable(true);
    EXPECT_EQ(control->getChildrenCount(), 0u);
}

} // namespace
