#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "veskCore/component/SingletonT.h"

namespace qk {

class AnimationData;
class InputStream;
class SpineAnimationData;

// The numbered tables of "gamedata.bin": typed cells interned in three pools
// shared by all tables, and four-value links per row.
class EditorDataManager : public SingletonT<EditorDataManager> {
public:
    enum CellKind : int16_t {
        kString = 0,
        kInt32 = 1,
        kPair = 2,
        kPairAlt = 3,
        kInt16A = 4,
        kInt16B = 5,
        kInt16C = 6,
    };
    static constexpr std::size_t kMaxPoolSize = 65536;

    struct GameDataType {
        std::string name;
        std::vector<int16_t> columnKinds;
    };

    struct Link {
        int16_t type = 0;
        int16_t index = 0;
        int16_t value1 = 0;
        int16_t value2 = 0;
    };

    // Replaces whatever was read before; false when the file is missing or malformed
    // (then every table is empty).
    bool initGameDataWithFile(const std::string& fileName);
    bool initGameDataWithStream(InputStream& stream);

    template <class T>
    T getValue(int t, int r, int c) const;
    const std::string& getString(int t, int r, int c) const;
    template <class T>
    const std::vector<T>& getVector(int t, int r, int c) const;
    // The pooled value whatever its kind: an int*, std::string* or std::vector<int>*; null when out of range.
    const void* getData(int t, int r, int c) const;
    int16_t getCellKind(int t, int r, int c) const;

    bool rangeCheck(int t, int r, int c) const;
    int getTableCount() const { return static_cast<int>(_types.size()); }
    const GameDataType* getDataType(int t) const;
    int getDataCountByType(int t) const;
    int getElementCountByType(int t) const;
    int getLinkDataCount(int t, int r) const;
    int getLinkDataType(int t, int r, int k) const;
    int getLinkDataIndex(int t, int r, int k) const;
    int getLinkDataValue1(int t, int r, int k) const;
    int getLinkDataValue2(int t, int r, int k) const;

    void clear();

    // The quest variables of "Scene/questvar.bin": all 0 at load. A missing or
    // malformed file leaves none (logged).
    enum ListenerMode : int {
        kCallThenStore = 0,
        kStoreThenCall = 1,
        kStoreThenPost = 2, // the call runs at the main-thread queue's next turn
    };
    using SystemVariateListener = std::function<void(int oldValue, int newValue)>;

    bool initSystemVariatesAndQuestVarWithFile(const std::string& fileName);
    bool initSystemVariatesAndQuestVarWithStream(InputStream& stream);
    int getSystemVariateCount() const { return static_cast<int>(_systemValues.size()); }
    // -1 out of range.
    int getSystemVariateValue(int i) const;
    int getSystemVariateScope(int i) const;
    // Out of range: nothing.
    void setSystemVariateValue(int i, int v);
    void changeSystemVariateValue(int i, int delta);
    void setSystemVariateListener(int i, ListenerMode mode, SystemVariateListener listener);
    void resetLocalLSystemVariates();
    void clearAllSystemVariates();

    // The skeleton and frame-clip data of an animation file, loaded on first
    // request and kept for the run; empty when it cannot be built (a failure
    // is not remembered). The class id names the file through the scene catalogue.
    std::shared_ptr<SpineAnimationData> getSpineAnimationDataBy(int classId);
    std::shared_ptr<SpineAnimationData> getSpineAnimationDataBy(const std::string& fileName);
    // Seconds of the skeleton animation the action names; 0 when there is none.
    float getSpineAnimationDurationBy(int classId, int actionId);
    std::shared_ptr<AnimationData> getAnimationDataBy(int classId);
    std::shared_ptr<AnimationData> getAnimationDataBy(const std::string& fileName);

private:
    friend class SingletonT<EditorDataManager>;
    EditorDataManager() = default;

    const Link* link(int t, int r, int k) const;

    std::vector<GameDataType> _types;
    std::vector<std::vector<std::vector<uint16_t>>> _cells;  // table, row, column
    std::vector<std::vector<std::vector<Link>>> _links;      // table, row, link
    std::vector<int> _ints;
    std::vector<std::string> _strings;
    std::vector<std::vector<int>> _pairs;

    struct Listener {
        ListenerMode mode = kCallThenStore;
        SystemVariateListener function;
    };
    std::vector<int> _systemValues;
    std::vector<int> _systemScopes;
    std::vector<Listener> _systemListeners;

    std::unordered_map<std::string, std::shared_ptr<SpineAnimationData>> _spineData;
    std::unordered_map<std::string, std::shared_ptr<AnimationData>> _clipData;
};

template <>
int EditorDataManager::getValue<int>(int t, int r, int c) const;
template <>
const std::vector<int>& EditorDataManager::getVector<int>(int t, int r, int c) const;

} // namespace qk
