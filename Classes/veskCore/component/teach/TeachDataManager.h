#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "eng/Math.h"
#include "veskCore/component/InternPool.h"
#include "veskCore/component/SingletonT.h"

namespace qk {

class InputStream;

struct SourceTeachType {
    // Value kinds of "teachData.bin".
    enum BaseElementType : int16_t {
        Int32 = 1,
        Text = 2,
        Rect = 3,
        Hundredths = 4,
        Pair = 5,
        Int16 = 6,
        Vec2Hundredths = 7,
        Switch16 = 8,
    };

    std::string name;
    std::vector<int16_t> elementTypes;
    int16_t kindAt(std::size_t position) const {
        return position < elementTypes.size() ? elementTypes[position] : int16_t(-1);
    }
};

// Which pool a step value's key belongs to; a value of an unlisted kind is None.
enum class TeachValuePool : int8_t { None, Int, Text, Float, Rect, Vec2, Pair };

struct TeachValueKey {
    TeachValuePool pool = TeachValuePool::None;
    int key = -1;
};

struct TeachData {
    int sourceType = -1;
    std::vector<TeachValueKey> valueIndexes;
};

// The tutorials of "teachData.bin": steps that name a source type and hold
// typed values, each value kept once in the pool of its kind.
class TeachDataManager : public SingletonT<TeachDataManager> {
    friend class SingletonT<TeachDataManager>;

public:
    static constexpr int kMaxSourceTypes = 1024;
    static constexpr int kMaxKinds = 256;
    static constexpr int kMaxValues = 256;
    static constexpr int kMaxTotalValues = 1 << 20;

    bool initWithFile(const std::string& path);
    // False, with nothing kept, when the data is cut short or over a cap.
    bool read(InputStream& in);

    bool checkIndexVaild(int t, int s, int v) const;
    int getTeachDataCount() const { return static_cast<int>(teachDatas.size()); }
    int getTeachDataCountByIndex(int t) const;
    int getTeachDataSourceTypeByIndex(int t, int s) const;
    const TeachData& getTeachDataByIndex(int t, int s) const;

    int getTeachIntDataBy(int t, int s, int v) const { return intAt(t, s, v, 0); }
    int getTeachListDataBy(int t, int s, int v) const { return intAt(t, s, v, -1); }
    int getTeachActionDataBy(int t, int s, int v) const { return intAt(t, s, v, -1); }
    const std::string& getTeachStringDataBy(int t, int s, int v) const;
    float getTeachFloatDataBy(int t, int s, int v) const;
    const eng::Rect& getTeachRectDataBy(int t, int s, int v) const;
    const eng::Vec2& getTeachVec2DataBy(int t, int s, int v) const;
    const std::pair<int, int>& getTeachAniDataBy(int t, int s, int v) const;

    const std::vector<SourceTeachType>& getSourceTypes() const { return sourceTypes; }

private:
    TeachDataManager() = default;

    struct RectLess {
        bool operator()(const eng::Rect& a, const eng::Rect& b) const;
    };
    struct Vec2Less {
        bool operator()(const eng::Vec2& a, const eng::Vec2& b) const;
    };

    void clearData();
    TeachValueKey readValue(InputStream& in, int16_t kind);
    const TeachValueKey* keyAt(int t, int s, int v, TeachValuePool pool) const;
    int intAt(int t, int s, int v, int fallback) const;

    std::vector<SourceTeachType> sourceTypes;
    std::vector<std::vector<TeachData>> teachDatas;
    InternPool<int> ints;
    InternPool<std::string> texts;
    InternPool<float> floats;
    InternPool<eng::Rect, RectLess> rects;
    InternPool<eng::Vec2, Vec2Less> vec2s;
    // Pairs intern through a table of their own, keyed as two floats.
    InternPool<eng::Vec2, Vec2Less> pairKeys;
    std::vector<std::pair<int, int>> pairs;
};

} // namespace qk
