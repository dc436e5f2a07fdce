/*
 * Checks how shader programs are made from files, strings and built-in sources, how the cache
 * holds them by key, and how a program state stores uniform values and a texture. Shader text is
 * treated as plain data here: sources as short as "v" and "f" are accepted, and results are read
 * back through getters. Files come from an in-memory source installed by the fixture, so a test
 * can add a missing, empty or oversized case without touching the disk. Programs are shared
 * between states, while uniforms and apply counts belong to one state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/Log.h"
#include "eng/Program.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"
#include "support/PngBytes.h"

namespace {

using eng::Program;
using eng::ProgramCache;
using eng::ProgramState;
using eng::UniformValue;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        memory = testsupport::useMemoryAssets();
        // Stored under /assets/ but requested as "shaders/blur.vsh": relative names are resolved
        // against that root.
        memory->addFile("/assets/shaders/blur.vsh", "attribute vec4 a_position;\nvoid main() {}\n");
        memory->addFile("/assets/shaders/blur.fsh", "uniform float u_radius;\nvoid main() {}\n");
        memory->addFile("/assets/shaders/empty.fsh", "");
    }
    void TearDown() override { eng::resetForTests(); }

    std::shared_ptr<eng::MemoryFileSource> memory;
};

TEST_F(ProgramTest, FilesMustExistAndHoldText) {
    Program* p = Program::createWithFiles("shaders/blur.vsh", "shaders/blur.fsh");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getVertexSource(), "attribute vec4 a_position;\nvoid main() {}\n");
    EXPECT_EQ(p->getFragmentSource(), "uniform float u_radius;\nvoid main() {}\n");

    // One byte over the limit, the smallest size that has to be refused.
    memory->addFile("/assets/shaders/huge.fsh", std::string(Program::kMaxSourceBytes + 1, ' '));
    // Each pair has one bad half and one good one, so a failure can be traced to a single cause:
    // missing, empty, too large, or a path that climbs out of the asset root.
    struct Case {
        const char* vsh;
        const char* fsh;
    } failing[] = {
        {"shaders/missing.vsh", "shaders/blur.fsh"},
        {"shaders/blur.vsh", "shaders/missing.fsh"},
        {"shaders/blur.vsh", "shaders/empty.fsh"},
        {"shaders/blur.vsh", "shaders/huge.fsh"},
        {"../shaders/blur.vsh", "shaders/blur.fsh"},
    };
    eng::test::LogCapture log;
    for (const Case& c : failing) {
        SCOPED_TRACE(std::string(c.vsh) + " + " + c.fsh);
        EXPECT_EQ(Program::createWithFiles(c.vsh, c.fsh), nullptr);
    }
    // One line for each of the five pairs. The empty-source calls below come after this count and
    // are not part of it.
    EXPECT_EQ(log.count("shader not loaded"), 5u);
    EXPECT_EQ(Program::createWithSource("", "x"), nullptr);
    EXPECT_EQ(Program::createWithSource("x", ""), nullptr);
}

TEST_F(ProgramTest, BuiltinSourceCombinesWithTheGamesFragment) {
    Program* builtin = Program::builtin(Program::Builtin::PositionTextureColorNoMvp);
    ASSERT_NE(builtin, nullptr);
    // Asking twice gives the same object, so a built-in program is shared and not rebuilt per
    // caller.
    EXPECT_EQ(builtin, Program::builtin(Program::Builtin::PositionTextureColorNoMvp));
    EXPECT_EQ(builtin->getVertexSource(), Program::builtinVertexSource(Program::Builtin::PositionTextureColorNoMvp));
    // The two vertex sources are told apart by whether their text names u_MVPMatrix; npos means
    // the name is absent.
    const std::string noMvp = Program::builtinVertexSource(Program::Builtin::PositionTextureColorNoMvp);
    const std::string withMvp = Program::builtinVertexSource(Program::Builtin::PositionTextureColor);
    EXPECT_EQ(noMvp.find("u_MVPMatrix"), std::string::npos);
    EXPECT_NE(withMvp.find("u_MVPMatrix"), std::string::npos);

    Program* blur = Program::createWithSource(
        Program::builtinVertexSource(Program::Builtin::PositionTextureColorNoMvp), "uniform float u_radius;");
    ASSERT_NE(blur, nullptr);
    // The vertex text is the same, yet the ids differ: identity belongs to the program object, not
    // to its source.
    EXPECT_NE(blur->getId(), builtin->getId());
}

TEST_F(ProgramTest, CacheReplacesByKeyAndHoldsItsEntries) {
    ProgramCache* cache = ProgramCache::instance();
    // The test holds its own references, so the programs stay alive and their counts can still be
    // read after the cache lets go of them.
    eng::RefPtr<Program> first = Program::createWithSource("v1", "f1");
    eng::RefPtr<Program> second = Program::createWithSource("v2", "f2");
    // Counts are compared with this starting value and not with a literal, since other holders may
    // exist at this point. Adding to the cache must raise it by one; replacing, removing or
    // clearing must bring it back.
    const unsigned base = first->referenceCount();
    cache->add(first.get(), "blur");
    EXPECT_EQ(first->referenceCount(), base + 1);
    EXPECT_EQ(cache->get("blur"), first.get());
    cache->add(second.get(), "blur");
    EXPECT_EQ(cache->get("blur"), second.get());
    EXPECT_EQ(first->referenceCount(), base) << "the replaced entry is released";
    // A null program and an empty key are both ignored. In particular, adding null does not erase
    // the entry already stored under "blur".
    cache->add(nullptr, "blur");
    cache->add(first.get(), "");
    EXPECT_EQ(cache->get("blur"), second.get());
    cache->remove("blur");
    EXPECT_EQ(cache->get("blur"), nullptr);
    cache->add(first.get(), "a");
    cache->clear();
    EXPECT_EQ(cache->size(), 0u);
    EXPECT_EQ(first->referenceCount(), base);

    cache->add(first.get(), "kept");
    // The reset must empty the cache as well, or a program from one test would be found by the
    // next.
    eng::resetForTests();
    EXPECT_EQ(ProgramCache::instance()->get("kept"), nullptr);
}

TEST_F(ProgramTest, UniformsKeepTheLastValueOfEachKind) {
    memory->addFile("/assets/noise.png", testsupport::solidPngBytes(2, 2));
    eng::Texture2D* noise = eng::Director::instance()->getTextureCache()->addImage("noise.png");
    ASSERT_NE(noise, nullptr);
    ProgramState* s = ProgramState::create(Program::createWithSource("v", "f"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ProgramState::create(nullptr), nullptr);

    s->setUniform("u_radius", 1.0f);
    // 2.5 has an exact float form, so the exact comparison in the table below holds after the
    // narrowing from double.
    s->setUniform("u_radius", 2.5); // the last one counts, and doubles land as floats
    s->setUniform("u_steps", 4);
    s->setUniform("u_dir", eng::Vec2(1, 0));
    s->setUniform("u_tint", eng::Vec4(1, 0.5f, 0.25f, 1));
    s->setUniform("u_weights", std::vector<float>{0.1f, 0.2f, 0.7f});
    s->setUniform("u_points", std::vector<eng::Vec2>{{1, 2}, {3, 4}});
    s->setUniform("u_matrix", eng::Mat4::translation(5, 6));
    s->setTexture("u_noise", 1, noise);
    // An empty name is dropped, which is why the count at the end is 8: six rows in the table, the
    // matrix and the texture.
    s->setUniform("", 3.0f);

    // Values are kept flattened by base type: the points {1, 2}, {3, 4} become the floats 1, 2, 3,
    // 4, and an integer lands in ints with floats left empty. Comparing both vectors also shows
    // that nothing is left in the other one.
    struct Case {
        const char* name;
        UniformValue::Type type;
        std::vector<float> floats;
        std::vector<int> ints;
    } cases[] = {
        {"u_radius", UniformValue::Type::Float, {2.5f}, {}},
        {"u_steps", UniformValue::Type::Int, {}, {4}},
        {"u_dir", UniformValue::Type::Vec2, {1, 0}, {}},
        {"u_tint", UniformValue::Type::Vec4, {1, 0.5f, 0.25f, 1}, {}},
        {"u_weights", UniformValue::Type::FloatArray, {0.1f, 0.2f, 0.7f}, {}},
        {"u_points", UniformValue::Type::Vec2Array, {1, 2, 3, 4}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UniformValue* u = s->getUniformForTests(c.name);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->type, c.type);
        EXPECT_EQ(u->floats, c.floats);
        EXPECT_EQ(u->ints, c.ints);
    }
    const UniformValue* m = s->getUniformForTests("u_matrix");
    ASSERT_NE(m, nullptr);
    // The matrix is stored column by column, so the translation (5, 6) sits in elements 12 and 13.
    EXPECT_EQ(m->floats[12], 5.0f);
    EXPECT_EQ(m->floats[13], 6.0f);
    const UniformValue* t = s->getUniformForTests("u_noise");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->texture.get(), noise);
    EXPECT_EQ(t->unit, 1);
    // A name that was never set gives null, which keeps it distinct from a uniform set to zero.
    EXPECT_EQ(s->getUniformForTests("u_unset"), nullptr);
    EXPECT_EQ(s->getUniformCount(), 8u);

    // The state holds the texture: it outlives the cache entry.
    eng::Director::instance()->getTextureCache()->removeAllTextures();
    EXPECT_EQ(t->texture->getPixelsWide(), 2);
}

TEST_F(ProgramTest, CloneCopiesUniformsButNotIdentity) {
    ProgramState* s = ProgramState::create(Program::createWithSource("v", "f"));
    ASSERT_NE(s, nullptr);
    s->setUniform("u_radius", 3.0f);
    // Applied twice so that the original's count is 2 and a clone that copied it would not show
    // the expected 0.
    s->apply();
    s->apply();
    ProgramState* copy = s->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getId(), s->getId());
    EXPECT_EQ(copy->getProgram(), s->getProgram());
    EXPECT_EQ(copy->getApplyCountForTests(), 0);
    ASSERT_NE(copy->getUniformForTests("u_radius"), nullptr);
    EXPECT_EQ(copy->getUniformForTests("u_radius")->asFloat(), 3.0f);

    // Later changes stay on their own side.
    copy->setUniform("u_radius", 9.0f);
    // Changing a shared name and adding a new one cover both ways a shared uniform table would
    // show up in the original.
    copy->setUniform("u_extra", 1);
    EXPECT_EQ(s->getUniformForTests("u_radius")->asFloat(), 3.0f);
    EXPECT_EQ(s->getUniformForTests("u_extra"), nullptr);
    EXPECT_EQ(s->getApplyCountForTests(), 2);
}

} // namespace
