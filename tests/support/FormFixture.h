/*
 * Builds UI forms, their control data and action trees in memory, serialises them, and feeds the
 * bytes to the game's own readers, so a test needs no data file. A test starts a form, adds
 * elements to it, registers action trees whose ids the elements refer to, and then loads
 * everything into the singleton managers. The form and control files are kept in step, entry for
 * entry. The test class wraps this in a running scene and destroys those managers around each
 * test, so nothing loaded by one test reaches the next.
 */
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datapack/GameActionWriter.h"
#include "datapack/UiLayoutWriter.h"
#include "support/RunningSceneTest.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionCreater.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

namespace testsupport {

// Layouts and actions written with datapack's writers and read by the
// game's readers. Control type 0 takes (anchor, enter action, out action).
struct FormFixture {
    datapack::UiFormFile forms;
    datapack::UiControlFile controls;
    datapack::GameActionFile actions;

    FormFixture() {
        // The three kinds here match the three values that element() pushes for each control, so
        // the two must change together.
        controls.types = {{"plain", {3, 3, 3}}};
        actions.types = datapack::standardGameActionTypes();
    }

    static datapack::UiFormElement layout(const std::string& name, const std::string& parent, int x, int y, int w,
                                          int h) {
        // Slots not set below stay 0. Position and size go into slots 9 to 12 and are narrowed to
        // 16 bits, so each must lie within -32768 to 32767.
        datapack::UiFormElement e{name, parent, std::vector<int16_t>(22, 0)};
        e.values[2] = e.values[5] = e.values[19] = -1;
        e.values[15] = e.values[16] = 100;
        e.values[9] = static_cast<int16_t>(x);
        e.values[10] = static_cast<int16_t>(y);
        e.values[11] = static_cast<int16_t>(w);
        e.values[12] = static_cast<int16_t>(h);
        return e;
    }

    // A form whose first element describes the form itself.
    void form(const std::string& name) {
        forms.forms.push_back({name, {layout(name, "", 0, 0, 720, 1280)}});
        // The same name goes into both files, which keeps their last entries paired; element()
        // relies on that.
        controls.forms.push_back({name, {}});
    }
    // An element of the last form, with control data of type 0.
    datapack::UiFormElement& element(const std::string& name, const std::string& parent, int x, int y, int w, int h,
                                     int enter = -1, int out = -1, int anchor = 0) {
        // Needs an earlier form() call, since back() on an empty list is undefined.
        forms.forms.back().elements.push_back(layout(name, parent, x, y, w, h));
        datapack::UiControlElement data{name, 0, {}};
        // The stored order is anchor, enter, out, although the parameters end with anchor.
        for (int v : {anchor, enter, out}) data.values.push_back({false, "", static_cast<double>(v)});
        controls.forms.back().elements.push_back(data);
        // The reference lets a test adjust further slots, but the next element() or form() call
        // may reallocate the list and leave it dangling.
        return forms.forms.back().elements.back();
    }

    static datapack::GameActionValue num(double v) { return {{v}, ""}; }
    static datapack::GameActionValue vec(double x, double y) { return {{x, y}, ""}; }
    static datapack::GameActionValue vec3(double x, double y, double z) { return {{x, y, z}, ""}; }
    static datapack::GameActionValue text(const std::string& s) { return {{}, s}; }
    static datapack::GameActionNode node(int type, std::vector<datapack::GameActionValue> values = {},
                                         std::vector<datapack::GameActionNode> children = {}) {
        return {static_cast<int16_t>(type), std::move(values), std::move(children)};
    }
    // The id of a new entry running the tree.
    int action(const datapack::GameActionNode& tree) {
        datapack::GameActionEntry entry;
        entry.hasAction = true;
        entry.action = tree;
        actions.entries.push_back(entry);
        // The id is the entry's index: the first tree gets 0, the second 1. Pass it to element()
        // as enter or out.
        return static_cast<int>(actions.entries.size()) - 1;
    }

    template <class File, class Write>
    static std::vector<uint8_t> bytes(const File& file, Write write) {
        std::vector<uint8_t> out;
        std::string error;
        // A refused write marks the test failed but does not stop it, so the caller still gets
        // whatever bytes were produced.
        EXPECT_TRUE(write(file, out, error)) << error;
        return out;
    }
    std::vector<uint8_t> formBytes() const { return bytes(forms, datapack::writeUiForm); }
    std::vector<uint8_t> controlBytes() const { return bytes(controls, datapack::writeUiControl); }
    std::vector<uint8_t> actionBytes() const { return bytes(actions, datapack::writeGameAction); }

    // Into the form manager and the action manager, creators registered.
    void load() const {
        // The byte vectors are named locals so that they outlive the streams reading from them.
        const std::vector<uint8_t> f = formBytes();
        const std::vector<uint8_t> c = controlBytes();
        const std::vector<uint8_t> a = actionBytes();
        qk::InputStream fs(f.data(), f.size());
        qk::InputStream cs(c.data(), c.size());
        qk::InputStream as(a.data(), a.size());
        EXPECT_TRUE(qk::UIManager::getInstance()->getLayoutData().readForms(fs));
        EXPECT_TRUE(qk::UIManager::getInstance()->getLayoutData().readControls(cs));
        EXPECT_TRUE(qk::VelaActionDataManager::getInstance()->read(as));
        qk::VelaActionCreater::getInstance()->init();
    }
};

// A running scene with fresh form and action managers.
class FormTest : public RunningSceneTest {
protected:
    void SetUp() override {
        resetManagers();
        // Managers are dropped before the scene starts and, in TearDown, only after it has ended,
        // so the base class never has them destroyed while its scene is up.
        RunningSceneTest::SetUp();
    }
    void TearDown() override {
        RunningSceneTest::TearDown();
        resetManagers();
    }
    static void resetManagers() {
        qk::UIManager::destroyInstance();
        qk::VelaActionDataManager::destroyInstance();
        qk::VelaActionCreater::destroyInstance();
    }
    static qk::UIManager* ui() { return qk::UIManager::getInstance(); }
    static void frames(int n) {
        // Each frame advances a fixed 1/60 second, so frames(30) covers half a second of game time
        // whatever the real speed.
        for (int i = 0; i < n; ++i) eng::Director::instance()->runFrame(1 / 60.f);
    }

    FormFixture fixture;
};

} // namespace testsupport
