/*
 * Runs the dress-up form: five pages of cards, a character wearing the current choice, save and
 * buy buttons, and a panel for suit rewards. A tap on a clothes card changes the worn slots in
 * ChangeClothesSystem, which asks for a redraw of the character, and then the form picks the
 * button to show. Card redraws and the opening of a suit are posted to run later, so a card is not
 * removed inside its own tap. Cards are held by weak references because the list views may drop
 * them. Closing the form puts the stored clothes back on.
 */
#include "game/meta/UIFormDressed.h"

#include <algorithm>
#include <cstdio>

#include "app/CommonTools.h"
#include "eng/Director.h"
#include "eng/Scheduler.h"
#include "eng/UserStore.h"
#include "game/meta/RoleAniplayer.h"
#include "game/story/DialogueSystem.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/UIFormShowAward.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "profile/UserManager.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/UIAniBox.h"
#include "veskCore/component/ui/lists/UIListView.h"

namespace vesk {
namespace {

struct PageControls {
    const char* list;
    const char* highlight;
    const char* tab;
};
// Row p belongs to page p, so the rows must follow the PageIndex values and kPageCount must equal
// their number.
constexpr PageControls kPages[] = {
    {"tb1", "or7", "bt1"}, {"tb2", "or8", "bt2"}, {"tb7", "or19", "bt6"}, {"tb4", "or10", "bt4"}, {"tb3", "or9", "bt3"},
};
constexpr int kPageCount = 5;

// Guards each use of a page number as an index into kPages.
bool isPage(int page) { return page >= PageIndex_Coats && page < kPageCount; }

// The part a clothes page lists; -1 for the suits page.
int pagePart(int page) {
    switch (page) {
    case PageIndex_Coats: return ClothesPartType_Coat;
    case PageIndex_Pants: return ClothesPartType_Pants;
    case PageIndex_Hairs: return ClothesPartType_Hair;
    case PageIndex_Dresses: return ClothesPartType_Dress;
    default: return -1;
    }
}

std::vector<ChangeClothesSystem::ClothesPtr> piecesOfPage(int page) {
    const ChangeClothesSystem* dress = ChangeClothesSystem::getInstance();
    switch (page) {
    case PageIndex_Coats: return dress->getCoatsList();
    case PageIndex_Pants: return dress->getPantsList();
    case PageIndex_Hairs: return dress->getHairsList();
    case PageIndex_Dresses: return dress->getDressesList();
    // The suits page gets nothing here, as initListView fills it with suit cards itself.
    default: return {};
    }
}

// Unlocked before locked; among unlocked, bought first; then by id.
void sortCards(std::vector<ChangeClothesSystem::ClothesPtr>& pieces) {
    // Empty entries go first, because both the loop and the comparison below read through the
    // pointers.
    pieces.erase(std::remove(pieces.begin(), pieces.end(), nullptr), pieces.end());
    for (const auto& piece : pieces) piece->updateState();
    // For example, locked piece 1, unlocked piece 2 and bought, unlocked piece 5 come out as 5, 2,
    // 1. Locked pieces are ordered by id alone, whether bought or not.
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) {
        if (a->unlocked != b->unlocked) return a->unlocked;
        if (a->unlocked && a->bought != b->bought) return a->bought;
        return a->id < b->id;
    });
}

// A missing control or one of another class fails the cast and is left alone.
void setAnimation(qk::UIBase* holder, const qk::AnimationID& id) {
    if (auto* box = dynamic_cast<qk::UIAniBox*>(holder)) box->setAnimationID(id);
}

qk::UIListView* listOf(qk::UIBase* form, int page) {
    return isPage(page) ? dynamic_cast<qk::UIListView*>(form->getChildByName(kPages[page].list)) : nullptr;
}

} // namespace

// ---- ClothesNode ----

ClothesNode* ClothesNode::create(const ClothesPtr& clothes, ClothesCallback callback) {
    if (!clothes) return nullptr;
    ClothesNode* node = CreateT::create();
    if (!node) return nullptr;
    // The data and callback must be set before initControl, which reads them to choose the card's
    // type and draw it.
    node->_clothes = clothes;
    node->_clothesCallback = std::move(callback);
    if (!node->initControl()) return nullptr;
    return node;
}

ClothesNode* ClothesNode::create(const std::shared_ptr<Suit>& suit, SuitCallback callback) {
    if (!suit) return nullptr;
    ClothesNode* node = CreateT::create();
    if (!node) return nullptr;
    node->_suit = suit;
    node->_suitCallback = std::move(callback);
    if (!node->initControl()) return nullptr;
    return node;
}

bool ClothesNode::initControl() {
    _control = widgets::createControl(UIFormDressed::kFormName, "or26");
    if (!_control) return false;
    _control->setPosition(eng::Vec2(0, 0));
    _control->setVisible(true);
    addChild(_control);
    setContentSize(_control->getContentSize());
    // Brings the unlocked flag up to date before UpdateBtnType reads it.
    if (_clothes) _clothes->updateState();
    UpdateBtnType();
    if (qk::UIBase* button = widgets::child(_control, "bt5"))
        button->setTouchEndCallback([this](qk::UIBase*) { onTap(); });
    RefershUI();
    return true;
}

// RefershUI does not work the type out again, so a built card keeps its look after a purchase. The
// list message sent by buyClothes replaces the cards, and the new ones get the right type.
void ClothesNode::UpdateBtnType() {
    if (_suit) _type = Type_Suit;
    else if (!_clothes->unlocked) _type = Type_Locked;
    else _type = _clothes->bought ? Type_Bought : Type_Unlocked;
}

void ClothesNode::RefershUI() {
    if (_type == Type_Suit) UpdateStateWithSuitData();
    else UpdateStateWithClothData();
    // A suit card has no _clothes, so its selection mark stays hidden.
    widgets::setVisible(widgets::child(_control, "or24"), _clothes && _clothes->selected);
}

// One of three pictures is shown: "or18" when locked, "or15" when unlocked but not bought, "or13"
// when bought. The price control "or14" goes with the second state.
void ClothesNode::UpdateStateWithClothData() {
    auto part = [this](const char* name) { return widgets::child(_control, name); };
    const bool unlocked = _type != Type_Locked;
    widgets::setVisible(part("tb17"), true);
    widgets::setVisible(part("tb18"), false);
    widgets::setVisible(part("or14"), _type == Type_Unlocked);
    setAnimation(part("or15"), _clothes->icon);
    setAnimation(part("or13"), _clothes->icon);
    setAnimation(part("or18"), _clothes->lockedIcon);
    widgets::setText(part("tb5"), _clothes->price);
    widgets::setText(part("tb6"), _clothes->unlockLevel);
    widgets::setVisible(part("or20"), unlocked);
    widgets::setVisible(part("or17"), !unlocked);
    // A locked card takes no touch, and onTap checks the type again.
    if (qk::UIBase* button = part("bt5")) button->setEnableUserTouch(unlocked);
    widgets::setVisible(part("or18"), !unlocked);
    widgets::setVisible(part("or15"), _type == Type_Unlocked);
    widgets::setVisible(part("or13"), _type == Type_Bought);
}

void ClothesNode::UpdateStateWithSuitData() {
    auto part = [this](const char* name) { return widgets::child(_control, name); };
    widgets::setVisible(part("tb17"), false);
    widgets::setVisible(part("or14"), false);
    widgets::setVisible(part("tb18"), true);
    char progress[32];
    // Shows owned parts out of all parts, such as "2/5".
    std::snprintf(progress, sizeof progress, "%d/%d", static_cast<int>(_suit->getAlreadyGetPart().size()),
                  static_cast<int>(_suit->getAllPart().size()));
    widgets::setText(part("tb18"), std::string(progress));
    setAnimation(part("or13"), _suit->icon);
    for (const char* name : {"or15", "or18", "or17"}) widgets::setVisible(part(name), false);
    widgets::setVisible(part("or13"), true);
    widgets::setVisible(part("or20"), true);
    if (qk::UIBase* button = part("bt5")) button->setEnableUserTouch(true);
}

void ClothesNode::onTap() {
    if (_type == Type_Suit) {
        if (_suitCallback) _suitCallback(_suit);
        return;
    }
    if (_type == Type_Locked) return;
    // The callback may rebuild the lists; the piece outlives this card.
    const ClothesPtr clothes = _clothes;
    if (_clothesCallback) _clothesCallback(clothes, _type == Type_Bought);
    // Set after the callback because the redraw it posts reads this flag to mark the tapped card,
    // then clears the flag on all pieces.
    clothes->selected = true;
}

// ---- UIFormDressed ----

UIFormDressed::UIFormDressed(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    initList();
    checkUnlock();
}

// Drops whatever was tried on but not saved, so it does not stay on the character after the form
// is gone.
UIFormDressed::~UIFormDressed() { ChangeClothesSystem::getInstance()->resetRoleClothes(); }

// The job holds a weak reference, so it is skipped if the form has been destroyed before it runs.
void UIFormDressed::post(std::function<void(UIFormDressed*)> job) {
    eng::WeakRef<UIFormDressed> self(this);
    eng::Director::instance()->getScheduler()->performInMainThread([self, job = std::move(job)] {
        if (UIFormDressed* form = self.get()) job(form);
    });
}

void UIFormDressed::initList() {
    // Remembers the visible place from the first page's list before changePageToIndex starts
    // moving lists away.
    if (qk::UIBase* first = getChildByName(kPages[0].list)) _shownPosition = first->getPosition();
    ChangeClothesSystem* dress = ChangeClothesSystem::getInstance();
    // Both callbacks must exist before initListView below, because each card takes its own copy
    // when it is created.
    _clothesCallback = [this](const ClothesPtr& clothes, bool) { onClothesTapped(clothes); };
    _suitCallback = [this](const std::shared_ptr<Suit>& suit) { onSuitTapped(suit); };

    qk::UIManager* ui = qk::UIManager::getInstance();
    ui->registerUIRefreshFunctionWithName("CheckClothesUIUnlock", this, [this] { checkUnlock(); });
    ui->registerUIRefreshFunctionWithName("RefershAllClothesUI", this, [this] {
        ChangeClothesSystem::getInstance()->resetRoleClothes();
        refershAllUI();
    });
    ui->registerUIRefreshFunctionWithName("RefershAllClothesListView", this, [this] { initAllListView(); });
    ui->registerUIRefreshFunctionWithName("RefershRoleClothes", this, [this] {
        // _role may still be empty when this runs; updateRoleSkin accepts null.
        ChangeClothesSystem::getInstance()->updateRoleSkin(_role.get());
    });

    initListView(PageIndex_All);
    for (int page = 0; page < kPageCount; ++page)
        onTap(this, kPages[page].tab, [this, page](qk::UIBase*) { changePageToIndex(page); });
    onTap(this, "bt7", [this](qk::UIBase*) {
        ChangeClothesSystem::getInstance()->saveAllClothes();
        changeButtonEnable(Button_Save, false);
    });
    onTap(this, "bt8", [this](qk::UIBase*) {
        // This call either saves the outfit or puts the stored one back. No unbought piece is left
        // on in either case, so the buy button can go.
        ChangeClothesSystem::getInstance()->buyCurrentDressUpClothes();
        changeButtonEnable(Button_Buy, false);
        refreshPageCards(_page);
    });
    if (qk::UIBase* holder = getChildByName("or3")) {
        if (RoleAniplayer* role = dress->getCurrentRole(kRoleAnimation, true)) {
            holder->addChild(role);
            _role = role;
        }
    }
    changeButtonEnable(Button_Save, false);
    changeButtonEnable(Button_Buy, false);
    // The flag is still true during this first page change, which keeps changePageToIndex from
    // resetting the clothes while the form is being built.
    if (_firstTime) {
        changePageToIndex(PageIndex_Coats);
        _firstTime = false;
    }
}

// Removes the cover once the unlock conversation is over or the player's top level is above
// kUnlockLevel. Being exactly at that level is not enough without the conversation. A repeated
// call finds no cover and does nothing.
void UIFormDressed::checkUnlock() {
    const bool over = DialogueSystem::getInstance()->checkConversationOver(kUnlockLevel) == 1;
    if (!over && UserManager::getInstance()->getTopLevelId() <= kUnlockLevel) return;
    if (qk::UIBase* cover = getChildByName("or39")) cover->removeFromParent();
}

// Rebuilding also closes an opened suit, so the suits page lists whole suits again.
void UIFormDressed::initAllListView() {
    _cards.clear();
    _suitCards.clear();
    _openedSuit.reset();
    initListView(PageIndex_All);
}

void UIFormDressed::initListView(int page) {
    if (page == PageIndex_All) {
        for (int p = 0; p < kPageCount; ++p) initListView(p);
        return;
    }
    // This page holds suits, not pieces, so its cards go into _suitList and skip the sorting.
    if (page == PageIndex_Suits) {
        qk::UIListView* list = listOf(this, page);
        if (!list) return;
        list->removeAllItems();
        _suitList.clear();
        for (const auto& suit : ChangeClothesSystem::getInstance()->getSuitsList()) {
            if (ClothesNode* card = ClothesNode::create(suit, _suitCallback)) {
                list->pushBackCustomItem(card);
                _suitList.emplace_back(card);
            }
        }
        closeList(list);
        return;
    }
    fillClothesList(page, piecesOfPage(page), false);
}

void UIFormDressed::fillClothesList(int page, const std::vector<ClothesPtr>& pieces, bool suitCards) {
    qk::UIListView* list = listOf(this, page);
    if (!list) return;
    list->removeAllItems();
    const int part = pagePart(page);
    // Drops records of cards that are gone and of the part being refilled, so a piece is not
    // recorded twice. On the suits page part is -1, which leaves the live cards of the other pages
    // in place.
    _cards.erase(std::remove_if(_cards.begin(), _cards.end(),
                                [part](const auto& entry) { return !entry.second.get() || entry.first->partType == part; }),
                 _cards.end());
    std::vector<ClothesPtr> sorted = pieces;
    sortCards(sorted);
    for (const ClothesPtr& piece : sorted) {
        ClothesNode* card = ClothesNode::create(piece, _clothesCallback);
        if (!card) continue;
        list->pushBackCustomItem(card);
        // Cards of an opened suit are kept apart, since the same piece may also have a card on its
        // own page.
        if (suitCards) _suitCards.emplace_back(card);
        else _cards.emplace_back(piece, card);
    }
    closeList(list);
}

// Adds the two closing controls after the cards, so it must run last each time a list is filled.
void UIFormDressed::closeList(qk::UIBase* list) {
    auto* view = dynamic_cast<qk::UIListView*>(list);
    if (!view) return;
    for (const char* name : {"or44", "or41"}) {
        if (qk::UIBase* tail = widgets::createControl(kFormName, name)) {
            tail->setPosition(eng::Vec2(0, 0));
            tail->setVisible(true);
            view->pushBackCustomItem(tail);
        }
    }
}

std::vector<ClothesNode*> UIFormDressed::getCards(int page) const {
    std::vector<ClothesNode*> out;
    auto add = [&out](const eng::WeakRef<ClothesNode>& card) {
        if (ClothesNode* c = card.get()) out.push_back(c);
    };
    if (page == PageIndex_Suits) {
        // The suits page shows either the pieces of the opened suit or the list of suits, and the
        // cards returned follow that.
        for (const auto& card : _openedSuit ? _suitCards : _suitList) add(card);
        return out;
    }
    const int part = pagePart(page);
    for (const auto& [piece, card] : _cards)
        if (piece->partType == part) add(card);
    return out;
}

void UIFormDressed::refreshPageCards(int page) {
    for (ClothesNode* card : getCards(page)) card->RefershUI();
}

void UIFormDressed::changePageToIndex(int page) {
    if (!isPage(page)) return;
    _page = page;
    refreshPageCards(page);
    for (int p = 0; p < kPageCount; ++p) {
        const bool current = p == page;
        if (qk::UIBase* highlight = getChildByName(kPages[p].highlight)) {
            highlight->setVisible(current);
            highlight->setEnableUserTouch(!current);
        }
        if (qk::UIBase* list = getChildByName(kPages[p].list)) {
            list->setVisible(current);
            // Lists of other pages are moved away as well as hidden.
            list->setPosition(current ? _shownPosition : _hiddenPosition);
        }
        if (qk::UIBase* tab = getChildByName(kPages[p].tab)) tab->setVisible(!current);
    }
    hideSuitPanel();
    changeButtonEnable(Button_Buy, false);
    // Changing page takes off pieces that are not bought, which is why the buy button was switched
    // off just before.
    if (!_firstTime) ChangeClothesSystem::getInstance()->getUpCurrentDressButNotBuyClothes();
}

void UIFormDressed::refershAllUI() {
    changePageToIndex(PageIndex_Coats);
    ChangeClothesSystem::getInstance()->updateRoleSkin(_role.get());
    changeButtonEnable(Button_Save, false);
}

// Turning one button on hides the other, so the two are not offered together. Turning one off
// leaves the other as it is: switching buy off does not bring save back.
void UIFormDressed::changeButtonEnable(int button, bool on) {
    qk::UIBase* save = getChildByName("bt7");
    qk::UIBase* buy = getChildByName("bt8");
    qk::UIBase* mine = button == Button_Save ? save : buy;
    qk::UIBase* other = button == Button_Save ? buy : save;
    // The total has to match the clothes worn now, so it is counted each time the buy button
    // appears.
    if (on && button == Button_Buy) refershGoldCount();
    if (mine) {
        mine->setVisible(on);
        mine->setEnableUserTouch(on);
    }
    if (on && other) {
        other->setVisible(false);
        other->setEnableUserTouch(false);
    }
}

// Adds up what buying the outfit would cost. An unbought coat at 80, unbought pants at 50 and
// bought hair give 130.
void UIFormDressed::refershGoldCount() {
    int total = 0;
    for (const ClothesPtr& piece : ChangeClothesSystem::getInstance()->getCurrentDressedClothes())
        if (piece && !piece->bought) total += piece->price;
    setLabelText(this, "tb9", std::to_string(total));
}

// An unbought piece leads to the buy button, a fully bought but unsaved outfit to the save button,
// and an outfit equal to the stored one to neither.
void UIFormDressed::refershSaveAndBuyButtonState() {
    const ChangeClothesSystem* dress = ChangeClothesSystem::getInstance();
    if (dress->checkAllClothesIsBuy()) {
        changeButtonEnable(Button_Save, !dress->checkAllClothesIsSave());
        changeButtonEnable(Button_Buy, false);
    } else {
        changeButtonEnable(Button_Buy, true);
    }
}

// The piece goes on first, since the button state and the total are worked out from the worn
// slots.
void UIFormDressed::onClothesTapped(const ClothesPtr& clothes) {
    ChangeClothesSystem::getInstance()->getDressOneClothAndGetOffOld(clothes);
    changeButtonEnable(Button_Buy, false);
    refershSaveAndBuyButtonState();
    const int part = clothes->partType;
    post([part](UIFormDressed* form) {
        // Redrawing the cards of the same part takes the mark off the one tapped before. A suit
        // mixes parts, so its cards are all redrawn.
        for (const auto& [piece, card] : form->_cards)
            if (ClothesNode* c = card.get(); c && piece->partType == part) c->RefershUI();
        for (const auto& card : form->_suitCards)
            if (ClothesNode* c = card.get()) c->RefershUI();
        // Must come after the redraws: the marks stay on screen, while the flags are clear for the
        // next tap.
        ChangeClothesSystem::getInstance()->setAllClothesUnselect();
    });
}

void UIFormDressed::onSuitTapped(const std::shared_ptr<Suit>& suit) {
    // Posted because openSuit empties the list that holds the tapped card, whose handler is still
    // running.
    post([suit](UIFormDressed* form) { form->openSuit(suit); });
}

void UIFormDressed::openSuit(const std::shared_ptr<Suit>& suit) {
    // Cleared here because fillClothesList appends to _suitCards and would leave the previous
    // suit's cards in it.
    _suitCards.clear();
    _openedSuit = suit;
    fillClothesList(PageIndex_Suits, suit->getAllPart(), true);
    qk::UIBase* panel = getChildByName("or21");
    if (!panel) return;
    const std::size_t owned = suit->getAlreadyGetPart().size();
    const std::size_t all = suit->getAllPart().size();
    panel->setVisible(true);
    setLabelText(this, "tb11", std::to_string(owned));
    setLabelText(this, "tb13", std::to_string(all));
    // The pieces stay listed when the award was collected before; the panel alone is hidden again.
    if (ChangeClothesSystem::getInstance()->checkSuitAwardAlreadyGet(*suit)) return hideSuitPanel();
    if (qk::UIBase* button = getChildByName("bt9")) {
        // With 3 of 4 parts owned the button takes no touch; with 4 of 4 it does.
        button->setEnableUserTouch(owned == all);
        button->setTouchEndCallback([this](qk::UIBase*) { tapSuitReward(); });
    }
}

void UIFormDressed::tapSuitReward() {
    const std::shared_ptr<Suit> suit = _openedSuit;
    ChangeClothesSystem* dress = ChangeClothesSystem::getInstance();
    // Its record first: a second tap or a replayed call grants nothing.
    if (!suit || dress->checkSuitAwardAlreadyGet(*suit)) return;
    // Ownership is counted again at the tap, so the reward does not depend on the button's state
    // alone.
    if (suit->getAlreadyGetPart().size() != suit->getAllPart().size()) return;
    {
        // The reward and the record that it was taken go into one batch, so they are stored
        // together.
        eng::UserStore::Batch batch;
        UserManager::getInstance()->addItems(suit->reward);
        dress->setSuitAwardAlreadyGet(*suit);
        batch.commit();
    }
    hideSuitPanel();
    ShowAwardData shown{kFormName, suit->reward, 0};
    // Marks the reward as already given, since addItems above has added it.
    shown.granted = true;
    CommonTools::showAward(shown, nullptr);
}

// Takes the callback off along with the touch, so the button does nothing until openSuit sets it
// up for another suit.
void UIFormDressed::hideSuitPanel() {
    widgets::setVisible(getChildByName("or21"), false);
    if (qk::UIBase* button = getChildByName("bt9")) {
        button->setTouchEndCallback(nullptr);
        button->setEnableUserTouch(false);
    }
}

} // namespace vesk
