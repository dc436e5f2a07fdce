#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "ProfileFixture.h"
#include "app/runData/RunDataManager.h"
#include "eng/Http.h"
#include "eng/Log.h"
#include "jni/JavaSide.h"
#include "jni/ScriptedJavaSide.h"
#include "profile/DcUtil.h"
#include "profile/VelaSDK.h"
#include "profile/ads/VideoManager.h"
#include "profile/net/Http.h"
#include "profile/net/SDKConfig.h"
#include "support/GameDataBuilder.h"
#include "support/LoopbackGuard.h"
#include "veskCore/component/editorData/EditorDataManager.h"

namespace profiletest {

// A profile with the services around it: a scripted Java side, the real HTTP
// client held to loopback, and no server address until a test sets one.
class ServicesTest : public ProfileTest {
protected:
    using B = testsupport::GameDataBuilder;

    void SetUp() override {
        ProfileTest::SetUp();
        jni::resetForTests();
        side = std::make_shared<jni::ScriptedJavaSide>();
        jni::setJavaSide(side);
        testsupport::installLoopbackGuard();
        resetServices();
    }

    void TearDown() override {
        eng::HttpClient::resetForTests();
        resetServices();
        EXPECT_EQ(jni::liveLocalRefsForTests(), 0) << "a Java local reference leaked";
        EXPECT_EQ(jni::liveStringCharsForTests(), 0) << "Java characters were not released";
        jni::resetForTests();
        ProfileTest::TearDown();
    }

    static void resetServices() {
        SDKConfig::resetForTests();
        VelaSDK::resetForTests();
        Http::resetForTests();
        VideoManager::destroyInstance();
        DcUtil::clearForTests();
        vesk::RunDataManager::destroyInstance();
        qk::EditorDataManager::destroyInstance();
    }

    // Gold-shop rows (pay id, goods, daily limit, ad removal) and the
    // pre-level video's boosters, as the configuration records read them.
    struct ShopRow {
        int payId;
        std::vector<B::Link> goods;
        bool dailyLimited = false;
        bool removesAds = false;
    };
    static void loadTables(const std::vector<ShopRow>& rows, const std::vector<int>& prevPropIds = {}) {
        B b;
        b.table(11, "tpiiiiiiti");
        int order = 0;
        for (const ShopRow& r : rows) {
            b.row(11,
                  {B::text("pack" + std::to_string(r.payId)), B::pair(11, 1), B::num(r.payId), B::num(++order),
                   B::num(0), B::num(r.dailyLimited), B::num(r.removesAds), B::num(0), B::text(""), B::num(order)},
                  r.goods);
        }
        b.table(5, "tipptptipiip");
        for (int id : prevPropIds) {
            b.row(5, {B::text("p" + std::to_string(id)), B::num(id), B::pair(2, 1), B::pair(2, 2), B::text(""),
                      B::pair(2, 3), B::text(""), B::num(0), B::pair(2, 4), B::num(0), B::num(0), B::pair(2, 11)});
        }
        ASSERT_TRUE(b.load());
        vesk::RunDataManager::getInstance()->initDatas();
    }

    // Frames until done() holds, waiting on real I/O between them; false past the bound.
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            eng::HttpClient::instance()->waitIdleForTests(0.05);
            eng::Director::instance()->runFrame(1 / 60.f);
        }
        return true;
    }

    // Every reply sent so far delivered, and one more frame for work they posted.
    void settleHttp() {
        for (int i = 0; i < 100 && eng::HttpClient::instance()->pendingCount() > 0; ++i) {
            ASSERT_TRUE(eng::HttpClient::instance()->waitIdleForTests(20));
            eng::Director::instance()->runFrame(1 / 60.f);
        }
        eng::Director::instance()->runFrame(1 / 60.f);
    }

    void frame() { eng::Director::instance()->runFrame(1 / 60.f); }

    std::shared_ptr<jni::ScriptedJavaSide> side;
};

} // namespace profiletest
