/*
 * Opens the wardrobe page, taps its tabs, cards and buttons as a player would, and compares the
 * result with short strings. The helpers turn the cards, the worn pieces and the visible buttons
 * into text, so one comparison covers a whole state. Tapping a card changes what the clothes
 * system has on and posts a refresh of the page, so a frame must run before the page is read.
 * Clothes that are only tried on are dropped again by a page switch or by closing the form, while
 * bought and worn pieces are kept in the user store.
 */
#include "MetaFormFixture.h"

#include <string>
#include <vector>

#include "eng/UserStore.h"
#include "game/meta/ChangeClothesSystem.h"
#include "game/meta/RoleAniplayer.h"
#include "game/meta/UIFormDressed.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "skel/Skin.h"
#include "veskCore/component/ui/controls/UIAniBox.h"

namespace gametest {
namespace {

using vesk::ChangeClothesSystem;
using vesk::ClothesNode;
using vesk::UIFormDressed;

// The wardrobe page on the demo clothes (see DressUpTest) for a player at
// top level 40: the gala coat (level 20) is open, the gala pants (60) not.
class DressFormTest : public MetaFormTest {
protected:
    // The player's level is set before the clothes system is built anew and before a page opens,
    // so the cards are judged for level 40.
    void SetUp() override {
        MetaFormTest::SetUp();
        user->setTopLevelId(40);
        ChangeClothesSystem::destroyInstance();
        dress()->initClothesSystem();
    }
    void TearDown() override {
        // The forms go first and get a frame to finish, because they use the clothes system that
        // is destroyed next.
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(1);
        ChangeClothesSystem::destroyInstance();
        MetaFormTest::TearDown();
    }
    static ChangeClothesSystem* dress() { return ChangeClothesSystem::getInstance(); }
    UIFormDressed* openDress() {
        auto* form = open<UIFormDressed>(UIFormDressed::kFormName);
        return form;
    }
    // "skin:type" per card, with the card parts shown: b badge, u unlocked,
    // l locked, o owned picture, s for-sale picture, x locked picture, t touchable.
    static std::string cards(UIFormDressed* form, int page) {
        // The letters follow the order of the table, with t last. "coat_red:1 bust" is thus a card
        // of type 1 with its badge, unlocked and for-sale parts, which takes touches. A suit also
        // gets its count, such as "3/3".
        std::string out;
        for (ClothesNode* card : form->getCards(page)) {
            qk::UIBase* c = card->getControl();
            std::string parts;
            const std::pair<const char*, char> flags[] = {{"or14", 'b'}, {"or20", 'u'}, {"or17", 'l'},
                                                          {"or13", 'o'}, {"or15", 's'}, {"or18", 'x'}};
            for (const auto& [name, letter] : flags)
                if (shown(widgets::child(c, name))) parts += letter;
            if (widgets::child(c, "bt5")->getEnableUserTouch()) parts += 't';
            // A card holds either a piece of clothing or a suit, so without clothes the suit gives
            // the name.
            const std::string name = card->getClothes() ? card->getClothes()->skin : card->getSuit()->name;
            const std::string extra = card->getSuit() ? " " + text(widgets::child(c, "tb18")) : "";
            out += (out.empty() ? "" : ", ") + name + ":" + std::to_string(card->getType()) + " " + parts + extra;
        }
        return out;
    }
    // Finds a piece by its skin or a suit by its name, and returns null if the page has neither.
    static ClothesNode* card(UIFormDressed* form, int page, const std::string& skin) {
        for (ClothesNode* c : form->getCards(page))
            if ((c->getClothes() && c->getClothes()->skin == skin) || (c->getSuit() && c->getSuit()->name == skin))
                return c;
        return nullptr;
    }
    // Shows the page by its tab and taps the card.
    void tryOn(UIFormDressed* form, int page, const std::string& skin) {
        // Indexed by page, and the buttons don't run in number order: page 2 is opened by bt6.
        static const char* tabs[] = {"bt1", "bt2", "bt6", "bt4", "bt3"};
        // The tab of the page on show is hidden, so it is tapped only when the page really
        // changes.
        if (form->getCurrentPage() != page) tap(form, tabs[page]);
        ClothesNode* c = card(form, page, skin);
        ASSERT_NE(c, nullptr) << skin;
        tap(widgets::child(c->getControl(), "bt5"));
        // The tap only posts the refresh; this frame carries it out.
        frames(1);
    }
    // A child that isn't found counts as not touchable.
    static bool takesTouches(qk::UIBase* form, const char* name) {
        qk::UIBase* child = form->getChildByName(name);
        return child && child->getEnableUserTouch();
    }
    // The four slots are coat, pants, hair and dress, and an empty one reads "-". The stored
    // outfit is therefore "- - hair_short dress_pink".
    static std::string worn() {
        std::string out;
        for (const auto& piece : dress()->getCurrentDressedClothes())
            out += (out.empty() ? "" : " ") + (piece ? piece->skin : "-");
        return out;
    }
    // "save", "buy PRICE" or "-": the buttons shown.
    static std::string buttons(UIFormDressed* form) {
        std::string out;
        if (visible(form, "bt7") && takesTouches(form, "bt7")) out += "save";
        if (visible(form, "bt8") && takesTouches(form, "bt8"))
            out += std::string(out.empty() ? "" : " ") + "buy " + text(form->getChildByName("tb9"));
        return out.empty() ? "-" : out;
    }
};

TEST_F(DressFormTest, CardsComeUnlockedAndBoughtFirstWithTheirTypes) {
    UIFormDressed* form = openDress();
    ASSERT_NE(form, nullptr);
    // Bought cards (2) come before those for sale (1), and locked ones (3) come last: the gala
    // pants need level 60 and the player has 40.
    EXPECT_EQ(cards(form, vesk::PageIndex_Coats), "coat_white:2 uot, coat_red:1 bust, coat_gala:1 bust");
    EXPECT_EQ(cards(form, vesk::PageIndex_Pants), "pants_blue:2 uot, pants_black:1 bust, pants_gala:3 lx");
    EXPECT_EQ(cards(form, vesk::PageIndex_Hairs), "hair_short:2 uot, hair_long:2 uot, hair_bun:1 bust");
    EXPECT_EQ(cards(form, vesk::PageIndex_Dresses), "dress_pink:2 uot, dress_blue:1 bust");
    EXPECT_EQ(cards(form, vesk::PageIndex_Suits), "Everyday:4 uot 3/3, Gala:4 uot 0/3");

    // Only the first page's list is on screen, its highlight up and its tab hidden.
    EXPECT_TRUE(visible(form, "tb1"));
    for (const char* other : {"tb2", "tb7", "tb4", "tb3"}) EXPECT_FALSE(visible(form, other)) << other;
    EXPECT_TRUE(visible(form, "or7"));
    EXPECT_FALSE(visible(form, "bt1"));
    EXPECT_EQ(buttons(form), "-");
}

TEST_F(DressFormTest, TheLockCoverLeavesAboveLevelTwenty) {
    // The two levels on either side of the limit: at 20 the cover is still there, at 21 it must be
    // gone.
    for (int top : {20, 21}) {
        user->setTopLevelId(top);
        UIFormDressed* form = openDress();
        qk::UIBase* cover = form->getChildByName("or39");
        // A cover that was taken out may be missing altogether or merely have no parent; both
        // count as gone.
        EXPECT_EQ(cover && cover->getParent(), top == 20) << top;
        // The page waits off screen beside the map: its cover's colour must
        // not stretch over the screen from there.
        auto* box = dynamic_cast<qk::UIAniBox*>(cover);
        if (top == 20 && box && box->getColorBox()) {
            EXPECT_LE(box->getColorBox()->getBoundingBox().size.width, 720.0f);
        }
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(1);
    }
}

TEST_F(DressFormTest, SaveAndBuyFollowWhatIsTriedOn) {
    // A coat takes the dress off and brings pants with it. Going to another page first puts the
    // stored pieces back, so after the red coat and then the bun only the bun is still tried on,
    // and the price is 150, not 300 and 150 together.
    const struct {
        const char* name;
        std::vector<std::pair<int, const char*>> tries;
        const char* worn;
        const char* buttons;
    } cases[] = {
        {"a coat not bought", {{vesk::PageIndex_Coats, "coat_red"}}, "coat_red pants_blue hair_short -", "buy 300"},
        {"two not bought", {{vesk::PageIndex_Coats, "coat_red"}, {vesk::PageIndex_Hairs, "hair_bun"}},
         "- - hair_bun dress_pink", "buy 150"},
        {"bought pieces not saved", {{vesk::PageIndex_Coats, "coat_white"}}, "coat_white pants_blue hair_short -", "save"},
        {"back to the stored pieces",
         {{vesk::PageIndex_Coats, "coat_white"}, {vesk::PageIndex_Dresses, "dress_pink"}},
         "- - hair_short dress_pink", "-"},
        {"a bought hair on the stored dress", {{vesk::PageIndex_Hairs, "hair_long"}}, "- - hair_long dress_pink", "save"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the stored outfit, whatever the one before it left on.
        dress()->resetRoleClothes();
        UIFormDressed* form = openDress();
        for (const auto& [page, skin] : c.tries) tryOn(form, page, skin);
        EXPECT_EQ(worn(), c.worn);
        EXPECT_EQ(buttons(form), c.buttons);
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(1);
    }
}

TEST_F(DressFormTest, APageSwitchOrLeavingPutsTheStoredPiecesBack) {
    UIFormDressed* form = openDress();
    tryOn(form, vesk::PageIndex_Coats, "coat_red");
    ASSERT_EQ(worn(), "coat_red pants_blue hair_short -");
    // Switching the tab alone must drop the coat, with no card tapped on the new page.
    tap(form, "bt2");
    EXPECT_EQ(worn(), "- - hair_short dress_pink");
    EXPECT_EQ(buttons(form), "-");

    tryOn(form, vesk::PageIndex_Coats, "coat_red");
    ASSERT_EQ(worn(), "coat_red pants_blue hair_short -");
    // Closing the form must do the same, so the clothes system is asked after the form has gone.
    qk::UIManager::getInstance()->removeAllPopUpForm();
    frames(2);
    EXPECT_EQ(worn(), "- - hair_short dress_pink");
}

TEST_F(DressFormTest, BuyChargesTheTriedPiecesOrOpensTheShop) {
    // The red coat costs 300. With 100 gold nothing changes and the shop opens; with 1000 gold,
    // 700 remain, the coat's number 1 joins the bought list, and the worn slots become coat 1,
    // pants 0, hair 0 and no dress.
    const struct {
        int golds;
        const char* bought;
        int goldsAfter;
        bool shop;
        const char* worn;
    } cases[] = {
        // Refused first: a bought flag stays on the shared clothes row.
        {100, "0,2,4,6,7,", 100, true, "-1,-1,0,0,"},
        {1000, "0,2,4,6,7,1,", 700, false, "1,0,0,-1,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golds);
        ChangeClothesSystem::destroyInstance();
        // The saved keys are removed while no clothes system exists, so the new one starts from
        // the default clothes and not from the previous case.
        eng::UserStore::instance()->remove(ChangeClothesSystem::kBoughtKey);
        eng::UserStore::instance()->remove(ChangeClothesSystem::kWornKey);
        dress()->initClothesSystem();
        user->setGolds(c.golds);
        UIFormDressed* form = openDress();
        tryOn(form, vesk::PageIndex_Coats, "coat_red");
        tap(form, "bt8");
        frames(1);
        EXPECT_EQ(user->getGolds(), c.goldsAfter);
        // The fallback is the starting set, so a refused purchase passes whether the key was never
        // written or still holds the same list.
        EXPECT_EQ(eng::UserStore::instance()->getString(ChangeClothesSystem::kBoughtKey, "0,2,4,6,7,"), c.bought);
        EXPECT_EQ(eng::UserStore::instance()->getString(ChangeClothesSystem::kWornKey, "-1,-1,0,0,"), c.worn);
        EXPECT_EQ(isOpen("shop"), c.shop);
        EXPECT_EQ(buttons(form), "-");
        if (!c.shop) {
            // The card changes its type on the open page, without the form being opened again.
            EXPECT_EQ(card(form, vesk::PageIndex_Coats, "coat_red")->getType(), ClothesNode::Type_Bought);
        }
        qk::UIManager::getInstance()->removeAllPopUpForm();
        frames(1);
    }
}

TEST_F(DressFormTest, ASuitRewardIsGivenOnceAndItsPanelStaysHiddenAfter) {
    UIFormDressed* form = openDress();
    tap(form, "bt4");
    // The gala suit's pieces are not owned: the panel shows 0 of 3 without a claim.
    tap(widgets::child(card(form, vesk::PageIndex_Suits, "Gala")->getControl(), "bt5"));
    frames(1);
    EXPECT_TRUE(visible(form, "or21"));
    EXPECT_EQ(text(form->getChildByName("tb11")) + "/" + text(form->getChildByName("tb13")), "0/3");
    EXPECT_FALSE(takesTouches(form, "bt9"));
    EXPECT_EQ(cards(form, vesk::PageIndex_Suits), "coat_gala:1 bust, hair_bun:1 bust, pants_gala:3 lx");

    // The everyday suit is owned from the start: its reward of 100 gold once.
    qk::UIManager::getInstance()->removeAllPopUpForm();
    frames(1);
    form = openDress();
    tap(form, "bt4");
    // Noted before the claim, so that the check is for the gain of 100 and not for a fixed
    // balance.
    const int golds = user->getGolds();
    tap(widgets::child(card(form, vesk::PageIndex_Suits, "Everyday")->getControl(), "bt5"));
    frames(1);
    EXPECT_EQ(text(form->getChildByName("tb11")) + "/" + text(form->getChildByName("tb13")), "3/3");
    ASSERT_TRUE(takesTouches(form, "bt9"));
    tap(form, "bt9");
    EXPECT_EQ(user->getGolds(), golds + 100);
    EXPECT_EQ(eng::UserStore::instance()->getString(ChangeClothesSystem::kSuitAwardKey, ""), "0,");
    EXPECT_TRUE(isOpen("tips_2"));
    EXPECT_FALSE(visible(form, "or21"));
    // Calls the claim directly, past the button that no longer takes touches, so the claim itself
    // must refuse a second reward.
    form->tapSuitReward();
    EXPECT_EQ(user->getGolds(), golds + 100) << "a replayed claim";

    qk::UIManager::getInstance()->removeAllPopUpForm();
    frames(1);
    // A new form must learn from the clothes system that the reward was collected, since nothing
    // of the old form is left.
    form = openDress();
    tap(form, "bt4");
    tap(widgets::child(card(form, vesk::PageIndex_Suits, "Everyday")->getControl(), "bt5"));
    frames(1);
    EXPECT_FALSE(visible(form, "or21")) << "collected already";
    EXPECT_FALSE(takesTouches(form, "bt9"));
}

TEST_F(DressFormTest, PostedRefreshesOfARemovedFormDoNothing) {
    // One round for a piece and one for a suit, because both kinds of tap post a refresh.
    for (bool suit : {false, true}) {
        SCOPED_TRACE(suit);
        UIFormDressed* form = openDress();
        if (suit) {
            tap(form, "bt4");
            // Taps without running a frame, so the refresh is still waiting when the form is
            // removed. tryOn would run that frame and miss the case.
            card(form, vesk::PageIndex_Suits, "Everyday")->onTap();
        } else {
            card(form, vesk::PageIndex_Coats, "coat_red")->onTap();
        }
        qk::UIManager::getInstance()->removeAllPopUpForm();
        // The waiting refresh comes due in these frames and must neither touch the removed form
        // nor bring it back.
        frames(3);
        EXPECT_FALSE(isOpen(UIFormDressed::kFormName));
    }
}

TEST_F(DressFormTest, TheCharacterWearsWhatIsTriedOn) {
    UIFormDressed* form = openDress();
    vesk::RoleAniplayer* role = form->getRole();
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->getParent(), form->getChildByName("or3"));
    // Counts the parts of the skin the character has built, with 0 as long as there is none.
    auto parts = [role] { return role->getBuiltSkin() ? role->getBuiltSkin()->getAttachments().size() : 0u; };
    EXPECT_EQ(parts(), 2u) << "dress and hair";
    tryOn(form, vesk::PageIndex_Coats, "coat_red");
    // The coat replaces the dress and brings pants, so two parts become three. The same character
    // object is asked again, so it must have rebuilt its skin by itself.
    EXPECT_EQ(parts(), 3u) << "coat, pants and hair, on the broadcast";
}

} // namespace
} // namespace gametest
