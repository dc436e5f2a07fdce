/*
 * Gives each test its own engine by resetting it on both sides, and puts a view and a scene in
 * place so that nodes added to `scene` belong to a running tree.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/Node.h"
#include "eng/RenderView.h"
#include "eng/Scene.h"

namespace testsupport {

// A fresh engine with a render view and a running scene, one frame in.
class RunningSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        _view = eng::RenderView::create("test");
        eng::Director::instance()->setRenderView(_view.get());
        scene = eng::Scene::create();
        eng::Director::instance()->runFirstScene(scene);
        eng::Director::instance()->runFrame(1 / 60.f);
        // A fatal failure here makes GoogleTest skip the test body, so tests can rely on `scene`
        // being the running one.
        ASSERT_EQ(eng::Director::instance()->getRunningScene(), scene);
    }
    void TearDown() override {
        // The view is let go before the engine it was handed to is reset.
        _view.reset();
        eng::resetForTests();
    }

    eng::RenderView* view() const { return _view.get(); }
    eng::EventDispatcher* dispatcher() const { return eng::Director::instance()->getEventDispatcher(); }

    eng::Node* addNode(eng::Node* parent, const std::string& name, int z = 0) {
        eng::Node* node = eng::Node::create();
        node->setName(name);
        parent->addChild(node, z);
        return node;
    }

    eng::Scene* scene = nullptr;

private:
    // Holds this fixture's own reference; the director is given the plain pointer.
    eng::RefPtr<eng::RenderView> _view;
};

} // namespace testsupport
