#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "eng/Math.h"
#include "eng/Ref.h"
#include "game/meta/ChangeClothesSystem.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

class RoleAniplayer;

enum PageIndex : int {
    PageIndex_Coats = 0,
    PageIndex_Pants = 1,
    PageIndex_Hairs = 2,
    PageIndex_Suits = 3,
    PageIndex_Dresses = 4,
    PageIndex_All = 5,
};

// One card of the wardrobe: a piece of clothes or a suit, on the control
// "or26" of the layout "dress".
class ClothesNode : public qk::CreateT<ClothesNode, qk::UIBase> {
public:
    using ClothesPtr = ChangeClothesSystem::ClothesPtr;
    using ClothesCallback = std::function<void(const ClothesPtr& clothes, bool bought)>;
    using SuitCallback = std::function<void(const std::shared_ptr<Suit>& suit)>;
    enum Type { Type_Unlocked = 1, Type_Bought = 2, Type_Locked = 3, Type_Suit = 4 };

    static ClothesNode* create(const ClothesPtr& clothes, ClothesCallback callback);
    static ClothesNode* create(const std::shared_ptr<Suit>& suit, SuitCallback callback);

    int getType() const { return _type; }
    const ClothesPtr& getClothes() const { return _clothes; }
    const std::shared_ptr<Suit>& getSuit() const { return _suit; }
    qk::UIBase* getControl() const { return _control; }
    // Redraws the card for its type as computed when it was made.
    void RefershUI();
    void onTap();

private:
    bool initControl();
    void UpdateBtnType();
    void UpdateStateWithClothData();
    void UpdateStateWithSuitData();

    qk::UIBase* _control = nullptr;
    ClothesPtr _clothes;
    std::shared_ptr<Suit> _suit;
    int _type = Type_Locked;
    ClothesCallback _clothesCallback;
    SuitCallback _suitCallback;
};

// The wardrobe page "dress": the character in what is tried on, five pages
// of cards, save and buy, and the suit reward. State changes go through the
// dress-up system.
class UIFormDressed : public qk::CreateSimpleT<UIFormDressed, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "dress";
    static constexpr const char* kRoleAnimation = "wardrobe";
    static constexpr int kUnlockLevel = 20;
    enum Button { Button_Save = 0, Button_Buy = 1 };

    explicit UIFormDressed(const qk::CustomControlCreateFuncParameters& parameters);
    ~UIFormDressed() override;

    void checkUnlock();
    void changePageToIndex(int page);
    void refershAllUI();
    void initAllListView();
    int getCurrentPage() const { return _page; }
    RoleAniplayer* getRole() const { return _role.get(); }
    // The cards of a page's list in list order (the opened suit's on page 3
    // once a suit was tapped).
    std::vector<ClothesNode*> getCards(int page) const;
    void tapSuitReward();

private:
    using ClothesPtr = ChangeClothesSystem::ClothesPtr;

    void initList();
    void initListView(int page);
    void fillClothesList(int page, const std::vector<ClothesPtr>& pieces, bool suitCards);
    void closeList(qk::UIBase* list);
    void refreshPageCards(int page);
    void changeButtonEnable(int button, bool on);
    void refershGoldCount();
    void refershSaveAndBuyButtonState();
    void onClothesTapped(const ClothesPtr& clothes);
    void onSuitTapped(const std::shared_ptr<Suit>& suit);
    void openSuit(const std::shared_ptr<Suit>& suit);
    void hideSuitPanel();
    // Runs on the next main-thread turn while this form lives.
    void post(std::function<void(UIFormDressed*)> job);

    eng::Vec2 _shownPosition;
    const eng::Vec2 _hiddenPosition{-10000, -10000};
    int _page = PageIndex_Coats;
    eng::WeakRef<RoleAniplayer> _role;
    std::vector<std::pair<ClothesPtr, eng::WeakRef<ClothesNode>>> _cards;
    std::vector<eng::WeakRef<ClothesNode>> _suitCards;
    std::vector<eng::WeakRef<ClothesNode>> _suitList;
    std::shared_ptr<Suit> _openedSuit;
    ClothesNode::ClothesCallback _clothesCallback;
    ClothesNode::SuitCallback _suitCallback;
    bool _firstTime = true;
};

} // namespace vesk
