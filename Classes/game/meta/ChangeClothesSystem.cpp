/*
 * Keeps the dress-up state in memory and stores its bought, worn and suit award lists in the user
 * store. Loading fills the tables, reads the three lists, marks the bought pieces and puts the
 * stored ones on. Trying a piece on changes the four worn slots at once, but the stored worn list
 * changes on saving, so a reset can return to it. Bought pieces are known by their id in the table
 * of everything, worn pieces by their index in the table of their kind. Refresh messages tell open
 * forms to redraw.
 */
#include "game/meta/ChangeClothesSystem.h"

#include <algorithm>

#include "app/CommonTools.h"
#include "veskCore/component/ui/UIBase.h"
#include "app/runData/RunDataManager.h"
#include "eng/Log.h"
#include "eng/UserStore.h"
#include "game/meta/RoleAniplayer.h"
#include "profile/ProfileRefresh.h"
#include "profile/StoredList.h"
#include "profile/UserManager.h"
#include "veskCore/component/Tools.h"

namespace vesk {

namespace {

const std::vector<int> kStartingBought = {0, 2, 4, 6, 7};
// In the order coat, pants, hair, dress: no coat, no pants, hair 1 and dress 0.
const std::vector<int> kUnlockWorn = {-1, -1, 1, 0};
constexpr std::size_t kWornParts = 4;
constexpr std::size_t kMaxStoredIds = 1000;
constexpr const char* kShop = "shop";

bool contains(const std::vector<int>& list, int id) { return std::find(list.begin(), list.end(), id) != list.end(); }

std::vector<int> readList(const char* key, const char* fallback) {
    std::vector<int> list = StoredList::parseIntList(eng::UserStore::instance()->getString(key, fallback));
    // Caps an oversized stored list, keeping its first 1000 entries.
    if (list.size() > kMaxStoredIds) list.resize(kMaxStoredIds);
    return list;
}


} // namespace

void ChangeClothesSystem::initClothesSystem() {
    auto* record = RunDataManager::getInstance()->getRunData<RDRoleClothes>();
    if (record) {
        _all = record->getAllClothes();
        _coats = record->getAllCoats();
        _pantsList = record->getAllPants();
        _hairs = record->getAllHairs();
        _dresses = record->getAllDresses();
        _suits = record->getAllSuits();
        _specialSuits = record->getAllSpecialSuits();
    }
    loadUserDefault();
}

void ChangeClothesSystem::loadUserDefault() {
    _bought = readList(kBoughtKey, kDefaultBought);
    _worn = readList(kWornKey, kDefaultWorn);
    _suitAwards = readList(kSuitAwardKey, "");
    // The lists must be read before this: it marks pieces from _bought, and the next call dresses
    // from _worn.
    updateAllClothes();
    initCurrentClothesWithUserDefault();
    checkCurrentDressedASuit();
}

// Refreshes each piece's own state first, then marks the stored purchases on top. A bought id
// doubles as the position in _all, so ids outside the table and empty places are passed over.
void ChangeClothesSystem::updateAllClothes() {
    for (const ClothesPtr& c : _all)
        if (c) c->updateState();
    for (int id : _bought)
        if (id >= 0 && std::size_t(id) < _all.size() && _all[std::size_t(id)]) _all[std::size_t(id)]->setPurchaseOver();
}

const std::vector<ChangeClothesSystem::ClothesPtr>& ChangeClothesSystem::kindList(ClothesPartType part) const {
    switch (part) {
    case ClothesPartType_Coat: return _coats;
    case ClothesPartType_Pants: return _pantsList;
    case ClothesPartType_Dress: return _dresses;
    // Hair is the fallback for other values here and in wornSlot; the two switches must agree, or
    // a piece would land in another part's slot.
    default: return _hairs;
    }
}

ChangeClothesSystem::ClothesPtr& ChangeClothesSystem::wornSlot(ClothesPartType part) {
    switch (part) {
    case ClothesPartType_Coat: return _coat;
    case ClothesPartType_Pants: return _pants;
    case ClothesPartType_Dress: return _dress;
    default: return _hair;
    }
}

// Gives null for -1 and for an index past the table, so a stored "none" and a stale index both end
// up as an empty slot.
ChangeClothesSystem::ClothesPtr ChangeClothesSystem::pieceAt(ClothesPartType part, int index) const {
    const auto& list = kindList(part);
    if (index < 0 || std::size_t(index) >= list.size()) return nullptr;
    return list[std::size_t(index)];
}

// Reads _worn by position. The default "-1,-1,0,0," gives no coat, no pants, hair 0 and dress 0; a
// list that is too short leaves the remaining parts empty.
void ChangeClothesSystem::initCurrentClothesWithUserDefault() {
    static const ClothesPartType kOrder[kWornParts] = {ClothesPartType_Coat, ClothesPartType_Pants,
                                                       ClothesPartType_Hair, ClothesPartType_Dress};
    for (std::size_t i = 0; i < kWornParts; ++i)
        wornSlot(kOrder[i]) = i < _worn.size() ? pieceAt(kOrder[i], _worn[i]) : nullptr;
}

// Finds the part from the piece's class. A null piece fails all four casts, so it is logged and
// dropped before index is read.
void ChangeClothesSystem::getDressOneClothAndGetOffOld(const ClothesPtr& clothes) {
    Clothes* c = clothes.get();
    ClothesPartType part;
    if (dynamic_cast<Coats*>(c)) {
        part = ClothesPartType_Coat;
    } else if (dynamic_cast<Pants*>(c)) {
        part = ClothesPartType_Pants;
    } else if (dynamic_cast<Hairs*>(c)) {
        part = ClothesPartType_Hair;
    } else if (dynamic_cast<Dresses*>(c)) {
        part = ClothesPartType_Dress;
    } else {
        eng::logAt(eng::LogLevel::Error, eng::kAssertTag, "%s", "getDressOneClothAndGetOffOld");
        return;
    }
    getDressedTheCloth(part, c->index);
    ProfileRefresh::send("RefershRoleClothes");
}

// Keeps a dress and a coat with pants from being worn together. Picking pants 3 over a dress
// removes the dress, wears pants 3 and fills in coat 0; picking a dress empties both other slots.
// An index outside the table changes no slot.
void ChangeClothesSystem::getDressedTheCloth(ClothesPartType part, int index) {
    ClothesPtr piece = pieceAt(part, index);
    if (piece) {
        if (part == ClothesPartType_Coat || part == ClothesPartType_Pants) {
            if (_dress) {
                _dress = nullptr;
                _coat = part == ClothesPartType_Coat ? piece : pieceAt(ClothesPartType_Coat, 0);
                _pants = part == ClothesPartType_Pants ? piece : pieceAt(ClothesPartType_Pants, 0);
            } else {
                wornSlot(part) = piece;
            }
        } else if (part == ClothesPartType_Dress) {
            _coat = _pants = nullptr;
            _dress = piece;
        } else {
            _hair = piece;
        }
    }
    checkCurrentDressedASuit();
}

void ChangeClothesSystem::getOffTheCloth(ClothesPartType part) { wornSlot(part) = nullptr; }

// Compares shared pointers, so a suit matches when it refers to the very objects in the slots. The
// first match wins, and a missing coat or pants means no suit.
void ChangeClothesSystem::checkCurrentDressedASuit() {
    _special = nullptr;
    if (!_coat || !_pants) return;
    for (const auto& suit : _specialSuits) {
        if (suit && suit->coat == _coat && suit->pants == _pants) {
            _special = suit;
            return;
        }
    }
}

bool ChangeClothesSystem::buyClothes(const ClothesPtr& clothes, bool popShop) {
    if (!clothes) return false;
    if (clothes->bought) return true;
    UserManager* user = UserManager::getInstance();
    if (user->getGolds() < clothes->price) {
        if (popShop) CommonTools::popUp<qk::UIBase>(kShop);
        return false;
    }
    eng::UserStore::Batch batch;
    // A refused charge returns before the piece is marked, so the bought flag and list stay as
    // they were.
    if (!user->addGolds(-clothes->price)) return false;
    clothes->setPurchaseOver();
    if (!contains(_bought, clothes->id)) _bought.push_back(clothes->id);
    StoredList::save(kBoughtKey, _bought);
    batch.commit();
    ProfileRefresh::send("RefershAllClothesListView");
    return true;
}

// Pieces are paid for one by one in slot order. With 100 gold, a coat at 80 and pants at 50, the
// coat is bought, 20 gold is left and the pants open the shop; the stored clothes then go back on,
// but the coat stays bought.
void ChangeClothesSystem::buyCurrentDressUpClothes() {
    bool shopShown = false;
    for (const ClothesPtr& piece : getCurrentDressedClothes()) {
        if (!piece || piece->bought) continue;
        if (!buyClothes(piece, !shopShown) && UserManager::getInstance()->getGolds() < piece->price) shopShown = true;
    }
    if (checkAllClothesIsBuy())
        saveAllClothes();
    else
        resetRoleClothes();
}

// The order here must match kOrder in initCurrentClothesWithUserDefault, which reads the saved
// list back by position.
std::vector<int> ChangeClothesSystem::wornIndexes() const {
    std::vector<int> list;
    for (const ClothesPtr& piece : {_coat, _pants, _hair, _dress}) list.push_back(piece ? piece->index : -1);
    return list;
}

void ChangeClothesSystem::saveAllClothes() {
    _worn = wornIndexes();
    StoredList::save(kWornKey, _worn);
}

bool ChangeClothesSystem::checkAllClothesIsBuy() const {
    for (const ClothesPtr& piece : getCurrentDressedClothes())
        if (piece && !piece->bought) return false;
    return true;
}

bool ChangeClothesSystem::checkAllClothesIsSave() const {
    std::vector<int> stored(_worn.begin(), _worn.begin() + long(std::min(_worn.size(), kWornParts)));
    // Pads a short list before comparing: {3} becomes {3, -1, -1, -1}, the same form wornIndexes
    // gives.
    stored.resize(kWornParts, -1);
    // Indexes naming no piece are worn as none.
    static const ClothesPartType kOrder[kWornParts] = {ClothesPartType_Coat, ClothesPartType_Pants,
                                                       ClothesPartType_Hair, ClothesPartType_Dress};
    for (std::size_t i = 0; i < kWornParts; ++i)
        if (!pieceAt(kOrder[i], stored[i])) stored[i] = -1;
    return stored == wornIndexes();
}

// Bought pieces that are not saved yet stay on; one unbought piece sends the whole outfit back to
// the stored one.
void ChangeClothesSystem::getUpCurrentDressButNotBuyClothes() {
    if (!checkAllClothesIsBuy()) resetRoleClothes();
}

void ChangeClothesSystem::wearStored() {
    initCurrentClothesWithUserDefault();
    checkCurrentDressedASuit();
}

void ChangeClothesSystem::resetRoleClothes() {
    wearStored();
    ProfileRefresh::send("RefershRoleClothes");
}

void ChangeClothesSystem::setAllClothesUnselect() {
    for (const ClothesPtr& c : _all)
        if (c) c->selected = false;
}

bool ChangeClothesSystem::checkSuitAwardAlreadyGet(const Suit& suit) const { return contains(_suitAwards, suit.id); }

void ChangeClothesSystem::setSuitAwardAlreadyGet(const Suit& suit) {
    if (contains(_suitAwards, suit.id)) return;
    _suitAwards.push_back(suit.id);
    StoredList::save(kSuitAwardKey, _suitAwards);
}

void ChangeClothesSystem::updateRoleSkin(RoleAniplayer* role) {
    // Works the suit out again before drawing, because the slots may have changed since the last
    // check. This happens even when role is null.
    checkCurrentDressedASuit();
    if (role) role->setSkin(_coat.get(), _pants.get(), _hair.get(), _dress.get(), _special.get());
}

RoleAniplayer* ChangeClothesSystem::getCurrentRole(const std::string& animation, bool loop) {
    RoleAniplayer* role = RoleAniplayer::create();
    if (!role) return nullptr;
    role->setSkin(_coat.get(), _pants.get(), _hair.get(), _dress.get(), _special.get());
    role->setAnimation(0, animation, loop);
    return role;
}

// Ids already in the list are not added twice, but the worn list is replaced outright. The three
// lists go into one batch.
void ChangeClothesSystem::unlockSystem() {
    for (int id : kStartingBought)
        if (!contains(_bought, id)) _bought.push_back(id);
    _worn = kUnlockWorn;
    eng::UserStore::Batch batch;
    StoredList::save(kBoughtKey, _bought);
    StoredList::save(kWornKey, _worn);
    StoredList::save(kSuitAwardKey, _suitAwards);
    batch.commit();
    // The bought flags have to be set before the list message below, since the cards are built
    // from them.
    updateAllClothes();
    resetRoleClothes();
    ProfileRefresh::send("CheckClothesUIUnlock");
    ProfileRefresh::send("RefershAllClothesListView");
}

} // namespace vesk
