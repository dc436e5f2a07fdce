#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/runData/RDDelegate.h"
#include "veskCore/component/AnimationID.h"

namespace vesk {

// Table 3, row 0: how board pieces fall (the table holds hundredths).
class RDGamePlayConfig : public RDDelegate {
public:
    bool init() override;

    float getFallInitSpeed() const { return _fallInitSpeed; }
    float getFallAcceleration() const { return _fallAcceleration; }
    float getFallMaxSpeed() const { return _fallMaxSpeed; }
    float getPortalInitSpeed() const { return _portalInitSpeed; }
    int getValue4() const { return _value4; }

private:
    float _fallInitSpeed = 0.f;
    float _fallAcceleration = 0.f;
    float _fallMaxSpeed = 0.f;
    float _portalInitSpeed = 0.f;
    int _value4 = 0;
};

// One row of table 6.
struct Item {
    int id = 0;
    qk::AnimationID icon;
    std::string text2, text3, text4, text5, text6;
    qk::AnimationID anim7, anim8, anim9, anim10, anim11, anim12, anim13;
};

class RDItemData : public RDDelegate {
public:
    bool init() override;
    // First item in row order with that id; null when none has it.
    const Item* getItemById(int id) const;
    const std::vector<Item>& getAllItems() const { return _items; }

private:
    std::vector<Item> _items;
};

// One row of table 0.
struct Combo {
    qk::AnimationID anim;
    std::string sound;
    int count = 0;  // shown from this combo count on
};

class RDCombo : public RDDelegate {
public:
    bool init() override;
    // Ascending by count; equal counts keep their row order.
    const std::vector<Combo>& getAllCombos() const { return _combos; }

private:
    std::vector<Combo> _combos;
};

// One row of table 1.
struct EffectInfo {
    std::string name;
    qk::AnimationID anim;
    std::string text2, text3;
};

class RDEffectData : public RDDelegate {
public:
    bool init() override;
    const EffectInfo* getEffectByName(const std::string& name) const;

private:
    std::map<std::string, EffectInfo> _effects;
};

// Table 4, row 0.
class RDGeneral : public RDDelegate {
public:
    bool init() override;
    // The highest playable level.
    int getMaxLockLevelCount() const { return _maxLockLevelCount; }
    const qk::AnimationID& getGoldFlyIcon() const { return _goldFlyIcon; }

private:
    int _maxLockLevelCount = 0;
    qk::AnimationID _goldFlyIcon;
};

// Table 7: four texts per row.
class RDTarget : public RDDelegate {
public:
    using TargetStr = std::array<std::string, 4>;
    bool init() override;
    const std::vector<TargetStr>& getTargetStr() const { return _targetStr; }

private:
    std::vector<TargetStr> _targetStr;
};

using TeachType = int;

// One row of table 16: the tutorial of a level.
struct Teach {
    int16_t level = 0;
    int16_t teachId = 0;
    TeachType type = 0;
    qk::AnimationID anim;
};

class RDTeachData : public RDDelegate {
public:
    bool init() override;
    const Teach* getTeachData(int level) const;
    bool isTeachLevel(int level) const { return getTeachData(level) != nullptr; }
    // The tutorials of a type in row order; empty when the type has none.
    const std::vector<Teach>& getTeachListWithType(TeachType type) const;
    const std::map<int, Teach>& getTeachDataMap() const { return _byLevel; }

private:
    std::map<int, Teach> _byLevel;
    std::map<TeachType, std::vector<Teach>> _byType;
};

// One row of table 21; the row index is the stored language index.
struct Language {
    std::string fontFile;   // empty: the system font
    std::string textField;  // title of the language's field in the dialogue files
};

class RDLanguage : public RDDelegate {
public:
    bool init() override;
    const std::vector<Language>& getAllLanguage() const { return _languages; }

private:
    std::vector<Language> _languages;
};

} // namespace vesk
