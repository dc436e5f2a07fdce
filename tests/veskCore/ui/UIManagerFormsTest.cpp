/*
 * Drives the UI manager through main forms, pop-ups, the blur backdrop, data-driven actions and
 * refresh broadcasts. The fixture describes three forms and a set of actions, loads them, and only
 * then starts the UI system on the test scene. The tests call the manager directly or run an
 * action by its id, then step frames, because removals and the backdrop wait for the next turn.
 * Checks made before a frame therefore see the stack already changed while the nodes are still in
 * place. The custom handler records enter and out actions in one list, whose order shows how forms
 * hand over.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Director.h"
#include "eng/RenderTexture.h"
#include "eng/Scene.h"
#include "support/FormFixture.h"
#include "veskCore/component/ui/UIBase.h"

namespace {

using F = testsupport::FormFixture;
using qk::UIBase;

// Forms "a", "b" and "c", each with a button "bt1"; "a" and "b" count
// their enter and out actions through the custom action handler.
class UIManagerFormsTest : public testsupport::FormTest {
protected:
    // Everything must be described before load(), and each returned id is kept because the tests
    // start actions by id.
    void SetUp() override {
        FormTest::SetUp();
        // Builds a custom action whose number encodes form and event: 'a' is 97, so form a reports
        // 971 on enter and 972 on out, and form b 981 and 982.
        auto mark = [&](int n) { return fixture.action(F::node(43, {F::num(n)})); };
        for (const char* name : {"a", "b", "c"}) {
            fixture.form(name);
            const bool counted = std::string(name) != "c";
            // Form c gets -1 for both, meaning no action, so opening or closing it adds nothing to
            // marks.
            fixture.element("bt1", "", 10, 10, 50, 50, counted ? mark(name[0] * 10 + 1) : -1,
                            counted ? mark(name[0] * 10 + 2) : -1);
        }
        closeB = fixture.action(F::node(45, {F::text("b")}));
        showB = fixture.action(F::node(46, {F::text("b")}));
        removeOwn = fixture.action(F::node(47));
        outOwn = fixture.action(F::node(48));
        popC = fixture.action(F::node(49, {F::text("c")}));
        removeSelf = fixture.action(F::node(53));
        removeC = fixture.action(F::node(54, {F::text("c")}));
        outA = fixture.action(F::node(55, {F::text("a")}));
        nudge = fixture.action(F::node(5, {F::num(0), F::vec(1, 0)}));
        // The wrapped action is passed as a number, so nudge must already have its id here. The
        // leading 1 looks for form a among the pop-ups, the 0 in the next action among the main
        // forms.
        nudgeInA = fixture.action(F::node(58, {F::num(1), F::text("a"), F::text("bt1"), F::num(nudge)}));
        nudgeInMainA = fixture.action(F::node(58, {F::num(0), F::text("a"), F::text("bt1"), F::num(nudge)}));
        nudgeChild = fixture.action(F::node(60, {F::text("bt1"), F::num(nudge)}));
        fixture.load();
        qk::VelaActionCreater::getInstance()->setCustomActionFunction([this](int v) { marks.push_back(v); });
        ui()->initUISystem(scene);
    }
    static int enterOf(char form) { return form * 10 + 1; }
    static int outOf(char form) { return form * 10 + 2; }
    static qk::VelaActionDataManager* actions() { return qk::VelaActionDataManager::getInstance(); }
    // A null target means the scene, for actions that name their form or need none. The frame
    // stepped here lets the action and work it queued take effect.
    void run(int id, eng::Node* target) {
        actions()->runActionByNode(target ? target : scene, id);
        frames(1);
    }
    // A backdrop that is missing, hidden or detached counts as not shown, so this can be asked
    // before one was ever built.
    static bool backdropShown() {
        eng::Node* backdrop = ui()->getBlurBackdrop();
        return backdrop && backdrop->isVisible() && backdrop->getParent() == ui()->getPopUpLayer();
    }

    // Handler numbers in the order they arrived. Tests clear it to look at one step alone.
    std::vector<int> marks;
    int closeB = 0, showB = 0, removeOwn = 0, outOwn = 0, popC = 0, removeSelf = 0, removeC = 0, outA = 0;
    int nudge = 0, nudgeInA = 0, nudgeInMainA = 0, nudgeChild = 0;
};

TEST_F(UIManagerFormsTest, MainFormsAreBuiltOncePerLayerAndSwitchWithTheirActions) {
    ASSERT_NE(ui()->getMainFormLayer(), nullptr);
    EXPECT_EQ(ui()->getLayerRoot()->getParent(), scene);
    EXPECT_EQ(ui()->getLayerRoot()->getLocalZOrder(), 100);
    EXPECT_EQ(ui()->getPopUpLayer()->getLocalZOrder(), 102);
    EXPECT_EQ(ui()->getTeachLayer()->getLocalZOrder(), 103);
    EXPECT_EQ(ui()->getSpareLayer()->getLocalZOrder(), 101);

    ui()->runWithFormByName("a", 0);
    UIBase* a = ui()->getCurrentForm(0);
    ASSERT_NE(a, nullptr);
    // Asking for the form already shown keeps the object but plays its enter action again. No
    // frame has run since the first start, so only one mark arrives.
    ui()->runWithFormByName("a", 0);
    EXPECT_EQ(ui()->getCurrentForm(0), a) << "not built again";
    frames(1);
    EXPECT_EQ(marks, (std::vector<int>{enterOf('a')})) << "the replayed enter restarted the first";
    marks.clear();

    ui()->runWithFormByName("b", 0);
    UIBase* b = ui()->getCurrentForm(0);
    frames(1);
    // Form a already exists now, so the old form's out comes before the new form's enter, the
    // reverse of the switch to the newly built b.
    ui()->runWithFormByName("a", 0);
    frames(1);
    // b is built with its enter action before a leaves.
    EXPECT_EQ(marks, (std::vector<int>{enterOf('b'), outOf('a'), outOf('b'), enterOf('a')}));
    EXPECT_EQ(ui()->getCurrentForm(0), a);
    EXPECT_EQ(a->getParent(), ui()->getMainFormLayer());
    EXPECT_EQ(b->getParent(), ui()->getMainFormLayer()) << "an old main form stays under the new one";
    // -1 finds the form whichever slot it was opened in; 1 misses it because b was opened in slot
    // 0.
    EXPECT_EQ(ui()->getFormByName<UIBase>("b", -1), b);
    EXPECT_EQ(ui()->getFormByName<UIBase>("b", 1), nullptr);
    // An unknown name must leave the current form in its slot.
    ui()->runWithFormByName("nothing", 0);
    EXPECT_EQ(ui()->getCurrentForm(0), a);

    ui()->removeExistFormFromMapByName("b", -1);
    EXPECT_EQ(ui()->getFormByName<UIBase>("b", 0), nullptr);
}

TEST_F(UIManagerFormsTest, TheBackdropShowsUnderTheFirstBlurredPopUpAndHidesWithTheLast) {
    UIBase* a = ui()->popUpFormByName("a", true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ui()->getBlurBackdrop(), nullptr) << "shown on the next turn";
    frames(1);
    ASSERT_TRUE(backdropShown());
    EXPECT_EQ(ui()->getBlurBackdrop()->getLocalZOrder(), -1);
    // The pass count tells whether the blur was rendered again: it has to stay the same when more
    // pop-ups open over the first.
    const int passes = ui()->getBlurTexture()->getPassCountForTests();
    EXPECT_GT(passes, 0);

    UIBase* b = ui()->popUpFormByName("b", true);
    // Two forms now share the name b. Lookup and removal by name take the upper one, so after one
    // removal the name leads to the older b.
    UIBase* b2 = ui()->popUpFormByName("b", false);
    EXPECT_NE(b, b2) << "every call builds a new form";
    frames(1);
    EXPECT_EQ(ui()->getBlurTexture()->getPassCountForTests(), passes) << "no second screenshot";
    EXPECT_EQ(ui()->getTopPopUpForm(), b2);
    EXPECT_EQ(ui()->getPopUpForm<UIBase>("b"), b2);
    EXPECT_TRUE(ui()->isPopUpFormExit("a"));

    ui()->removePopUpFormByName("b");
    EXPECT_EQ(ui()->getPopUpForm<UIBase>("b"), b);
    // These two calls take off b and then a. The stack is empty at once, though the nodes stay in
    // the layer until the next frame.
    ui()->removePopUpForm();
    ui()->removePopUpForm();
    EXPECT_FALSE(ui()->isPopUpFormExit());
    EXPECT_TRUE(backdropShown()) << "the forms and the blur leave on the next turn";
    EXPECT_EQ(a->getParent(), ui()->getPopUpLayer());
    frames(1);
    EXPECT_EQ(ui()->getPopUpLayer()->getChildrenCount(), 1u) << "only the backdrop is left";
    // The backdrop outlasts the last form by some frames, so it is checked only after these.
    frames(13);
    EXPECT_FALSE(backdropShown());
    // With the stack empty, neither removal has anything to find, and both must simply return.
    ui()->removePopUpForm();
    ui()->removePopUpFormByName("none");
}

TEST_F(UIManagerFormsTest, RemovingAFormInTheMiddleKeepsTheOthers) {
    UIBase* a = ui()->popUpFormByName("a", false);
    ui()->popUpFormByName("b", false);
    UIBase* c = ui()->popUpFormByName("c", false);
    ui()->removePopUpFormByName("b");
    frames(1);
    EXPECT_EQ(ui()->popUpCount(), 2u);
    EXPECT_EQ(ui()->getTopPopUpForm(), c);
    EXPECT_EQ(ui()->getPopUpForm<UIBase>("a"), a);
    EXPECT_FALSE(ui()->isPopUpFormExit("b"));
    // No pop-up here asked for blur, so the layer ends with no child at all, not even a backdrop.
    ui()->removeAllPopUpForm();
    frames(1);
    EXPECT_EQ(ui()->getPopUpLayer()->getChildrenCount(), 0u);
}

// However a pop-up leaves the scene, the stack forgets it and the backdrop hides.
TEST_F(UIManagerFormsTest, APopUpThatLeavesByItselfDropsOutOfTheStack) {
    // One way for a pop-up to leave without the manager's own removal calls being used by the
    // test.
    struct Way {
        const char* name;
        std::function<void(UIBase*)> leave;
    };
    // The targets differ on purpose: action 53 runs on the form itself, 47 on a button and has to
    // find the form around it, and 54 on the scene with the form given by name.
    const std::vector<Way> ways = {
        {"its own removeFromParent", [](UIBase* form) { form->removeFromParent(); }},
        {"action 53", [this](UIBase* form) { run(removeSelf, form); }},
        {"action 47 on one of its controls", [this](UIBase* form) { run(removeOwn, form->getChildByName("bt1")); }},
        {"action 54 by name", [this](UIBase*) { run(removeC, nullptr); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each round opens c afresh, so a stack entry left behind by one way would show up in the
        // checks of that round.
        UIBase* form = ui()->popUpFormByName("c", true);
        frames(1);
        ASSERT_TRUE(backdropShown());
        way.leave(form);
        frames(1);
        EXPECT_FALSE(ui()->isPopUpFormExit());
        EXPECT_EQ(ui()->getTopPopUpForm(), nullptr);
        frames(14);
        EXPECT_FALSE(backdropShown());
    }
}

TEST_F(UIManagerFormsTest, AShowJobOverAnEmptyStackShowsNothingAndANewSceneMakesANewBackdrop) {
    ui()->popUpFormByName("a", true);
    // The pop-up goes before the queued backdrop job has run, so that job finds an empty stack and
    // must build nothing.
    ui()->removePopUpForm();
    frames(2);
    EXPECT_EQ(ui()->getBlurBackdrop(), nullptr);

    ui()->popUpFormByName("a", true);
    frames(1);
    ASSERT_TRUE(backdropShown());
    ui()->runWithFormByName("b", 0);

    eng::Scene* next = eng::Scene::create();
    eng::Director::instance()->replaceScene(next);
    frames(2);
    // Starting on another scene drops the forms, stack, backdrop and blur texture of the old one;
    // the next blurred pop-up then builds its backdrop in the new layers.
    ui()->initUISystem(next);
    EXPECT_EQ(ui()->getBlurBackdrop(), nullptr);
    EXPECT_EQ(ui()->getBlurTexture(), nullptr);
    EXPECT_FALSE(ui()->isPopUpFormExit());
    EXPECT_EQ(ui()->getCurrentForm(0), nullptr);
    EXPECT_EQ(ui()->getFormByName<UIBase>("b"), nullptr);
    ui()->popUpFormByName("c", true);
    frames(1);
    EXPECT_TRUE(backdropShown());
    EXPECT_EQ(ui()->getLayerRoot()->getParent(), next);
}

TEST_F(UIManagerFormsTest, ActionsOpenCloseAndDriveForms) {
    ui()->runWithFormByName("a", 0);
    run(showB, nullptr);
    UIBase* b = ui()->getCurrentForm(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getFormName(), "b");
    // A weak reference does not keep b alive, so it turns null once the form is really destroyed.
    eng::WeakRef<UIBase> weakB(b);

    run(closeB, nullptr);
    EXPECT_EQ(ui()->getFormByName<UIBase>("b", 0), nullptr);
    EXPECT_EQ(ui()->getCurrentForm(0), nullptr) << "the current slot is cleared with it";
    frames(1);
    EXPECT_EQ(weakB.get(), nullptr) << "removed through the queue";

    run(popC, nullptr);
    UIBase* c = ui()->getTopPopUpForm();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getFormName(), "c");
    EXPECT_EQ(ui()->getBlurBackdrop(), nullptr) << "data pop-ups have no blur";

    UIBase* a = ui()->popUpFormByName("a", false);
    frames(1);
    marks.clear();
    // Three routes to the same out action: by form name, from a button inside the form, and from
    // the scene, which lies in no form.
    run(outA, nullptr);
    run(outOwn, a->getChildByName("bt1"));
    run(outOwn, scene);
    frames(1);
    EXPECT_EQ(marks, (std::vector<int>{outOf('a'), outOf('a'), outOf('a')})) << "the top pop-up is a";

    // Each nudge moves the button by 1. The pop-up route and the child route each count once and
    // the main form route finds nothing, so x grows by 2.
    const float x = a->getChildByName("bt1")->getPositionX();
    run(nudgeInA, nullptr);
    run(nudgeInMainA, nullptr);
    run(nudgeChild, a);
    frames(1);
    EXPECT_EQ(a->getChildByName("bt1")->getPositionX(), x + 2) << "the main form a is not open";
}

// A listener that closes its own form during a broadcast (under ASan).
TEST_F(UIManagerFormsTest, AListenerClosingItsOwnPopUpDuringAnImmediateBroadcast) {
    UIBase* a = ui()->popUpFormByName("a", false);
    UIBase* b = ui()->popUpFormByName("b", false);
    int calls = 0;
    // The listener removes its own form at once but only queues the removal of b, so b's button is
    // still a live listener later in the same broadcast.
    ui()->registerUIRefreshFunctionWithName("RefreshLife", a, [&]() {
        ++calls;
        a->removeFromParent();
        ui()->removePopUpFormByName("b");
    });
    ui()->registerUIRefreshFunctionWithName("RefreshLife", b->getChildByName("bt1"), [&]() { ++calls; });
    ui()->callUIRefreshFunctionsWithName("RefreshLife", false);
    EXPECT_EQ(calls, 2) << "b leaves only on the next turn";
    frames(1);
    // Both owners are gone by now, so nobody is called and the named list has no entries left.
    ui()->callUIRefreshFunctionsWithName("RefreshLife", false);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ui()->namedRefreshCountForTests(), 0u);
}

} // namespace
