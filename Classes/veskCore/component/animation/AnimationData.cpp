/*
 * Reads a binary clip file into tables that refer to one another by index, and answers queries on
 * them by action and frame. createWithFileName() loads the bytes, parse() fills the tables in the
 * file's order, and checkIndices() then repairs the references, once the tables they point to are
 * complete. The queries turn an action and its local frame into one global index, which is also
 * the first half of the key in the maps of key-frame data. They rely on the repaired indices, so
 * the tables must not be changed afterwards without checking again.
 */
#include "veskCore/component/animation/AnimationData.h"

#include <algorithm>
#include <new>

#include "eng/FileUtils.h"
#include "veskCore/component/GlobleConfig.h"
#include "veskCore/component/InputStream.h"

namespace qk {

namespace {

// A count read from the file, refused when negative or when fewer than
// count records of recordBytes could follow.
bool readCount(InputStream& stream, int value, std::size_t recordBytes, int& out) {
    // The caller reads the count while passing it in, so valid() here also catches a stream that
    // ended on that very read. Checking the size before any resize keeps a bad count from
    // reserving a huge table: 30000 records of 9 bytes need 270000 bytes to follow.
    if (!stream.valid() || !stream.canHold(value, recordBytes)) return false;
    out = value;
    return true;
}

// x, y, width, height.
eng::Rect readRect(InputStream& stream) {
    // Each value gets its own statement because the order in which function arguments are
    // evaluated is not fixed; reading inside the constructor call could swap the fields.
    const float x = stream.ReadJInt16();
    const float y = stream.ReadJInt16();
    const float w = stream.ReadJInt16();
    const float h = stream.ReadJInt16();
    return eng::Rect(x, y, w, h);
}

// Null for -1 and for anything past the end, so stored indices can be passed in without a check.
template <class T>
const T* at(const std::vector<T>& table, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < table.size() ? &table[static_cast<std::size_t>(index)]
                                                                        : nullptr;
}

// The size is compared after the sign test, as a negative index cast to size_t would become a huge
// number.
int checked(int index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size ? index : -1;
}

const eng::Rect kNoZone(-1, -1, -1, -1);

} // namespace

eng::Rect AnimationData::readBox(InputStream& stream) {
    const float x1 = stream.ReadJInt16();
    const float y1 = stream.ReadJInt16();
    const float x2 = stream.ReadJInt16();
    const float y2 = stream.ReadJInt16();
    return eng::Rect(x1, y1, x2 - x1, y2 - y1);
}

std::shared_ptr<AnimationData> AnimationData::createWithFileName(const std::string& path) {
    eng::FileUtils* files = eng::FileUtils::instance();
    if (!files->exists(path)) return nullptr;
    const eng::Data bytes = files->readBytes(path);
    if (bytes.empty()) return nullptr;
    // The bytes stay in scope until parsing is done; the tables keep their own copies of what they
    // need.
    InputStream stream(bytes.data(), bytes.size());
    std::shared_ptr<AnimationData> data(new (std::nothrow) AnimationData());
    if (!data || !data->initWithStream(stream)) return nullptr;
    return data;
}

// Starting from an empty object matters when it is used again: the box lists are appended to and
// the layer maximum only grows.
bool AnimationData::initWithStream(InputStream& stream) {
    *this = AnimationData();
    // A failed parse leaves half-filled tables with unchecked indices, so they are thrown away.
    if (parse(stream)) return true;
    *this = AnimationData();
    return false;
}

// The format has no markers, so the position in the stream is all that tells fields apart. Reads
// whose result is dropped still step over a field and cannot be left out.
bool AnimationData::parse(InputStream& stream) {
    const GlobleConfig* config = GlobleConfig::getInstance();
    stream.ReadInt8();
    // One byte limits this count to 255, so it is used without readCount().
    const int imageCount = stream.ReadUInt8();
    _images.resize(static_cast<std::size_t>(imageCount));
    for (Image& image : _images) {
        image.name = stream.ReadStringUTF8();
        image.path = config->getAnimationImagePath(image.name);
        int suits = 0;
        // The 2 is a lower bound, since suit names vary in length. The count is a signed byte, so
        // a stored value above 127 comes out negative and is refused.
        if (!readCount(stream, stream.ReadInt8(), 2, suits)) return false;
        for (int k = 0; k < suits; ++k) image.suits.push_back(config->getAnimationImagePath(stream.ReadStringUTF8() + ".png"));
    }

    int modules = 0;
    // 9 bytes a record: one for the image index and four 16-bit rectangle values.
    if (!readCount(stream, stream.ReadJUInt16(), 9, modules)) return false;
    _modules.resize(static_cast<std::size_t>(modules));
    for (Module& module : _modules) {
        module.image = stream.ReadInt8();
        module.rect = readRect(stream);
    }

    // Two tables that are stepped over, the first with 2 further bytes behind it: 10 records there
    // skip 32 bytes.
    int skipped = 0;
    if (!readCount(stream, stream.ReadJInt16(), 3, skipped)) return false;
    stream.Skip(static_cast<long>(skipped) * 3 + 2);
    if (!readCount(stream, stream.ReadJInt16(), 4, skipped)) return false;
    stream.Skip(static_cast<long>(skipped) * 4);

    int frames = 0;
    // 5 bytes a frame, but stored by column: the box pairs of all frames, then all layer counts,
    // then all first placements. The three loops therefore cannot be merged.
    if (!readCount(stream, stream.ReadJInt16(), 5, frames)) return false;
    _frames.resize(static_cast<std::size_t>(frames));
    for (Frame& frame : _frames) {
        frame.collisionBox = stream.ReadUInt8();
        frame.attackBox = stream.ReadUInt8();
    }
    for (Frame& frame : _frames) frame.layerCount = stream.ReadUInt8();
    for (Frame& frame : _frames) frame.firstPlacement = stream.ReadJUInt16();
    stream.ReadJUInt16();

    int placements = 0;
    // 15 bytes a record: one for the kind and seven 16-bit fields, three of which are dropped.
    if (!readCount(stream, stream.ReadJInt16(), 15, placements)) return false;
    _placements.resize(static_cast<std::size_t>(placements));
    for (Placement& p : _placements) {
        p.kind = stream.ReadInt8();
        p.module = stream.ReadJInt16();
        const float x = stream.ReadJInt16();
        const float y = stream.ReadJInt16();
        // The vertical axis is flipped: a stored (12, 30) becomes (12, -30).
        p.position = eng::Vec2(x, -y);
        stream.ReadJInt16();
        stream.ReadJInt16();
        p.colorTransform = stream.ReadJInt16();
        stream.ReadJInt16();
    }

    int actions = 0;
    // 4 bytes an action, again by column: one skipped byte each, then the frame counts, then the
    // 16-bit first frames.
    if (!readCount(stream, stream.ReadJInt16(), 4, actions)) return false;
    _actions.resize(static_cast<std::size_t>(actions));
    stream.Skip(actions);
    for (Action& action : _actions) action.frameCount = stream.ReadUInt8();
    for (Action& action : _actions) action.firstFrame = stream.ReadJInt16();
    stream.ReadJInt16();

    int actionFrames = 0;
    // 21 is the least an action frame takes: 8 bytes of base values, 1 of duration, 8 for four
    // 16-bit fields and 4 for two counts. Custom values and zones come on top, so each inner count
    // is checked again.
    if (!readCount(stream, stream.ReadJInt16(), 21, actionFrames)) return false;
    _actionFrames.resize(static_cast<std::size_t>(actionFrames));
    for (int i = 0; i < actionFrames && stream.valid(); ++i) {
        ActionFrame& frame = _actionFrames[static_cast<std::size_t>(i)];
        bool key = false;
        for (int type = 0; type < 4; ++type) {
            const int value = stream.ReadJInt16();
            // Zeros are not stored, so a base value of 0 counts as absent and does not make a key
            // frame.
            if (value == 0) continue;
            _baseValues[{i, type}] = value;
            key = true;
        }
        frame.duration = stream.ReadUInt8();
        frame.frameId = stream.ReadJInt16();
        frame.soundId = stream.ReadJInt16();
        stream.ReadJInt16();
        stream.ReadJInt16();
        int values = 0;
        if (!readCount(stream, stream.ReadJInt16(), 4, values)) return false;
        for (int v = 0; v < values; ++v) {
            const int k = stream.ReadJInt16();
            // A custom value is stored even when it is 0, unlike a base value. If a key is
            // repeated within a frame, the last value wins.
            _customValues[{i, k}] = stream.ReadJInt16();
        }
        int zones = 0;
        if (!readCount(stream, stream.ReadJInt16(), 10, zones)) return false;
        for (int z = 0; z < zones; ++z) {
            const int k = stream.ReadJInt16();
            _customZones[{i, k}] = readRect(stream);
        }
        frame.keyFrame = key || values > 0 || zones > 0;
    }

    // Both counts stand before both lists. Each is checked on its own, so two lists that fit
    // singly but not together are caught by the final valid() test.
    int collisionBoxes = 0, attackBoxes = 0;
    if (!readCount(stream, stream.ReadJInt16(), 8, collisionBoxes)) return false;
    if (!readCount(stream, stream.ReadJInt16(), 8, attackBoxes)) return false;
    for (int b = 0; b < collisionBoxes; ++b) _collisionBoxes.push_back(readBox(stream));
    for (int b = 0; b < attackBoxes; ++b) _attackBoxes.push_back(readBox(stream));

    int records = 0;
    if (!readCount(stream, stream.ReadJInt16(), 5, records)) return false;
    stream.Skip(static_cast<long>(records) * 5);

    int transforms = 0;
    // 14 bytes a record: a 16-bit rotation, two 32-bit scales in hundredths (150 gives 1.5) and a
    // 32-bit colour.
    if (!readCount(stream, stream.ReadJInt16(), 14, transforms)) return false;
    _transforms.resize(static_cast<std::size_t>(transforms));
    for (ColorTransform& t : _transforms) {
        t.rotation = stream.ReadJInt16();
        t.scaleX = static_cast<float>(stream.ReadJInt32()) / 100.0f;
        t.scaleY = static_cast<float>(stream.ReadJInt32()) / 100.0f;
        // Opacity is in the top byte, then red, green and blue: 0x80FF4000 gives opacity 128 and
        // colour (255, 64, 0).
        const uint32_t colour = stream.ReadJUInt32();
        t.opacity = static_cast<uint8_t>(colour >> 24);
        t.color = eng::Color3B(static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                               static_cast<uint8_t>(colour));
    }
    // The loops above do not test every read, so this catches a stream that ended inside a table.
    if (!stream.valid()) return false;
    checkIndices();
    return true;
}

// Runs after the whole file is read because frames and placements refer to boxes and transforms
// stored behind them.
void AnimationData::checkIndices() {
    for (Module& module : _modules) module.image = checked(module.image, _images.size());
    for (Frame& frame : _frames) {
        frame.collisionBox = checked(frame.collisionBox, _collisionBoxes.size());
        frame.attackBox = checked(frame.attackBox, _attackBoxes.size());
        // With 10 placements, a frame starting at 8 with 5 layers is cut to 2; one starting at 12
        // gets 0 instead of a negative count.
        const int available = std::max(0, static_cast<int>(_placements.size()) - frame.firstPlacement);
        frame.layerCount = std::min(frame.layerCount, available);
        // Taken after the cut, so the maximum counts only layers that exist.
        _maxLayers = std::max(_maxLayers, frame.layerCount);
    }
    for (Placement& p : _placements) {
        p.module = checked(p.module, _modules.size());
        p.colorTransform = checked(p.colorTransform, _transforms.size());
    }
    for (Action& action : _actions) {
        const int available = std::max(0, static_cast<int>(_actionFrames.size()) - action.firstFrame);
        action.frameCount = std::min(action.frameCount, available);
        // A negative start would pass the cut above: -2 in a table of 10 makes 12 frames look
        // available. Emptying the action keeps its indices inside the table.
        if (action.firstFrame < 0) action.frameCount = 0;
    }
    for (ActionFrame& frame : _actionFrames) frame.frameId = checked(frame.frameId, _frames.size());
}

int AnimationData::getFrameCount(int action) const {
    const Action* a = at(_actions, action);
    return a ? a->frameCount : 0;
}

// Frame 3 of an action that starts at 12 is global frame 15. The -1 for a bad action or frame is
// no key in the maps, since parse() numbers from 0, so lookups with it simply find nothing.
int AnimationData::actionFrameIndex(int action, int frame) const {
    const Action* a = at(_actions, action);
    if (!a || frame < 0 || frame >= a->frameCount) return -1;
    return a->firstFrame + frame;
}

const AnimationData::ActionFrame* AnimationData::getActionFrame(int action, int frame) const {
    return at(_actionFrames, actionFrameIndex(action, frame));
}
const AnimationData::Frame* AnimationData::getFrame(int frameId) const { return at(_frames, frameId); }
const AnimationData::Placement* AnimationData::getPlacement(int index) const { return at(_placements, index); }
const AnimationData::Module* AnimationData::getModule(int index) const { return at(_modules, index); }
const AnimationData::Image* AnimationData::getImage(int index) const { return at(_images, index); }
const AnimationData::ColorTransform* AnimationData::getColorTransform(int index) const {
    return at(_transforms, index);
}

// The 0 for a position outside the list is also the id of the first frame; getActionFrame()
// returns null there and tells the two apart.
int AnimationData::getFrameID(int action, int frame) const {
    const ActionFrame* f = getActionFrame(action, frame);
    return f ? f->frameId : 0;
}

bool AnimationData::isKeyFrame(int action, int frame) const {
    const ActionFrame* f = getActionFrame(action, frame);
    return f && f->keyFrame;
}

int AnimationData::getKeyFrameBaseData(int action, int frame, KeyFrameBaseType type) const {
    auto it = _baseValues.find({actionFrameIndex(action, frame), static_cast<int>(type)});
    return it == _baseValues.end() ? 0 : it->second;
}

// 0 can mean a missing key or a stored 0; isKeyFrameCustomDataExist() tells which.
int AnimationData::getKeyFrameCustomData(int action, int frame, int key) const {
    auto it = _customValues.find({actionFrameIndex(action, frame), key});
    return it == _customValues.end() ? 0 : it->second;
}

eng::Rect AnimationData::getKeyFrameCustomZoneData(int action, int frame, int key) const {
    auto it = _customZones.find({actionFrameIndex(action, frame), key});
    return it == _customZones.end() ? kNoZone : it->second;
}

bool AnimationData::isKeyFrameBaseDataExist(int action, int frame, KeyFrameBaseType type) const {
    return _baseValues.count({actionFrameIndex(action, frame), static_cast<int>(type)}) != 0;
}

bool AnimationData::isKeyFrameCustomDataExist(int action, int frame, int key) const {
    return _customValues.count({actionFrameIndex(action, frame), key}) != 0;
}

bool AnimationData::isKeyFrameCustomZoneDataExist(int action, int frame, int key) const {
    return _customZones.count({actionFrameIndex(action, frame), key}) != 0;
}

// Goes from action frame to frame to box; a missing frame or a box index of -1 ends in the zero
// rectangle.
eng::Rect AnimationData::getCollisionBox(int action, int frame) const {
    const Frame* f = getFrame(getFrameID(action, frame));
    const eng::Rect* box = f ? at(_collisionBoxes, f->collisionBox) : nullptr;
    return box ? *box : eng::Rect();
}

eng::Rect AnimationData::getAttackBox(int action, int frame) const {
    const Frame* f = getFrame(getFrameID(action, frame));
    const eng::Rect* box = f ? at(_attackBoxes, f->attackBox) : nullptr;
    return box ? *box : eng::Rect();
}

// False for an unknown image as well, because getImage() then gives null.
bool AnimationData::isSuitIDVaild(int image, int suit) const {
    const Image* i = getImage(image);
    return i && suit >= 0 && static_cast<std::size_t>(suit) < i->suits.size();
}

} // namespace qk
