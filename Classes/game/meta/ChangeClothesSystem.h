#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/runData/RDRoleClothes.h"
#include "veskCore/component/SingletonT.h"

namespace vesk {

class RoleAniplayer;

// The dress-up state: the clothes tables, what is bought, worn and collected,
// buying and wearing with its exclusions, and the character drawn in it.
class ChangeClothesSystem : public qk::SingletonT<ChangeClothesSystem> {
public:
    using ClothesPtr = std::shared_ptr<Clothes>;

    static constexpr const char* kBoughtKey = "UserDefault_AlreadyBuyClothes";
    static constexpr const char* kWornKey = "UserDefault_RoleDressUpClothes";
    static constexpr const char* kSuitAwardKey = "UserDefault_AlreadyGetSuitAwardList";
    static constexpr const char* kDefaultBought = "0,2,4,6,7,";
    static constexpr const char* kDefaultWorn = "-1,-1,0,0,";

    void initClothesSystem();
    void loadUserDefault();
    void updateAllClothes();
    void initCurrentClothesWithUserDefault();

    void getDressOneClothAndGetOffOld(const ClothesPtr& clothes);
    void getDressedTheCloth(ClothesPartType part, int index);
    void getOffTheCloth(ClothesPartType part);
    void checkCurrentDressedASuit();
    const SuitDressed* getCurrentDressedSuit() const { return _special.get(); }

    // Charges nothing for a piece already bought; the spend and the bought
    // list are stored together. Too little gold opens "shop" (unless told not
    // to) and changes nothing. True when the piece is bought afterwards.
    bool buyClothes(const ClothesPtr& clothes, bool popShop = true);
    // Buys the worn pieces not yet bought, opening "shop" at most once; keeps
    // the worn list when all are bought, else puts the stored pieces back.
    void buyCurrentDressUpClothes();
    void saveAllClothes();
    bool checkAllClothesIsBuy() const;
    bool checkAllClothesIsSave() const;
    void getUpCurrentDressButNotBuyClothes();
    void resetRoleClothes();
    // Coat, pants, hair, dress; null for a part not worn.
    std::vector<ClothesPtr> getCurrentDressedClothes() const { return {_coat, _pants, _hair, _dress}; }

    std::vector<ClothesPtr> getCoatsList() const { return _coats; }
    std::vector<ClothesPtr> getPantsList() const { return _pantsList; }
    std::vector<ClothesPtr> getHairsList() const { return _hairs; }
    std::vector<ClothesPtr> getDressesList() const { return _dresses; }
    std::vector<std::shared_ptr<Suit>> getSuitsList() const { return _suits; }
    const std::vector<int>& getBoughtList() const { return _bought; }
    const std::vector<int>& getSuitAwardList() const { return _suitAwards; }

    void setAllClothesUnselect();
    bool checkSuitAwardAlreadyGet(const Suit& suit) const;
    void setSuitAwardAlreadyGet(const Suit& suit);

    void updateRoleSkin(RoleAniplayer* role);
    // A new character in the worn clothes playing the animation on track 0.
    RoleAniplayer* getCurrentRole(const std::string& animation, bool loop);

    // The first opening of dress-up: the starting pieces join the bought list
    // and the starting pieces are worn; collected suit awards stay.
    void unlockSystem();

private:
    friend class qk::SingletonT<ChangeClothesSystem>;
    ChangeClothesSystem() = default;

    const std::vector<ClothesPtr>& kindList(ClothesPartType part) const;
    ClothesPtr& wornSlot(ClothesPartType part);
    ClothesPtr pieceAt(ClothesPartType part, int index) const;
    void wearStored();
    std::vector<int> wornIndexes() const;

    std::vector<ClothesPtr> _all, _coats, _pantsList, _hairs, _dresses;
    std::vector<std::shared_ptr<Suit>> _suits;
    std::vector<std::shared_ptr<SuitDressed>> _specialSuits;
    ClothesPtr _coat, _pants, _hair, _dress;
    std::shared_ptr<SuitDressed> _special;
    std::vector<int> _bought, _worn, _suitAwards;
};

} // namespace vesk
