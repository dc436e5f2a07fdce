// inspect fx: a particle group of "ParticleEx/particle.bin", or one of the
// background transitions, run frame by frame.
#include <cstdio>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Inspect.h"
#include "eng/Director.h"
#include "eng/Image.h"
#include "eng/Program.h"
#include "eng/Random.h"
#include "eng/RenderView.h"
#include "eng/Scene.h"
#include "eng/TextureCache.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/particle/ParticleGroup.h"
#include "veskCore/component/particle/ParticleSystemExtend.h"
#include "veskCore/component/shader/ChangeBackgroundEffect.h"
#include "veskCore/component/shader/SpriteWithShader.h"

namespace {

// Plays an effect at 60 frames to the second and prints one line or block per frame, so that two
// runs can be compared as text. The run function chooses between two modes by the shape of the
// arguments. For a particle group, runGroup follows the group through a weak reference and lists
// its emitters; for a background change, runTransition lists the uniforms that differ from the
// frame before. Both leave their loop early once the effect has ended.
constexpr uint64_t kSeed = 1;

// Prints up to six significant digits. Negative zero compares equal to zero and is replaced, as
// the stream would otherwise print "-0" and make equal runs look different.
std::string number(double v) {
    std::ostringstream s;
    s << std::setprecision(6) << (v == 0 ? 0.0 : v);
    return s.str();
}

std::string emitterLine(const std::string& name, const qk::ParticleSystemExtend& e) {
    std::ostringstream s;
    s << "  " << name << ": particles " << e.getParticleCount() << "/" << e.getTotalParticles() << " elapsed "
      << number(e.getElapsed()) << " repetitions " << e.getRepetitions() << (e.isActive() ? " active" : " inactive")
      << (e.isPaused() ? " paused" : "") << (e.isFinished() ? " finished" : "");
    int children = 0, running = 0;
    // Child emitters are summed up rather than listed: with four of them and particles alive in
    // one, the line ends in "children 1/4 emitting". An emitter without children prints nothing
    // here.
    for (const auto& [child, list] : e.getChildEmitters())
        for (const auto& c : list) {
            ++children;
            running += c->getParticleCount() > 0 ? 1 : 0;
        }
    if (children) s << " children " << running << "/" << children << " emitting";
    return s.str();
}

// Each emitter is named by its layer and its own name, joined by a slash, as the same emitter name
// could occur in two layers.
void printGroup(std::ostream& out, qk::ParticleGroup* group) {
    for (const auto& [layerName, layer] : group->getLayers())
        for (const auto& [name, emitter] : layer->getEmitters()) out << emitterLine(layerName + "/" + name, *emitter) << "\n";
}

int runGroup(inspect::Context& c, const std::string& name, double seconds) {
    inspect::Session session;
    std::string error;
    if (!session.start(c.sessionOptions(), error)) {
        c.err << "inspect fx: " << error << "\n";
        return 2;
    }
    // Seeded before the group is created, so that random values drawn during creation repeat as
    // well.
    eng::random()->seedAllForTests(kSeed);
    qk::ExtendParticleDataManager* data = qk::ExtendParticleDataManager::getInstance();
    data->initWithFile("ParticleEx/particle.bin");
    // The group made below is used without a null check, so an unknown name has to be turned away
    // first.
    if (!data->isParticleGroupExist(name)) {
        c.err << "inspect fx: no particle group " << name << " in ParticleEx/particle.bin\n";
        return 2;
    }
    const eng::Vec2 centre(360, 640);
    qk::ParticleGroup* group = data->createParticleGroupByName(name, centre);
    // The group may leave the scene and be freed during a frame. The weak reference then gives
    // null, where the raw pointer would dangle.
    eng::WeakRef<qk::ParticleGroup> weak(group);
    bool finishedNow = false;
    group->setFinishCallback([&](qk::ParticleGroup*) { finishedNow = true; });
    session.scene()->addChild(group);
    c.out << "group " << name << " at (360, 640), random seed " << kSeed << ", " << group->getLayers().size()
          << " layer(s)\n";
    // Adding a half rounds to the nearest frame: 0.33 seconds is 19.8 frames, which becomes 20.3
    // and is cut to 20.
    const int frames = int(seconds * 60 + 0.5);
    for (int f = 1; f <= frames; ++f) {
        session.runFrame();
        // Fetched anew after each frame, because the frame just run may have freed the group.
        qk::ParticleGroup* g = weak.get();
        const bool onScene = g && g->getParent();
        c.out << "frame " << f << " t " << number(f / 60.0);
        if (finishedNow) c.out << " finished";
        // Cleared after printing, so the word appears only on the frame in which the callback
        // came.
        finishedNow = false;
        int spawned = 0;
        // Counts particle groups that sit directly on the scene beside the one under test. Once
        // that one is freed, g is null and every group found counts.
        for (eng::Node* child : session.scene()->getChildren())
            spawned += child != g && dynamic_cast<qk::ParticleGroup*>(child) ? 1 : 0;
        if (!onScene) {
            c.out << " removed";
        } else {
            c.out << " running layers " << g->getRunningCount() << "/" << g->getTotalCount();
        }
        if (spawned) c.out << ", " << spawned << " spawned group(s) on the scene";
        c.out << "\n";
        // Leaves before printGroup, which needs a group that still exists.
        if (!onScene) break;
        printGroup(c.out, g);
    }
    if (!c.pngPath.empty() && !session.writePng(c.pngPath, c.err)) return 1;
    qk::ExtendParticleDataManager::destroyInstance();
    return 0;
}

// Makes a 16 by 16 picture of four bytes per pixel, 1024 bytes in all, each with the same value.
// The key is what uniformText later prints, so it tells the two textures apart in the output.
// Returns null if the image cannot be made.
eng::Texture2D* plainTexture(const std::string& key, uint8_t grey) {
    std::vector<uint8_t> pixels(16 * 16 * 4, grey);
    eng::Image image;
    if (!image.initWithRawData(pixels.data(), pixels.size(), 16, 16, 8, false)) return nullptr;
    return eng::Director::instance()->getTextureCache()->addImage(&image, key);
}

std::string uniformText(const eng::UniformValue& u) {
    // A texture is shown by its key and unit, since its contents say little in a text line; other
    // uniforms are shown by their numbers.
    if (u.type == eng::UniformValue::Type::Texture)
        return "texture " + (u.texture ? u.texture->getKey() : std::string("none")) + " unit " + std::to_string(u.unit);
    std::string text;
    for (std::size_t i = 0; i < u.floats.size(); ++i) text += (i ? " " : "") + number(u.floats[i]);
    for (std::size_t i = 0; i < u.ints.size(); ++i) text += (i ? " " : "") + std::to_string(u.ints[i]);
    return text;
}

int runTransition(inspect::Context& c, int type, double seconds) {
    inspect::Session session;
    std::string error;
    if (!session.start(c.sessionOptions(), error)) {
        c.err << "inspect fx: " << error << "\n";
        return 2;
    }
    qk::ChangeBackgroundEffect* effect =
        qk::ChangeBackgroundEffect::create(plainTexture("inspect:source", 255), plainTexture("inspect:target", 0), type);
    // The type is not range checked by the caller, so a wrong number also ends up here as a null
    // effect.
    if (!effect) {
        c.err << "inspect fx: transition " << type << " cannot be made (a type from 0 to 5, and its shader files)\n";
        return 2;
    }
    effect->setPosition(eng::Vec2(360, 640));
    session.scene()->addChild(effect);
    bool stopped = false;
    effect->setPlayOverCallBack([&] { stopped = true; });
    eng::ProgramState* state = effect->getShaderSprite()->getProgramState();
    const eng::Size visible = eng::Director::instance()->getVisibleSize();
    c.out << "transition " << type << " (" << qk::ChangeBackgroundEffect::programOf(effect->getType()) << ") at "
          << visible.width << "x" << visible.height << "\n";
    // The list covers the uniforms of several programs; a name that the current program lacks is
    // skipped in the lambda below.
    const char* const names[] = {"sourceTex", "targetTex", "noiseTex", "clockTex", "s_TextureMap", "s_targetTexture",
                                 "mat",       "edge",      "theta",    "u_TexSize", "u_Boundary",   "u_TouchXY",
                                 "time",      "u_Time"};
    std::map<std::string, std::string> last;
    // The uniforms that are new or changed since the last call.
    auto changes = [&] {
        std::string text;
        for (const char* n : names) {
            const eng::UniformValue* u = state->getUniformForTests(n);
            if (!u) continue;
            const std::string now = uniformText(*u);
            // A name not seen before compares against an empty string, so the first call lists
            // every uniform that has a value. Storing the new text afterwards means each change is
            // printed once.
            if (last[n] != now) text += std::string(" ") + n + " " + now;
            last[n] = now;
        }
        return text;
    };
    // Called before play, so this line holds the starting values and the frame lines show only
    // what has moved since.
    c.out << "created:" << changes() << "\n";
    effect->play();
    c.out << "play: start " << number(effect->getShaderSprite()->getStartOffset()) << " speed "
          << number(effect->getShaderSprite()->getSpeed()) << "\n";
    const int frames = int(seconds * 60 + 0.5);
    for (int f = 1; f <= frames; ++f) {
        session.runFrame();
        c.out << "frame " << f << " t " << number(f / 60.0) << changes() << (stopped ? " stopped" : "") << "\n";
        // The check comes after the output, so the frame on which the effect stops still gets its
        // line.
        if (stopped) break;
    }
    if (!c.pngPath.empty() && !session.writePng(c.pngPath, c.err)) return 1;
    return 0;
}

int run(inspect::Context& c) {
    double seconds = 0;
    int type = 0;
    // The conditions run from left to right, so the values are parsed only after the count and the
    // option name fit.
    if (c.args.size() == 3 && c.args[0] == "--transition" && inspect::parseInt(c.args[1], type) &&
        inspect::parseSeconds(c.args[2], seconds))
        return runTransition(c, type, seconds);
    // A name starting with two dashes is not taken for a group. Thus "--transition 3", which lacks
    // its seconds, gets the usage text instead of a search for a group called "--transition".
    if (c.args.size() == 2 && c.args[0].rfind("--", 0) != 0 && inspect::parseSeconds(c.args[1], seconds))
        return runGroup(c, c.args[0], seconds);
    c.err << "usage: inspect fx GROUP SECONDS | inspect fx --transition TYPE SECONDS\n";
    return 2;
}

// As with the other commands, initialising the constant performs the registration.
const bool registered = inspect::registerCommand(
    {"fx", "GROUP SECONDS | --transition TYPE SECONDS: a particle group's emitters, or a background transition's "
           "uniforms, per frame",
     run});

} // namespace
