/*
 * Exercises the clothes system from wearing and buying to saving, along with the character skin
 * composed from the worn pieces. Tests begin with load(), which drops the clothes singleton and
 * builds it again from the stored values, so a second load() in the same test acts as a restart.
 * They then change the worn set or the purchases and read the outcome through worn(), composed(),
 * the gold count or the raw store keys. A dress and a coat with pants exclude each other, which
 * explains many of the expected texts.
 */
#include "MetaFixture.h"

#include "game/meta/RoleAniplayer.h"
#include "skel/Skeleton.h"
#include "skel/Skin.h"
#include "skel/Slot.h"
#include "skel/SlotData.h"

namespace gametest {
namespace {

using vesk::ChangeClothesSystem;
using vesk::ClothesPartType;

// Demo clothes by kind and index: coats white, red, gala; pants blue, black,
// gala; hairs short, long, bun; dresses pink, blue. Starting pieces: white
// coat, blue pants, short and long hair, pink dress. The gala coat and pants
// make the special suit "suit_gala".
class DressUpTest : public MetaTest {
protected:
    ChangeClothesSystem* dress() { return ChangeClothesSystem::getInstance(); }
    void load() {
        // Without this, getInstance() would hand back the old instance with its unsaved worn
        // pieces; the table test below needs each row to start from the same set.
        ChangeClothesSystem::destroyInstance();
        dress()->initClothesSystem();
    }
    // The worn pieces' skins, "-" for none: coat pants hair dress.
    std::string worn() {
        std::string out;
        // The "-" keeps an empty place visible, so the four positions never shift. The text is
        // empty only before the first piece, so a space goes between pieces and not in front.
        for (const auto& piece : dress()->getCurrentDressedClothes()) out += (out.empty() ? "" : " ") + (piece ? piece->skin : "-");
        return out;
    }
    // The composed skin's attachments as slot:width, in slot order.
    static std::string composed(const vesk::RoleAniplayer& role) {
        const skel::Skin* skin = role.getBuiltSkin();
        if (!skin) return "none";
        std::string out;
        for (const auto& [key, attachment] : skin->getAttachments()) {
            (void)attachment;
            // The first half of an attachment's key is its slot index, which leads to the slot's
            // name; the attachment itself is not read.
            out += (out.empty() ? "" : " ") + role.getSkeleton()->getSlots()[std::size_t(key.first)]->getData().getName();
        }
        return out;
    }
    void setGolds(int golds) { user->setGolds(golds); }
};

TEST_F(DressUpTest, ANewPlayerOwnsTheStartingPiecesAndWearsHairAndDress) {
    load();
    EXPECT_EQ(worn(), "- - hair_short dress_pink");
    // These are piece ids, not list indexes, and they run across the kinds: the red coat is 1, the
    // black pants 3, the gala coat 5 and the bun 9.
    EXPECT_EQ(dress()->getBoughtList(), (std::vector<int>{0, 2, 4, 6, 7}));
    for (const auto& piece : dress()->getCoatsList()) EXPECT_EQ(piece->bought, piece->id == 0) << piece->skin;
}

TEST_F(DressUpTest, WearSequencesGiveTheWornSetAndTheSpecialSuit) {
    using P = ClothesPartType;
    // In the first row the player starts in the pink dress; the red coat takes it off, and the
    // blue pants fill the pants place so that no half outfit remains. The dress row goes the other
    // way and clears both coat and pants.
    const struct {
        std::vector<std::pair<P, int>> wear;
        const char* worn;
        const char* suit;
    } cases[] = {
        {{{vesk::ClothesPartType_Coat, 1}}, "coat_red pants_blue hair_short -", ""},
        {{{vesk::ClothesPartType_Pants, 1}}, "coat_white pants_black hair_short -", ""},
        {{{vesk::ClothesPartType_Coat, 2}, {vesk::ClothesPartType_Pants, 2}}, "coat_gala pants_gala hair_short -",
         "suit_gala"},
        {{{vesk::ClothesPartType_Coat, 2}, {vesk::ClothesPartType_Pants, 2}, {vesk::ClothesPartType_Coat, 0}},
         "coat_white pants_gala hair_short -", ""},
        {{{vesk::ClothesPartType_Coat, 2}, {vesk::ClothesPartType_Pants, 2}, {vesk::ClothesPartType_Dress, 1}},
         "- - hair_short dress_blue", ""},
        {{{vesk::ClothesPartType_Hair, 2}}, "- - hair_bun dress_pink", ""},
        {{{vesk::ClothesPartType_Hair, 7}}, "- - hair_short dress_pink", ""},
    };
    for (const auto& c : cases) {
        load();
        for (const auto& [part, index] : c.wear) {
            const auto& list = part == vesk::ClothesPartType_Coat    ? dress()->getCoatsList()
                               : part == vesk::ClothesPartType_Pants ? dress()->getPantsList()
                               : part == vesk::ClothesPartType_Hair  ? dress()->getHairsList()
                                                                     : dress()->getDressesList();
            // Hair 7 lies beyond the three hairs, so it cannot be read from the list. It goes
            // through the call that takes a kind and an index, and must leave the worn set as it
            // was.
            if (std::size_t(index) < list.size())
                dress()->getDressOneClothAndGetOffOld(list[std::size_t(index)]);
            else
                dress()->getDressedTheCloth(part, index);
        }
        EXPECT_EQ(worn(), c.worn);
        const auto* suit = dress()->getCurrentDressedSuit();
        // A null suit is compared as empty text, so rows without a special suit expect "".
        EXPECT_EQ(suit ? suit->skin : "", c.suit) << c.worn;
    }
}

TEST_F(DressUpTest, TheCharacterWearsTheComposedSkinAndASavedSuitAfterARestart) {
    load();
    vesk::RoleAniplayer* role = dress()->getCurrentRole("idle", true);
    ASSERT_NE(role, nullptr);
    // Holds a reference so the role outlives the skin changes below.
    eng::RefPtr<vesk::RoleAniplayer> keep(role);
    EXPECT_EQ(role->getSkeleton()->getSkin(), role->getBuiltSkin());
    EXPECT_EQ(role->getBuiltSkin()->getName(), "custom-girl");
    EXPECT_EQ(composed(*role), "dress hair");

    dress()->getDressedTheCloth(vesk::ClothesPartType_Coat, 2);
    dress()->getDressedTheCloth(vesk::ClothesPartType_Pants, 2);
    dress()->updateRoleSkin(role);
    EXPECT_EQ(composed(*role), "pants coat hair") << "the suit's own skin and the hair";

    // Marks the worn pieces as bought without paying, so that they can be saved as worn. The dress
    // place is null under a coat and pants, hence the check.
    for (const auto& piece : dress()->getCurrentDressedClothes())
        if (piece) piece->setPurchaseOver();
    dress()->saveAllClothes();
    load();
    ASSERT_NE(dress()->getCurrentDressedSuit(), nullptr) << "computed at load";
    EXPECT_EQ(dress()->getCurrentDressedSuit()->skin, "suit_gala");
}

TEST_F(DressUpTest, AThousandReDressingsKeepOneBuiltSkin) {
    load();
    eng::RefPtr<vesk::RoleAniplayer> role(dress()->getCurrentRole("idle", true));
    ASSERT_NE(role.get(), nullptr);
    const auto coats = dress()->getCoatsList();
    // The index cycles through the three coats, so the gala coat comes up repeatedly but never
    // with its matching pants. The last step is 999 % 3 = 0, the white coat.
    for (int i = 0; i < 1000; ++i) {
        dress()->getDressOneClothAndGetOffOld(coats[std::size_t(i) % coats.size()]);
        dress()->updateRoleSkin(role.get());
        ASSERT_EQ(role->getSkeleton()->getSkin(), role->getBuiltSkin());
    }
    EXPECT_EQ(composed(*role), "pants coat hair");
}

TEST_F(DressUpTest, BuyingChargesOncePerPieceAndStopsAtTooLittleGold) {
    load();
    // The copied lists still point at the system's own pieces, so the bought flags read further
    // down show later purchases.
    auto coats = dress()->getCoatsList();
    auto pants = dress()->getPantsList();
    setGolds(600);
    EXPECT_TRUE(dress()->buyClothes(coats[1]));  // 300
    EXPECT_TRUE(dress()->buyClothes(coats[1]));
    EXPECT_EQ(user->getGolds(), 300) << "a piece bought twice is charged once";
    EXPECT_EQ(raw(ChangeClothesSystem::kBoughtKey), "0,2,4,6,7,1,");

    // Red coat bought; the gala pants (450) cannot be paid after the black pants (200).
    dress()->getDressedTheCloth(vesk::ClothesPartType_Coat, 2);  // gala coat, 500
    dress()->getDressedTheCloth(vesk::ClothesPartType_Pants, 2);
    // Of 600 gold the gala coat takes 500. The 100 left is below the 450 for the gala pants, so
    // buying stops there with the coat kept.
    setGolds(600);
    dress()->buyCurrentDressUpClothes();
    EXPECT_EQ(user->getGolds(), 100) << "the coat bought, the pants not";
    EXPECT_TRUE(coats[2]->bought);
    EXPECT_FALSE(pants[2]->bought);
    EXPECT_EQ(raw(ChangeClothesSystem::kWornKey), "-") << "not every worn piece bought: nothing worn saved";
    EXPECT_EQ(worn(), "- - hair_short dress_pink") << "the stored pieces come back";
    EXPECT_EQ(raw(ChangeClothesSystem::kBoughtKey), "0,2,4,6,7,1,5,");
}

TEST_F(DressUpTest, UnlockingKeepsPurchasesAndCollectedSuitAwards) {
    load();
    setGolds(1000);
    ASSERT_TRUE(dress()->buyClothes(dress()->getHairsList()[2]));
    dress()->setSuitAwardAlreadyGet(*dress()->getSuitsList()[1]);
    dress()->unlockSystem();
    EXPECT_EQ(raw(ChangeClothesSystem::kBoughtKey), "0,2,4,6,7,9,");
    // One index per place in the order coat, pants, hair, dress, with -1 for none: here the long
    // hair and the pink dress.
    EXPECT_EQ(raw(ChangeClothesSystem::kWornKey), "-1,-1,1,0,");
    EXPECT_EQ(raw(ChangeClothesSystem::kSuitAwardKey), "1,");
    EXPECT_EQ(worn(), "- - hair_long dress_pink");
    load();
    EXPECT_TRUE(dress()->getHairsList()[2]->bought);
    EXPECT_TRUE(dress()->checkSuitAwardAlreadyGet(*dress()->getSuitsList()[1]));
}

TEST_F(DressUpTest, StoredIndexesAndIdsOutsideTheTablesAreSkipped) {
    // 99, -4 and x name no piece; 0 and 3 do, and 3 is the black pants checked below.
    eng::UserStore::instance()->setString(ChangeClothesSystem::kBoughtKey, "0,99,-4,x,3,");
    // Coat 7 and pants -5 are outside their lists and become none, hair 2 is the bun, dress 1 is
    // the blue one, and the fifth number has no place to go.
    eng::UserStore::instance()->setString(ChangeClothesSystem::kWornKey, "7,-5,2,1,9,");
    load();
    EXPECT_EQ(worn(), "- - hair_bun dress_blue");
    EXPECT_TRUE(dress()->getPantsList()[1]->bought);
    EXPECT_TRUE(dress()->checkAllClothesIsSave()) << "indexes naming no piece are worn as none";
}

} // namespace
} // namespace gametest
