/*
 * Loads tutorials from a binary stream and answers typed lookups by tutorial, step and value
 * position. The stream first lists source types, each a name and the kinds of its values, then the
 * tutorials, whose values can be decoded only through the kinds of the step's source type. Each
 * value goes into the pool of its kind, and the step keeps just a pool tag and a key. Lookups
 * check the three indexes, then the pool tag, then the key, and answer a miss with a fallback
 * instead of failing. Loading clears the old contents first, so references handed out earlier must
 * not be kept across it.
 */
#include "veskCore/component/teach/TeachDataManager.h"

#include <tuple>

#include "eng/Log.h"
#include "veskCore/component/InputStream.h"

namespace qk {

namespace {

// Several getters return references, so the answer for a miss must be an object that outlives the
// call. These shared constants serve that purpose.
const std::string kEmptyText;
const eng::Rect kZeroRect;
const eng::Vec2 kZeroVec2;
const std::pair<int, int> kNoPair{-1, -1};
const TeachData kNoStep;

} // namespace

bool TeachDataManager::RectLess::operator()(const eng::Rect& a, const eng::Rect& b) const {
    // Orders by x, then y, width and height, so two rectangles count as the same pool entry just
    // when all four numbers match.
    return std::tie(a.origin.x, a.origin.y, a.size.width, a.size.height) <
           std::tie(b.origin.x, b.origin.y, b.size.width, b.size.height);
}

bool TeachDataManager::Vec2Less::operator()(const eng::Vec2& a, const eng::Vec2& b) const {
    return std::tie(a.x, a.y) < std::tie(b.x, b.y);
}

void TeachDataManager::clearData() {
    // Everything goes together: the keys in teachDatas have meaning only against the pools they
    // were made from.
    sourceTypes.clear();
    teachDatas.clear();
    ints.clear();
    texts.clear();
    floats.clear();
    rects.clear();
    vec2s.clear();
    pairKeys.clear();
    pairs.clear();
}

bool TeachDataManager::initWithFile(const std::string& path) {
    InputStream in(path);
    // An empty stream is refused before read runs, so whatever was loaded earlier stays; a failure
    // inside read leaves the manager empty.
    if (in.size() < 1 || !read(in)) {
        eng::log("LoadFile :%s Failed!", path.c_str());
        return false;
    }
    return true;
}

bool TeachDataManager::read(InputStream& in) {
    clearData();
    // Failure can come after many values are already stored, so every rejected read empties the
    // manager again rather than leave half a tutorial behind.
    auto fail = [this] {
        clearData();
        return false;
    };
    const int types = in.ReadJInt16();
    // The count is checked against the bytes left before the loop, so a damaged count cannot start
    // a long run of pushes. The 4 is the least number of bytes asked for per entry.
    if (in.overran() || types < 0 || types > kMaxSourceTypes || !in.canHold(types, 4)) return fail();
    for (int t = 0; t < types; ++t) {
        SourceTeachType type;
        type.name = in.ReadStringUTF8();
        const int kinds = in.ReadJInt16();
        if (in.overran() || kinds < 0 || kinds > kMaxKinds || !in.canHold(kinds, 2)) return fail();
        for (int k = 0; k < kinds; ++k) type.elementTypes.push_back(in.ReadJInt16());
        sourceTypes.push_back(std::move(type));
    }
    const int tutorials = in.ReadJInt16();
    if (in.overran() || tutorials < 0 || !in.canHold(tutorials, 2)) return fail();
    int total = 0;
    for (int t = 0; t < tutorials; ++t) {
        const int steps = in.ReadJInt16();
        // A step takes at least 4 bytes, two 16-bit numbers for its source type and its value
        // count, so 10 steps need 40 bytes left.
        if (in.overran() || steps < 0 || !in.canHold(steps, 4)) return fail();
        std::vector<TeachData> tutorial;
        for (int s = 0; s < steps; ++s) {
            TeachData step;
            step.sourceType = in.ReadJInt16();
            const int values = in.ReadJInt16();
            // Values of unlisted kinds take no bytes, so the count itself is capped.
            if (in.overran() || values < 0 || values > kMaxValues || (total += values) > kMaxTotalValues) return fail();
            // An unknown source type is no error: the step keeps its number, and its values are
            // read as kind -1, which takes no bytes and gives empty keys. The pointer stays good
            // because sourceTypes no longer grows at this point.
            const SourceTeachType* source = step.sourceType >= 0 && step.sourceType < types
                                                ? &sourceTypes[static_cast<std::size_t>(step.sourceType)]
                                                : nullptr;
            for (int v = 0; v < values; ++v) {
                step.valueIndexes.push_back(
                    readValue(in, source ? source->kindAt(static_cast<std::size_t>(v)) : int16_t(-1)));
                // The value just read may be made up once the stream has run out. It is already in
                // a pool by then, which fail() clears.
                if (in.overran()) return fail();
            }
            tutorial.push_back(std::move(step));
        }
        teachDatas.push_back(std::move(tutorial));
    }
    return true;
}

// Consumes exactly the bytes of one value and stores it in the matching pool. Both 16-bit kinds
// share the int pool with the 32-bit one, so the int getters work for all three.
TeachValueKey TeachDataManager::readValue(InputStream& in, int16_t kind) {
    switch (kind) {
    case SourceTeachType::Int32: return {TeachValuePool::Int, ints.add(in.ReadJInt32())};
    case SourceTeachType::Int16:
    case SourceTeachType::Switch16: return {TeachValuePool::Int, ints.add(in.ReadJInt16())};
    case SourceTeachType::Text: return {TeachValuePool::Text, texts.add(in.ReadStringUTF8())};
    case SourceTeachType::Rect: {
        // The parts are read into locals because the order in which function arguments are
        // evaluated is not fixed in C++, while the order of the bytes is.
        const float x = static_cast<float>(in.ReadJInt32());
        const float y = static_cast<float>(in.ReadJInt32());
        const float w = static_cast<float>(in.ReadJInt32());
        const float h = static_cast<float>(in.ReadJInt32());
        return {TeachValuePool::Rect, rects.add(eng::Rect(x, y, w, h))};
    }
    case SourceTeachType::Hundredths:
        // Fractions are stored as whole hundredths: 250 becomes 2.5.
        return {TeachValuePool::Float, floats.add(static_cast<float>(in.ReadJInt32()) / 100.0f)};
    case SourceTeachType::Pair: {
        const int a = in.ReadJInt16();
        const int b = in.ReadJInt16();
        const int key = pairKeys.add(eng::Vec2(static_cast<float>(a), static_cast<float>(b)));
        // A key equal to the size of pairs means the pair is new, so it is appended at that very
        // position. The first (3, 7) gets key 0 and is stored; a second (3, 7) gets 0 again while
        // the size is 1, and nothing is added. This relies on keys being handed out in sequence
        // from 0.
        if (static_cast<std::size_t>(key) == pairs.size()) pairs.emplace_back(a, b);
        return {TeachValuePool::Pair, key};
    }
    case SourceTeachType::Vec2Hundredths: {
        const float x = static_cast<float>(in.ReadJInt32()) / 100.0f;
        const float y = static_cast<float>(in.ReadJInt32()) / 100.0f;
        return {TeachValuePool::Vec2, vec2s.add(eng::Vec2(x, y))};
    }
    default: return {};
    }
}

bool TeachDataManager::checkIndexVaild(int t, int s, int v) const {
    if (t < 0 || s < 0 || v < 0 || t >= getTeachDataCount()) return false;
    const std::vector<TeachData>& steps = teachDatas[static_cast<std::size_t>(t)];
    if (s >= static_cast<int>(steps.size())) return false;
    return v < static_cast<int>(steps[static_cast<std::size_t>(s)].valueIndexes.size());
}

int TeachDataManager::getTeachDataCountByIndex(int t) const {
    // A bad tutorial index gives -1, which tells it apart from a tutorial with 0 steps. Callers
    // that compare a step index with the count treat both as past the end.
    if (t < 0 || t >= getTeachDataCount()) return -1;
    return static_cast<int>(teachDatas[static_cast<std::size_t>(t)].size());
}

const TeachData& TeachDataManager::getTeachDataByIndex(int t, int s) const {
    if (s < 0 || s >= getTeachDataCountByIndex(t)) return kNoStep;
    return teachDatas[static_cast<std::size_t>(t)][static_cast<std::size_t>(s)];
}

int TeachDataManager::getTeachDataSourceTypeByIndex(int t, int s) const { return getTeachDataByIndex(t, s).sourceType; }

const TeachValueKey* TeachDataManager::keyAt(int t, int s, int v, TeachValuePool pool) const {
    if (!checkIndexVaild(t, s, v)) return nullptr;
    const TeachValueKey& key = getTeachDataByIndex(t, s).valueIndexes[static_cast<std::size_t>(v)];
    // A value of another kind counts as missing, so asking for text where the data holds an int
    // gives the text fallback and never looks up a foreign key.
    return key.pool == pool ? &key : nullptr;
}

int TeachDataManager::intAt(int t, int s, int v, int fallback) const {
    const TeachValueKey* key = keyAt(t, s, v, TeachValuePool::Int);
    return key ? ints.get(key->key, fallback) : fallback;
}

const std::string& TeachDataManager::getTeachStringDataBy(int t, int s, int v) const {
    const TeachValueKey* key = keyAt(t, s, v, TeachValuePool::Text);
    return key ? texts.get(key->key, kEmptyText) : kEmptyText;
}

float TeachDataManager::getTeachFloatDataBy(int t, int s, int v) const {
    const TeachValueKey* key = keyAt(t, s, v, TeachValuePool::Float);
    return key ? floats.get(key->key, 0.0f) : 0.0f;
}

const eng::Rect& TeachDataManager::getTeachRectDataBy(int t, int s, int v) const {
    const TeachValueKey* key = keyAt(t, s, v, TeachValuePool::Rect);
    return key ? rects.get(key->key, kZeroRect) : kZeroRect;
}

const eng::Vec2& TeachDataManager::getTeachVec2DataBy(int t, int s, int v) const {
    const TeachValueKey* key = keyAt(t, s, v, TeachValuePool::Vec2);
    return key ? vec2s.get(key->key, kZeroVec2) : kZeroVec2;
}

const std::pair<int, int>& TeachDataManager::getTeachAniDataBy(int t, int s, int v) const {
    const TeachValueKey* key = keyAt(t, s, v, TeachValuePool::Pair);
    // Pairs sit in a plain vector, so the range check that the other getters leave to their pool's
    // get is made here.
    if (!key || key->key < 0 || static_cast<std::size_t>(key->key) >= pairs.size()) return kNoPair;
    return pairs[static_cast<std::size_t>(key->key)];
}

} // namespace qk
