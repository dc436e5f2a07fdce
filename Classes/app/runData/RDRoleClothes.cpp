/*
 * Loads clothing pieces, suits and suit rewards from three configuration tables into shared
 * objects. The pieces are read first and the rewards second, because a suit finds its pieces by
 * their position in the full list and its reward by its own row number. Lists and suits hold
 * pointers to the same pieces, so a flag set on a piece shows up wherever that piece is
 * referenced. The lists are only appended to, so loading expects a fresh object.
 */
#include "app/runData/RDRoleClothes.h"

#include "app/runData/RDReader.h"
#include "eng/Log.h"

namespace vesk {

namespace {
constexpr int kClothesTable = 9;
constexpr int kSuitTable = 10;
constexpr int kSuitRewardTable = 14;

// An unknown kind still gets a plain base object, so the row can take its place in the full list.
std::shared_ptr<Clothes> makeClothes(int kind) {
    switch (kind) {
        case ClothesPartType_Coat: return std::make_shared<Coats>();
        case ClothesPartType_Pants: return std::make_shared<Pants>();
        case ClothesPartType_Dress: return std::make_shared<Dresses>();
        case ClothesPartType_Hair: return std::make_shared<Hairs>();
        default: return std::make_shared<Clothes>();
    }
}
} // namespace

std::function<int32_t()> Clothes::topLevelSource;

void Clothes::updateState() {
    // Reaching the level exactly is enough: unlockLevel 12 opens at top level 12. Without a source
    // the flag keeps its value.
    if (topLevelSource && topLevelSource() >= unlockLevel) unlocked = true;
}

std::vector<std::shared_ptr<Clothes>> Suit::getAllPart() const {
    std::vector<std::shared_ptr<Clothes>> parts;
    // The order written here is the order callers receive.
    for (const auto& part : {coat, pants, hair, dress}) {
        if (part) parts.push_back(part);
    }
    return parts;
}

std::vector<std::shared_ptr<Clothes>> Suit::getAlreadyGetPart() const {
    std::vector<std::shared_ptr<Clothes>> parts;
    for (const auto& part : getAllPart()) {
        // getAllPart has already dropped the null slots, so part needs no check here.
        if (part->bought && part->unlocked) parts.push_back(part);
    }
    return parts;
}

bool RDRoleClothes::init() {
    readClothes();
    readSuitRewards();
    readSuits();
    // Reports only whether the tables exist; a row or link skipped during reading does not make it
    // false.
    return RDReader::hasTable(kClothesTable) && RDReader::hasTable(kSuitTable) &&
           RDReader::hasTable(kSuitRewardTable);
}

void RDRoleClothes::readClothes() {
    const int t = kClothesTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        const int kind = RDReader::getInt(t, r, 5);
        auto piece = makeClothes(kind);
        piece->name = RDReader::getText(t, r, 0);
        piece->icon = RDReader::getAnim(t, r, 1);
        piece->skin = RDReader::getText(t, r, 2);
        piece->price = RDReader::getInt(t, r, 3);
        piece->unlockLevel = RDReader::getInt(t, r, 4);
        piece->partType = kind;
        piece->lockedIcon = RDReader::getAnim(t, r, 7);
        // Each row adds exactly one piece to _clothes, so the row number equals the list position
        // that readSuits relies on.
        piece->id = r;
        std::vector<std::shared_ptr<Clothes>>* list = nullptr;
        switch (kind) {
            case ClothesPartType_Coat: list = &_coats; break;
            case ClothesPartType_Pants: list = &_pants; break;
            case ClothesPartType_Dress: list = &_dresses; break;
            case ClothesPartType_Hair: list = &_hairs; break;
            default:
                // Kept in the full list so that ids stay list positions.
                eng::logAt(eng::LogLevel::Warning, "qk", "RDRoleClothes: clothes row %d has unknown kind %d", r, kind);
                break;
        }
        if (list) {
            // The size before the push is the new position: the third coat gets index 2.
            piece->index = static_cast<int>(list->size());
            list->push_back(piece);
        }
        _clothes.push_back(std::move(piece));
    }
}

void RDRoleClothes::readSuitRewards() {
    const int t = kSuitRewardTable;
    const int rows = RDReader::rowCount(t);
    // A reward row that repeats a suit id replaces the earlier one.
    for (int r = 0; r < rows; ++r) _suitRewards[RDReader::getInt(t, r, 0)] = RDReader::getGoods(t, r);
}

void RDRoleClothes::readSuits() {
    const int t = kSuitTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        auto suit = std::make_shared<Suit>();
        suit->id = r;
        suit->name = RDReader::getText(t, r, 0);
        suit->icon = RDReader::getAnim(t, r, 1);
        suit->skin = RDReader::getText(t, r, 3);
        for (const auto& link : RDReader::getGoods(t, r)) {
            const int pieceId = link.itemId;
            // With 40 pieces, links 0 to 39 are accepted and 40 is skipped, while the suit's other
            // links still load.
            if (pieceId < 0 || static_cast<std::size_t>(pieceId) >= _clothes.size()) {
                eng::logAt(eng::LogLevel::Warning, "qk", "RDRoleClothes: suit %d links clothes %d of %zu, skipped", r,
                           pieceId, _clothes.size());
                continue;
            }
            const auto& piece = _clothes[static_cast<std::size_t>(pieceId)];
            // A suit has one slot per kind, so of two linked coats the later one stays.
            switch (piece->partType) {
                case ClothesPartType_Coat: suit->coat = piece; break;
                case ClothesPartType_Pants: suit->pants = piece; break;
                case ClothesPartType_Dress: suit->dress = piece; break;
                case ClothesPartType_Hair: suit->hair = piece; break;
                default: break;
            }
        }
        // A suit without a reward row keeps an empty reward list.
        auto reward = _suitRewards.find(r);
        if (reward != _suitRewards.end()) suit->reward = reward->second;
        // This has to follow the link loop, since it copies the coat and pants resolved there;
        // either may still be null.
        if (!suit->skin.empty()) {
            auto special = std::make_shared<SuitDressed>();
            special->skin = suit->skin;
            special->coat = suit->coat;
            special->pants = suit->pants;
            _specialSuits.push_back(std::move(special));
        }
        _suits.push_back(std::move(suit));
    }
}

} // namespace vesk
