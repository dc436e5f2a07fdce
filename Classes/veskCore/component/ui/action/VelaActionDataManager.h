/*
 * Describes how the action data is held in memory and gives access to it. The SourceActionType
 * table tells which kind a value has by its place in a node; ActionData is a recursive node that
 * stores pool keys instead of values; ControlActionData joins one such tree with starting values
 * for the node that runs it. An entry's id is its index in the list, so the order in the data
 * fixes the ids.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "eng/Math.h"
#include "eng/Ref.h"
#include "veskCore/component/IDBaseT.h"
#include "veskCore/component/InternPool.h"
#include "veskCore/component/SingletonT.h"

namespace eng {
class Action;
class FiniteTimeAction;
class Node;
} // namespace eng

namespace qk {

class InputStream;

struct SourceActionType {
    // Value kinds of "gameaction.bin".
    enum BaseElementType : int16_t { Int32 = 1, Int16 = 2, Float = 3, Vec2 = 4, Vec2Hundredths = 5, Vec3 = 6, Text = 7 };

    std::string name;
    std::vector<int16_t> elementTypes;
    // Returns -1 past the list, which matches no BaseElementType, so readValue goes to its default
    // case.
    int16_t kindAt(std::size_t position) const {
        return position < elementTypes.size() ? elementTypes[position] : int16_t(-1);
    }
};

// Which pool an action value's key belongs to; a value of an unknown kind keeps its slot as None.
enum class ActionValuePool : int8_t { None, Int, Text, Float, Vec2, Vec3 };

// A key has a meaning only together with its pool, since the pools number their values separately.
struct ActionValueKey {
    ActionValuePool pool = ActionValuePool::None;
    int key = -1;
};

struct ActionData {
    int type = -1;
    // Set by read on the root of an entry; child nodes keep false.
    bool present = false;
    std::vector<ActionValueKey> valueIndexes;
    std::vector<ActionData> children;
};

struct ControlActionData {
    bool hasInitData = false;
    eng::Vec2 position;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    eng::Vec3 rotation3D;
    eng::Color4B color{255, 255, 255, 255};
    ActionData action;
    // True once a tree was read; without it getGameActionBy returns null and action stays at its
    // defaults.
    bool hasAction = false;
};

using ActionCreaterFunc =
    std::function<eng::FiniteTimeAction*(const ActionData& data, const std::vector<eng::FiniteTimeAction*>& children)>;
using ActionWrapFunc = std::function<eng::Action*(eng::Action*)>;

// The numbered entries of "gameaction.bin": each entry's action tree is
// built once through the creators and every run gets a fresh copy.
class VelaActionDataManager : public SingletonT<VelaActionDataManager> {
    friend class SingletonT<VelaActionDataManager>;

public:
    // The limits bound what a count in the data can make read allocate; a larger count makes the
    // whole load fail.
    static constexpr int kMaxSourceTypes = 1024;
    static constexpr int kMaxValues = 256;
    static constexpr int kMaxChildren = 256;
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxNodesPerEntry = 4096;

    ~VelaActionDataManager() override;

    bool initWithFile(const std::string& path);
    // Reads from a stream; false (and nothing kept) when the data is broken.
    bool read(InputStream& in);

    void registActionCreaterFunc(int type, ActionCreaterFunc creater);

    // Takes a raw key and trusts the caller to know its pool; the getters that take an ActionData
    // check the pool first.
    int getIntDataByFindIndex(int key) const { return _ints.get(key, 0); }
    float getFloatDataByFindIndex(int key) const { return _floats.get(key, 0.0f); }
    eng::Vec2 getVec2DataByFindIndex(int key) const { return _vec2s.get(key, eng::Vec2()); }
    eng::Vec3 getVec3DataByFindIndex(int key) const { return _vec3s.get(key, eng::Vec3()); }
    const std::string& getStringDataByFindIndex(int key) const;

    // Value at a position of a description; the default for a missing
    // position, an unknown kind or a key of another pool.
    int getInt(const ActionData& data, std::size_t position) const;
    float getFloat(const ActionData& data, std::size_t position) const;
    eng::Vec2 getVec2(const ActionData& data, std::size_t position) const;
    eng::Vec3 getVec3(const ActionData& data, std::size_t position) const;
    const std::string& getString(const ActionData& data, std::size_t position) const;

    // Hands out a newly built action without caching it, whereas getGameActionBy goes through the
    // cache.
    eng::FiniteTimeAction* createGameActionBy(const ActionData& data);
    eng::FiniteTimeAction* getGameActionBy(int id);
    eng::FiniteTimeAction* getGameActionBy(const IDBaseT<GameActionID, int>& id) { return getGameActionBy(id.getValue()); }
    bool setInitDataTo(eng::Node* node, int id) const;
    void runActionByNode(eng::Node* node, int id, int tag = -1) { runActionByNodeBy(node, id, nullptr, tag); }
    void runActionByNodeBy(eng::Node* node, int id, const ActionWrapFunc& wrap, int tag = -1);

    // The next read empties and refills this list, so do not keep pointers to its elements across
    // a load.
    const std::vector<SourceActionType>& getSourceTypes() const { return _sourceTypes; }
    const std::vector<ControlActionData>& getControlActions() const { return _controlActions; }
    std::size_t cachedActionCountForTests() const { return _actionCache.size(); }

private:
    VelaActionDataManager();

    struct Vec2Less {
        bool operator()(const eng::Vec2& a, const eng::Vec2& b) const;
    };
    struct Vec3Less {
        bool operator()(const eng::Vec3& a, const eng::Vec3& b) const;
    };

    void clearData();
    bool readActionData(InputStream& in, ActionData& out, int depth, int& nodes);
    ActionValueKey readValue(InputStream& in, int16_t kind);
    const ActionValueKey* valueAt(const ActionData& data, std::size_t position, ActionValuePool pool) const;

    // Not touched by clearData, so creators survive a reload.
    std::map<int, ActionCreaterFunc> _creaters;
    std::vector<SourceActionType> _sourceTypes;
    std::vector<ControlActionData> _controlActions;
    // Holds both Int32 and Int16 values.
    InternPool<int> _ints;
    InternPool<std::string> _strings;
    InternPool<float> _floats;
    InternPool<eng::Vec2, Vec2Less> _vec2s;
    InternPool<eng::Vec3, Vec3Less> _vec3s;
    // Prototypes by entry id; they are cloned, not run, and the RefPtr keeps them alive between
    // calls.
    std::map<int, eng::RefPtr<eng::FiniteTimeAction>> _actionCache;
};

} // namespace qk
