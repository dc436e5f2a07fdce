#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/runData/Goods.h"
#include "app/runData/RDDelegate.h"
#include "veskCore/component/AnimationID.h"

namespace vesk {

enum ClothesPartType : int {
    ClothesPartType_Coat = 0,
    ClothesPartType_Pants = 1,
    ClothesPartType_Dress = 2,
    ClothesPartType_Hair = 3,
};

// One clothing piece (table 9). Shared with the dress-up system, which keeps
// the run-time flags.
class Clothes {
public:
    virtual ~Clothes() = default;

    // The player's top level; the profile sets it when it loads.
    static std::function<int32_t()> topLevelSource;

    // Unlocked once the top level reaches the unlock level; never locked again.
    virtual void updateState();
    virtual void setPurchaseOver() { bought = true; }

    std::string name;
    qk::AnimationID icon;
    std::string skin;
    int price = 0;  // in gold
    int unlockLevel = 0;
    int partType = 0;  // column 5
    qk::AnimationID lockedIcon;  // column 7

    int id = 0;     // row, also the place in the list of all clothes
    int index = 0;  // place among the pieces of its kind

    bool selected = false;
    bool unlocked = false;
    bool bought = false;
};

class Coats : public Clothes {};
class Pants : public Clothes {};
class Dresses : public Clothes {};
class Hairs : public Clothes {};

// A suit (table 10) and its reward (table 14).
class Suit {
public:
    int id = 0;  // row
    std::string name;
    qk::AnimationID icon;
    std::string skin;  // column 3: names the skin of a special suit
    std::shared_ptr<Clothes> coat, pants, hair, dress;  // null when absent
    std::vector<Goods> reward;

    // The present pieces: coat, pants, hair, dress.
    std::vector<std::shared_ptr<Clothes>> getAllPart() const;
    // Those both bought and unlocked.
    std::vector<std::shared_ptr<Clothes>> getAlreadyGetPart() const;
};

// A suit with a skin of its own, worn when its coat and pants both are.
class SuitDressed {
public:
    std::string skin;
    std::shared_ptr<Clothes> coat, pants;
};

class RDRoleClothes : public RDDelegate {
public:
    bool init() override;

    std::vector<std::shared_ptr<Clothes>> getAllClothes() const { return _clothes; }
    std::vector<std::shared_ptr<Clothes>> getAllCoats() const { return _coats; }
    std::vector<std::shared_ptr<Clothes>> getAllPants() const { return _pants; }
    std::vector<std::shared_ptr<Clothes>> getAllDresses() const { return _dresses; }
    std::vector<std::shared_ptr<Clothes>> getAllHairs() const { return _hairs; }
    std::vector<std::shared_ptr<Suit>> getAllSuits() const { return _suits; }
    std::vector<std::shared_ptr<SuitDressed>> getAllSpecialSuits() const { return _specialSuits; }

private:
    void readClothes();
    void readSuitRewards();
    void readSuits();

    std::vector<std::shared_ptr<Clothes>> _clothes;
    std::vector<std::shared_ptr<Clothes>> _coats;
    std::vector<std::shared_ptr<Clothes>> _pants;
    std::vector<std::shared_ptr<Clothes>> _dresses;
    std::vector<std::shared_ptr<Clothes>> _hairs;
    std::vector<std::shared_ptr<Suit>> _suits;
    std::vector<std::shared_ptr<SuitDressed>> _specialSuits;
    std::map<int, std::vector<Goods>> _suitRewards;  // by suit id, column 0 of table 14
};

} // namespace vesk
