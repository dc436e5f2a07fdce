#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/runData/RDDelegate.h"
#include "veskCore/component/AnimationID.h"

namespace vesk {

// One booster row: in-level boosters (table 2) fill every field but anim11,
// pre-level boosters (table 5) fill columns 0 to 10 and anim11.
struct Prop {
    std::string name;
    int id = 0;                // GamePropsType
    qk::AnimationID icon;      // the button's icon
    qk::AnimationID levelIcon; // the button's level icon
    std::string text4;
    qk::AnimationID anim5;
    std::string modes;    // in-level: the game mode names, separated by ";"
    int unlockLevel = 0;  // the button stays locked below this top level
    qk::AnimationID anim8;
    int itemType = 0; // the player's booster item counted in the profile
    int priceOne = 0; // gold for one
    std::string text11;
    qk::AnimationID anim11;
    qk::AnimationID detailIcon;
    int priceThree = 0; // gold for three
    int int14 = 0;
    qk::AnimationID anim15;
};

// The in-level boosters, all of them and per game mode.
class RDPropData : public RDDelegate {
public:
    bool init() override;
    // The booster of that id in the mode's list; null when none.
    const Prop* getProp(const std::string& mode, int id) const;
    // Empty for a mode without boosters.
    const std::vector<const Prop*>& getPropsByMode(const std::string& mode) const;
    const std::vector<Prop>& getAllProps() const { return _props; }

private:
    std::vector<Prop> _props;
    std::map<std::string, std::vector<const Prop*>> _byMode;
};

// The pre-level boosters, in row order.
class RDPrevPropData : public RDDelegate {
public:
    bool init() override;
    // Null when the index is out of range.
    const Prop* getProp(int index) const;
    // The first booster of that id, or null.
    const Prop* getPropById(int id) const;
    // The boosters at the indexes, in the given order; bad indexes are skipped.
    std::vector<const Prop*> getPropsWithIndex(const std::vector<int>& indexes) const;
    const std::vector<Prop>& getAllProps() const { return _props; }

private:
    std::vector<Prop> _props;
};

} // namespace vesk
