#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "board/hooks/BoardProfile.h"
#include "veskCore/component/SingletonT.h"

// The extended player record; so far only the flags the board reads.
class UserExtendRef {
public:
    bool isFirstRevive() const { return _firstRevive; }
    void setFirstRevive(bool flag) { _firstRevive = flag; }

private:
    bool _firstRevive = false;
};

// The player profile, as far as the board needs it: booster counts, seen
// tutorials and the extended record. Storage comes with the rest of the
// profile; these answer from memory.
class UserManager : public qk::SingletonT<UserManager>, public BoardProfile {
public:
    // Items 1 to 7 are boosters; 0 when none owned.
    int32_t getUserPropNumber(int32_t itemId) const override;
    // Adds booster counts (items 1 to 7); other ids are not kept here yet.
    void addItem(int32_t itemId, int32_t count);

    bool isTeached(int32_t teachId) const override { return _teached.count(teachId) != 0; }
    void setTeachList(int32_t teachId) { _teached.insert(teachId); }

    UserExtendRef* getUserExtendRef() { return &_extend; }
    bool isFirstRevive() const override { return _extend.isFirstRevive(); }
    void setFirstRevive(bool flag) override { _extend.setFirstRevive(flag); }

private:
    friend class qk::SingletonT<UserManager>;
    UserManager() = default;

    std::map<int32_t, int32_t> _props;
    std::set<int32_t> _teached;
    UserExtendRef _extend;
};
