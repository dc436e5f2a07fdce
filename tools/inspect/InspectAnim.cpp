// inspect anim CLASS ACTION SECONDS: one animation player, frame by frame.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Inspect.h"
#include "eng/AudioEngine.h"
#include "eng/Director.h"
#include "eng/RenderView.h"
#include "eng/Scene.h"
#include "skel/Animation.h"
#include "skel/Event.h"
#include "skel/EventData.h"
#include "skel/Skeleton.h"
#include "skel/SkeletonData.h"
#include "skel/Slot.h"
#include "skel/SlotData.h"
#include "skel/TrackEntry.h"
#include "veskCore/component/GlobleConfig.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/animation/AnimationData.h"
#include "veskCore/component/animation/ClipAniPlayer.h"
#include "veskCore/component/animation/SkeletonAnimation.h"
#include "veskCore/component/animation/SpineAniPlayer.h"
#include "veskCore/component/animation/SpriteEx.h"
#include "veskCore/component/editorData/EditorDataManager.h"
#include "veskCore/component/editorData/SceneCommonDataManager.h"

namespace inspect {

namespace {

// Tighter than parseSeconds, which lets through up to 3600; 600 seconds are already 36000 printed
// frames.
constexpr double kMaxSeconds = 600;

// The pattern may use fewer than three numbers; the spare arguments are ignored by snprintf. The
// result is cut at 127 characters.
std::string format(const char* pattern, double a, double b = 0, double c = 0) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// The sounds started and stopped since the journal was last read.
std::vector<std::string> newSounds(std::size_t& seen) {
    std::vector<std::string> lines;
    const auto& journal = eng::test::audioJournal();
    // seen belongs to the caller and ends at the journal's size, so an entry is reported once and
    // the next call starts after it.
    for (; seen < journal.size(); ++seen) {
        const auto& entry = journal[seen];
        if (entry.operation == "play2d") lines.push_back("sound play " + entry.path);
        if (entry.operation == "stop") lines.push_back("sound stop " + std::to_string(entry.id));
    }
    return lines;
}

// Counts only the visible layer sprites, so the number can be below the layer count in the heading
// line.
void printClipFrame(const qk::ClipAniPlayer& clip, std::ostream& out) {
    out << " sequence " << clip.getSequenceID();
    int shown = 0;
    for (const auto* sprite : clip.getLayerSprites()) shown += sprite->isVisible() ? 1 : 0;
    out << " layers " << shown;
}

// Tenths that round to zero print without a sign.
double tidy(double v) { return v > -0.05 && v < 0.05 ? 0.0 : v; }

// A slot node per slot shows where each would sit; a line when one moves.
class SlotWatch {
public:
    explicit SlotWatch(qk::SkeletonAnimation* skeleton) : _skeleton(skeleton) {
        // Asks for a node for each slot up front, because print() only looks nodes up and passes
        // over a slot that has none.
        for (skel::Slot* slot : skeleton->getSkeleton()->getSlots()) skeleton->getSlotNode(slot);
    }
    void print(std::ostream& out) {
        for (skel::Slot* slot : _skeleton->getSkeleton()->getSlots()) {
            const eng::Node* node = _skeleton->findSlotNode(slot);
            if (!node) continue;
            // Lines are compared as printed, so a move too small to change the rounded figures
            // gives no output. tidy keeps a value such as -0.04 from switching between "-0.0" and
            // "0.0" and looking like a move.
            const std::string line = format("(%.1f, %.1f) rotation %.1f", tidy(node->getPosition().x),
                                            tidy(node->getPosition().y), tidy(node->getRotation())) +
                                     " opacity " + std::to_string(node->getOpacity());
            // A slot seen for the first time gets an empty string here, which no line equals, so
            // the first call prints each slot that has a node.
            std::string& last = _last[slot->getData().getName()];
            if (line == last) continue;
            last = line;
            out << "  slot " << slot->getData().getName() << " " << line << "\n";
        }
    }

private:
    qk::SkeletonAnimation* _skeleton;
    std::map<std::string, std::string> _last;
};

// Sets up a session with the scene and sound tables, creates the player, then steps it frame by
// frame and prints what changed. Bad arguments and an unknown animation give 2, a picture that
// cannot be written gives 1.
int run(Context& c) {
    if (c.args.size() != 3 && c.args.size() != 5) {
        c.err << "usage: inspect anim CLASS ACTION SECONDS [--state N]\n";
        return 2;
    }
    // state keeps this value unless --state is given, since parseInt writes its result only on
    // success.
    int action = 0, state = qk::AniPlayStateOnce;
    double seconds = 0;
    if (!parseInt(c.args[1], action) || !parseSeconds(c.args[2], seconds) || seconds <= 0 ||
        seconds > kMaxSeconds || (c.args.size() == 5 && (c.args[3] != "--state" || !parseInt(c.args[4], state)))) {
        c.err << "inspect anim: ACTION is a whole number, SECONDS above 0 and at most 600\n";
        return 2;
    }
    Session session;
    std::string error;
    if (!session.start(c.sessionOptions(), error)) {
        c.err << "inspect anim: " << error << "\n";
        return 2;
    }
    qk::SceneCommonDataManager* scenes = qk::SceneCommonDataManager::getInstance();
    // Loaded before the player is made, because the class lookups below read from this manager.
    scenes->initWithFile("Scene/scene.config");
    qk::SoundManager::getInstance()->initWithFile("Scene/music.bin");
    qk::GlobleConfig::getInstance()->setStartUp(true);

    // CLASS is a class id or an animation file name.
    int classId = -1;
    // A whole number is looked up as a class id. Other text is taken as the file name and leaves
    // classId at -1, which makes the next line look the id up the other way round.
    const std::string fileName =
        parseInt(c.args[0], classId) ? scenes->getAniFileNameByClassID(classId) : c.args[0];
    if (classId < 0) classId = scenes->getClassIDByAniFileName(fileName);
    qk::AniPlayer* player = qk::AniPlayer::create(fileName, action, 0, true, state, qk::AniPlayTypeForward);
    if (!player) {
        c.err << "inspect anim: no animation " << c.args[0] << " (no ANIMATION/" << fileName
              << ".actor, and no ANIMATION/" << fileName << ".sp with its skeleton)\n";
        return 2;
    }
    const eng::Size visible = eng::Director::instance()->getVisibleSize();
    player->setPosition(eng::Vec2(visible.width / 2, visible.height / 2));
    session.scene()->addChild(player);

    int overs = 0;
    // Both callbacks write to locals by reference, and the frame loop below compares or clears
    // those locals around each frame.
    player->setPlayOverFunction([&](void*) { ++overs; });
    std::vector<std::string> events;
    player->setEventNameListener([&](const std::string& name) { events.push_back(name); });

    // The casts find out which kind of player was made. A null result switches off that kind's
    // part of the output, here and in the loop.
    auto* clip = dynamic_cast<qk::ClipAniPlayer*>(player->getPlayer());
    auto* spine = dynamic_cast<qk::SpineAniPlayer*>(player->getPlayer());
    qk::SkeletonAnimation* skeleton = spine ? spine->getSkeletonAnimation() : nullptr;
    c.out << "anim " << fileName << " (class " << classId << ") action " << action << " state " << state << ": ";
    if (clip) {
        c.out << "frame clip, " << clip->getSequenceCount() << " frames, " << clip->getData()->getMaxLayers()
              << " layers\n";
    } else if (skeleton) {
        c.out << "skeleton \"" << spine->getActionName() << "\", "
              << format("%.3f s", skeleton->findAnimation(spine->getActionName())->getDuration()) << "\n";
    } else {
        // Also reached when neither cast succeeds; the frames are then still run and printed,
        // without clip or skeleton details.
        c.out << "skeleton player without a skeleton (action outside the list)\n";
    }
    std::unique_ptr<SlotWatch> slots(skeleton ? new SlotWatch(skeleton) : nullptr);

    // Starting at the current size leaves out sounds from before the first frame, such as those
    // made while the player was created.
    std::size_t sounds = eng::test::audioJournal().size();
    // The half rounds to the nearest frame, because 1/60 has no exact float value: 0.5 seconds
    // come out close to 30 and must not be cut to 29. Anything under half a frame, such as 0.001
    // seconds, gives no frames at all.
    const int frames = static_cast<int>(seconds / Session::kFrameSeconds + 0.5);
    for (int f = 1; f <= frames; ++f) {
        const int oversBefore = overs;
        // Cleared before the frame runs, so the names printed below belong to this frame alone.
        events.clear();
        session.runFrame();
        c.out << "frame " << f << ":";
        if (clip) printClipFrame(*clip, c.out);
        if (skeleton) {
            // Track 0 may have no current entry; the skeleton's time is printed all the same.
            const skel::TrackEntry* entry = skeleton->getCurrent(0);
            c.out << format(" time %.3f", skeleton->getTime());
            if (entry) c.out << " " << entry->getAnimation()->getName() << format(" at %.3f", entry->getAnimationTime());
        }
        // Compared with the count from before the frame, so the mark appears once in a frame even
        // if the callback fired more than once.
        if (overs > oversBefore) c.out << " play-over";
        c.out << "\n";
        if (slots) slots->print(c.out);
        for (const std::string& name : events) c.out << "  event " << name << "\n";
        for (const std::string& line : newSounds(sounds)) c.out << "  " << line << "\n";
    }
    // The picture shows the last frame that was run, and its failure message has already been
    // printed by writePng.
    if (!c.pngPath.empty() && !session.writePng(c.pngPath, c.err)) return 1;
    return 0;
}

const bool registered = registerCommand(
    {"anim", "CLASS ACTION SECONDS [--state N]  one animation (class id or file name) played once (or in play state N), per frame: its frame or time, slot nodes, events and sounds",
     run});

} // namespace

} // namespace inspect
