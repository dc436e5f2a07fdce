/*
 * Defines the layout data shared by the UI code and the class that loads and serves it. An element
 * is found by form and element name, which lead to a pair of indexes into the value rows, or by
 * walking the form's tree. A control's settings are a type number and a list of keys, and
 * UILayoutData turns these into values from its pools. Forms and controls are loaded separately,
 * and building a control from the layout needs both.
 */
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "eng/Math.h"
#include "veskCore/component/InternPool.h"

namespace qk {

class InputStream;

// Indexes of a layout element's values.
enum FormDataType {
    // Slots 0 to 21 are read for every element, and 22 to 24 only when the kind is 3. Slots
    // without a name here, such as 6 and 8, are stored too and can be read by number.
    FormDataKind = 0,
    FormDataZOrder = 1,
    FormDataAniId = 2,
    FormDataAniAction = 3,
    FormDataAniPlayMode = 4,
    FormDataScreenAlign = 5,
    FormDataHidden = 7,
    FormDataX = 9,
    FormDataY = 10,
    FormDataWidth = 11,
    FormDataHeight = 12,
    FormDataScaleX = 15,
    FormDataScaleY = 16,
    FormDataScreenFit = 17,
    FormDataAni2Id = 19,
    FormDataAni2Action = 20,
    FormDataAni2PlayMode = 21,
    FormDataAni3Id = 22,
    FormDataAni3Action = 23,
    FormDataAni3PlayMode = 24,
    FormDataCount = 25,
};

// Indexes of -1 mean that the element was not found.
struct UIDataIndex {
    int formIndex = -1;
    int elementIndex = -1;
    std::string parentName;
};

struct BlockTreeData {
    std::string name;
    std::string parentName;
    // Owns the subtree. The map is ordered by name, so a walk over the children follows their
    // names and not the file order.
    std::map<std::string, std::unique_ptr<BlockTreeData>> children;
};

// Value kinds of "UI/uicontrol.bin".
enum class UIControlValueKind : int16_t { String = 1, Int32 = 2, Int16 = 3, UInt32 = 4, Float = 5, Int16B = 6 };

// Which pool a control value's key belongs to; a value of an unknown kind keeps its slot as None.
enum class UIValuePool : int8_t { None, String, Int, UInt, Float };

// Meaningful only with the UILayoutData that issued it, since the key is a place in one of its
// pools.
struct UIValueKey {
    UIValuePool pool = UIValuePool::None;
    int key = -1;
};

struct UISourceControlType {
    std::string name;
    std::vector<int16_t> kinds;
};

// A type of -1 means that no control type is set. Each value's position matches the same position
// in the type's kinds.
struct UISourceControlData {
    int type = -1;
    std::vector<UIValueKey> values;
};

using UIControlDataMap = std::map<std::string, UISourceControlData>;

// The two pointers are borrowed from the layout data, so use them during creation and do not keep
// them across a reload. A controlType below 0 tells the receiver to make no control of its own.
struct CustomControlCreateFuncParameters {
    int controlType = -1;
    std::string formName;
    std::string elementName;
    const UIControlDataMap* dataMap = nullptr;
    const BlockTreeData* node = nullptr;
};

// Keeps elements that the tree drops, such as those with a missing parent.
struct UIFormRecord {
    std::string name;
    // Element name and parent name, in file order.
    std::vector<std::pair<std::string, std::string>> elements;
};

// The two layout files as read: forms' element trees and values
// ("UI/uiform.bin"), and the controls' types and settings ("UI/uicontrol.bin").
class UILayoutData {
public:
    // Upper limits on counts read from the files; a larger count makes the whole read fail.
    static constexpr int kMaxForms = 4096;
    static constexpr int kMaxElements = 4096;
    static constexpr int kMaxControlTypes = 1024;
    static constexpr int kMaxValues = 1024;

    bool readForms(InputStream& in);
    bool readControls(InputStream& in);
    void clearForms();
    void clearControls();

    const std::string& getAniFileNameByUIAniID(int id) const;
    int getBlockDataByType(int formIndex, int elementIndex, int valueIndex) const;
    int getBlockDataByType(const std::string& form, const std::string& element, int valueIndex) const;
    eng::Rect getBlockRect(const std::string& form, const std::string& element) const;
    std::string getBlockFatherName(const std::string& form, const std::string& element) const;
    UIDataIndex getDataIndex(const std::string& form, const std::string& element) const;

    // The pointers these lookups return are null for an unknown name and last until the matching
    // half is read again or cleared.
    const BlockTreeData* getFormTree(const std::string& form) const;
    const BlockTreeData* getBlockTreeDataByName(const std::string& form, const std::string& element) const;
    const UIControlDataMap* getControlDataMap(const std::string& form) const;
    const UISourceControlData* getControlData(const std::string& form, const std::string& element) const;
    const std::vector<UISourceControlType>& getControlTypes() const { return _types; }
    std::size_t formCount() const { return _values.size(); }
    const std::vector<UIFormRecord>& getFormRecords() const { return _forms; }
    const std::vector<std::string>& getAniFiles() const { return _aniFiles; }
    const std::vector<std::string>& getGroupNames() const { return _groupNames; }
    const std::map<std::string, UIControlDataMap>& getAllControlData() const { return _controlData; }

    // These take a bare key, so the caller has to know that it belongs to this pool; getInt and
    // its siblings check that themselves.
    int getControlIntDataByFindIndex(int key) const { return _ints.get(key, 0); }
    const std::string& getControlStringDataByFindIndex(int key) const;
    uint32_t getControlUIntDataByFindIndex(int key) const { return _uints.get(key, 0); }
    float getControlFloatDataByFindIndex(int key) const { return _floats.get(key, 0.0f); }

    // Value at a position of a control's list; the default for a missing
    // position, an unknown kind or a key of another pool.
    int getInt(const UISourceControlData& data, std::size_t position, int fallback = 0) const;
    uint32_t getUInt(const UISourceControlData& data, std::size_t position, uint32_t fallback = 0) const;
    float getFloat(const UISourceControlData& data, std::size_t position, float fallback = 0.0f) const;
    std::string getString(const UISourceControlData& data, std::size_t position) const;

private:
    bool readFormsFrom(InputStream& in);
    bool readControlsFrom(InputStream& in);
    static const UIValueKey* valueAt(const UISourceControlData& data, std::size_t position, UIValuePool pool);

    std::vector<std::string> _aniFiles;
    std::vector<std::string> _groupNames;
    std::vector<UIFormRecord> _forms;
    // Indexed by form, then element, then FormDataType, with forms in the same order as in _forms.
    std::vector<std::vector<std::array<int16_t, FormDataCount>>> _values;
    // Form name to element name to indexes, which spares a search through the rows.
    std::map<std::string, std::map<std::string, UIDataIndex>> _indexes;
    std::map<std::string, std::unique_ptr<BlockTreeData>> _trees;
    std::map<std::string, UIControlDataMap> _controlData;
    std::vector<UISourceControlType> _types;
    InternPool<std::string> _strings;
    InternPool<int> _ints;
    InternPool<uint32_t> _uints;
    InternPool<float> _floats;
};

} // namespace qk
