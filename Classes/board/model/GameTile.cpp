/*
 * Turns a level file's decimal number into a set of kind bits, answers queries on that set, and
 * builds a board cell from it. Bit 0 marks the absence of a cell; the other bits each name a kind.
 * Building picks one main item, then its covers and colour, then the floor and edge layers, which
 * are added even when the cell may hold no item. The predicates at the end read the finished
 * cell's main kind, layers and state to decide what matches, swaps, specials and tools may do to
 * it.
 */
#include "board/model/GameTile.h"

#include <vector>

#include "board/model/GameItemData.h"
#include "board/model/GamePlayConfig.h"
#include "eng/Log.h"
#include "eng/Random.h"
#include "veskCore/component/BigIntTools.h"

namespace {

constexpr int kDecimal = 10;
// 24 elements of 15 bits hold every kind bit; a longer number only loses
// bits that name no kind, so the value is kept modulo 2^360.
constexpr std::size_t kElements = GameTile::kKinds / BigIntTools::bpe + 2;

constexpr TileConst kind(int k) { return static_cast<TileConst>(k); }

// Spellings of ice levels 1 to 3 in early level files.
const std::pair<int, int> kOldCodes[] = {{OldIce1, Ice}, {OldIce2, Ice + 1}, {OldIce3, Ice + 2}};

} // namespace

GameTile::GameTile() {
    _bits.set(0);
}

// Builds the number digit by digit, then copies its binary digits into the set: "6" is binary 110,
// so bits 1 and 2 are set. Reading stops at the first character that is not a digit, so "12x"
// counts as 12.
GameTile::GameTile(const std::string& text) {
    if (text.size() > kMaxTextLength) {
        eng::logAt(eng::LogLevel::Warning, "qk", "GameTile: a cell set of %zu characters read as no cell",
                   text.size());
        _bits.set(0);
        return;
    }
    std::vector<int> x(kElements, 0);
    for (char c : text) {
        if (c < '0' || c > '9') break;
        BigIntTools::multIntArray(x, kDecimal);
        BigIntTools::addIntArray(x, c - '0');
    }
    // With 15 bits per element, kind 38 sits in element 2 at bit 8.
    for (int k = 0; k < kKinds; ++k) {
        if ((x[static_cast<std::size_t>(k / BigIntTools::bpe)] >> (k % BigIntTools::bpe)) & 1)
            _bits.set(static_cast<std::size_t>(k));
    }
    // Zero means no cell. Any other set loses bit 0, so "1" becomes a cell without kinds instead
    // of being taken for no cell.
    if (_bits.none()) {
        _bits.set(0);
    } else {
        _bits.reset(0);
    }
    // Old ice codes are replaced before any query runs, so later code needs to know only the Ice
    // range. toString then writes the new codes, so the text can differ from the one read.
    for (const auto& code : kOldCodes) {
        if (_bits.test(static_cast<std::size_t>(code.first))) {
            _bits.reset(static_cast<std::size_t>(code.first));
            _bits.set(static_cast<std::size_t>(code.second));
        }
    }
}

bool GameTile::hasAny(int k) const {
    return valid(k) && _bits.test(static_cast<std::size_t>(k));
}

// A zero b stands for a alone. Bounds outside the set are cut off, and a reversed range finds
// nothing.
bool GameTile::hasAny(int a, int b) const {
    if (b == 0) b = a;
    for (int k = a < 0 ? 0 : a; k <= b && k < kKinds; ++k)
        if (_bits.test(static_cast<std::size_t>(k))) return true;
    return false;
}

bool GameTile::hasAny(std::initializer_list<int> kinds) const {
    for (int k : kinds)
        if (hasAny(k)) return true;
    return false;
}

// Each range goes through the two-bound form, so a second bound of 0 again means the first kind
// alone.
bool GameTile::hasAny(std::initializer_list<Range> ranges) const {
    for (const Range& r : ranges)
        if (hasAny(r.first, r.second)) return true;
    return false;
}

// The lowest kind in the range wins: a cell holding both Snow and Snow + 2 yields Snow.
TileConst GameTile::getAny(int a, int b) const {
    if (b == 0) b = a;
    if (a > b) return None;
    if (a < 0) a = 0;
    if (b >= kKinds) b = kKinds - 1;
    // Bit 0 is the no-cell flag, never a kind found in the cell.
    for (int k = a < 1 ? 1 : a; k <= b; ++k)
        if (_bits.test(static_cast<std::size_t>(k))) return kind(k);
    return None;
}

// List order decides here, not the kind's number, so callers put the preferred kind first.
TileConst GameTile::getAny(std::initializer_list<int> kinds) const {
    for (int k : kinds)
        if (k != None && hasAny(k)) return kind(k);
    return None;
}

TileConst GameTile::getAny(std::initializer_list<Range> ranges) const {
    for (const Range& r : ranges) {
        TileConst k = getAny(r.first, r.second);
        if (k != None) return k;
    }
    return None;
}

// Unlike getAny, this reports bit 0 when the range includes it and gives a zero b no special
// meaning.
std::set<TileConst> GameTile::getEach(int a, int b) const {
    std::set<TileConst> out;
    if (a < 0) a = 0;
    if (b >= kKinds) b = kKinds - 1;
    for (int k = a; k <= b; ++k)
        if (_bits.test(static_cast<std::size_t>(k))) out.insert(kind(k));
    return out;
}

// Exchanges the presence of two kinds. If either is invalid, neither bit changes.
void GameTile::swap(int a, int b) {
    if (!valid(a) || !valid(b)) return;
    bool bitA = _bits.test(static_cast<std::size_t>(a));
    _bits.set(static_cast<std::size_t>(a), _bits.test(static_cast<std::size_t>(b)));
    _bits.set(static_cast<std::size_t>(b), bitA);
}

void GameTile::forEachHas(std::initializer_list<int> kinds, const std::function<void(TileConst)>& f) const {
    // Calling an empty std::function would throw, so it is turned away before the loop.
    if (!f) return;
    for (int k : kinds)
        if (hasAny(k)) f(kind(k));
}

// Changes bit k alone, so adding a kind does not clear the no-cell flag in bit 0.
void GameTile::set(int k) {
    if (valid(k)) _bits.set(static_cast<std::size_t>(k));
}

void GameTile::reset(int k) {
    if (valid(k)) _bits.reset(static_cast<std::size_t>(k));
}

// Reverses the parsing: bits 1 and 2 give "6". A cell without kinds is written as "1", because "0"
// would read back as no cell. The tile's colour is not part of the text.
std::string GameTile::toString() const {
    if (!isCell()) return "0";
    std::vector<int> x(kElements, 0);
    bool any = false;
    for (int k = 1; k < kKinds; ++k) {
        if (!_bits.test(static_cast<std::size_t>(k))) continue;
        x[static_cast<std::size_t>(k / BigIntTools::bpe)] |= 1 << (k % BigIntTools::bpe);
        any = true;
    }
    return any ? BigIntTools::bigInt2str(x, kDecimal) : "1";
}

// ---- building a cell from its set ----

namespace {

constexpr TileConst kExploreHeroAlt = kind(ExploreHero + 1);
constexpr TileConst kGunLast = kind(Gun + 5);
// Spawner variants beside the plain spawner; the level file gives no names.
constexpr GameTile::Range kProducerVariantsA{38, 40};
constexpr GameTile::Range kProducerVariantsB{104, 106};
constexpr GameTile::Range kProducerVariantsC{311, 319};

// Checks the raw colour word before the cast, so an unknown value becomes AnimalColorNone and not
// an invalid enum value.
AnimalTypeConfig pieceColour(int32_t word) {
    return isPieceColor(word) ? static_cast<AnimalTypeConfig>(word) : AnimalColorNone;
}

// A cell built without a board (tests, tools) starts with neither.

// The first rule that applies picks the main item; a plain piece unless one does.
void chooseMainItem(GameItemData& cell, const GameTile& tile, const GameItemData::Setting& setting) {
    // Runs before the chain so that a later rule can replace it: Animal together with Crystal ends
    // as Crystal. If no rule applies either, a fresh cell keeps the main kind None.
    if (tile.hasAny(Animal)) cell.set(Animal);
    TileConst k = None;
    if ((k = tile.getAny({Missile, MissileColumn, Wrap, Bird})) != None) {
        cell.set(Animal);
        // The main kind stays Animal and the special goes into its own field, which isColorful and
        // isRefreshable read.
        cell.special = specialOfPiece(k);
    } else if (tile.hasAny(Crystal)) {
        cell.set(Crystal);
    } else if ((k = tile.getAny(AddStep, AddStep + 4)) != None) {
        // The main kind is the family's first kind and the item keeps the variant: AddStep + 2
        // gives kind AddStep with item.kind AddStep + 2. Predicates can therefore test the family
        // with one constant.
        cell.set(AddStep, k);
    } else if (tile.hasAny(Rabbit)) {
        // The value is drawn from eng::random(), so building the same tile twice can give
        // different cells.
        cell.set(Rabbit).values = {eng::random()->randomInt(0, 1)};
    } else if (tile.hasAny(Poison)) {
        cell.set(Poison);
    } else if ((k = tile.getAny(DigMineral, DigMineral + 2)) != None) {
        cell.set(DigMineral, k);
    } else if (tile.hasAny(PoisonBottle)) {
        cell.set(PoisonBottle);
    } else if (tile.hasAny(Spider)) {
        cell.set(Spider).level = GamePlayConfig::getTileMaxGrade(Spider);
    } else if ((k = tile.getAny({Crown, Butterfly, ExplorePower, Chameleon})) != None) {
        cell.set(k);
    } else if (tile.hasAny(Battery)) {
        GameItem& battery = cell.set(Battery);
        // Battery is not in isColorful, so the general colouring in initByConfig passes it by and
        // its colour must be set here.
        battery.color = pieceColour(tile.color);
        battery.values = {setting.batteryCharge};
    } else if ((k = tile.getAny(Snow, Snow + 4)) != None) {
        cell.set(Snow, k);
    } else if ((k = tile.getAny(Coin, Coin + 2)) != None) {
        cell.set(Coin, k);
    } else if ((k = tile.getAny(CoinAlt, CoinAlt + 2)) != None) {
        cell.set(CoinAlt, k);
    } else if ((k = tile.getAny({ExploreHero, kExploreHeroAlt})) != None) {
        // Here the found kind itself becomes the main kind, so predicates have to list both hero
        // kinds.
        cell.set(k);
    } else if ((k = tile.getAny(MagicLamp, MagicLamp + 2)) != None) {
        cell.set(MagicLamp, k).level = GamePlayConfig::getTileMaxGrade(MagicLamp);
    } else if ((k = tile.getAny({GameTile::Range(Gun, Gun + 3), GameTile::Range(Gun + 4, kGunLast)})) != None) {
        GameItem& gun = cell.set(Gun, k);
        gun.level = GamePlayConfig::getTileMaxGrade(Gun);
        gun.values = {setting.gunRotation};
    } else if ((k = tile.getAny(Rock, Rock + 3)) != None) {
        cell.set(Rock, k);
    } else if (tile.hasAny(HoneyJar)) {
        cell.set(HoneyJar);
    } else if ((k = tile.getAny(Rafflesia, Rafflesia + 5)) != None) {
        cell.set(Rafflesia, k);
    } else if ((k = tile.getAny(Banger, Banger + 3)) != None) {
        cell.set(Banger, k);
    } else if (tile.hasAny(DeskLamp)) {
        cell.set(DeskLamp).values = {0};
    }
}

void addCovers(GameItemData& cell, const GameTile& tile) {
    if (tile.hasAny(Furball)) {
        cell.insert(Furball);
    } else if (tile.hasAny(GreyFurball)) {
        // Stored under the Furball key with its own kind, so has(Furball) finds both sorts. When
        // the set holds both, the plain one wins.
        GameItem& grey = cell.insert(Furball);
        grey.kind = GreyFurball;
        grey.values = {1};
    }
    if (tile.hasAny(Locker)) cell.insert(Locker);
    TileConst k = None;
    // At most one chest is added, and Chest wins over ChestAlt. The key names the family and the
    // item's kind keeps the variant.
    if ((k = tile.getAny(Chest, Chest + 3)) != None) {
        cell.insert(Chest).kind = k;
    } else if ((k = tile.getAny(ChestAlt, ChestAlt + 3)) != None) {
        cell.insert(ChestAlt).kind = k;
    }
    // Dandelions and crystal bottles start at level 1 of the 4 that getTileMaxGrade gives, whereas
    // spiders, lamps and guns start at their highest.
    if (tile.hasAny(Dandelion)) cell.insert(Dandelion).level = 1;
    if (tile.hasAny(CrystalBottle)) cell.insert(CrystalBottle).level = 1;
}

// Layer `key` holding the lowest kind of a..b that the set has.
void insertFound(GameItemData& cell, const GameTile& tile, TileConst key, int a, int b) {
    TileConst k = tile.getAny(a, b);
    if (k != None) cell.insert(key).kind = k;
}

void addLayers(GameItemData& cell, const GameTile& tile) {
    if (tile.hasAny(Moss)) cell.insert(Moss);
    insertFound(cell, tile, Ice, Ice, Ice + 4);
    for (TileConst k : {HoneyPuddle, DandelionAim, CrystalBottleAim, RabbitHat})
        if (tile.hasAny(k)) cell.insert(k);
    insertFound(cell, tile, DyeFloor, DyeFloor, DyeFloor + 5);
    if (tile.hasAny(GoldFloor)) cell.insert(GoldFloor);
    TileConst k = None;
    if ((k = tile.getAny(FlipFloor, FlipFloor + 1)) != None) {
        GameItem& flip = cell.insert(FlipFloor);
        flip.kind = k;
        // insert creates a layer without a level, so the starting 0 has to be written explicitly.
        flip.level = 0;
    }
    insertFound(cell, tile, ConveyorFloor, ConveyorFloor, ConveyorFloor + 11);
    if ((k = tile.getAny(ExplorePoint, ExplorePoint + 1)) != None) {
        cell.insert(ExplorePoint).kind = k;
        // The flag's kind lies two above the point's: ExplorePoint + 1 is paired with ExplorePoint
        // + 3.
        cell.insert(ExploreFlag).kind = kind(k + 2);
    }
    insertFound(cell, tile, ExploreRoad, ExploreRoad, ExploreRoad + 11);
    insertFound(cell, tile, CollectFloor, CollectFloor, CollectFloor + 5);
    if ((k = tile.getAny(Tarot, Tarot + 8)) != None) {
        GameItem& part = cell.insert(Tarot);
        part.kind = k;
        const int at = k - Tarot;
        // Parts of the 3 by 3 picture are numbered down each column, as IntCoord takes the row
        // first: Tarot + 5 gives at = 5, hence row 2, column 1.
        part.offsets = {IntCoord(at % 3, at / 3, 0)};
    }
    if ((k = tile.getAny({WormHole, WormHole + 1})) != None) cell.insert(k);
    // Each of these kinds is its own key, so one cell can hold several, such as walls on two
    // sides.
    for (TileConst edge : {ConveyorPortalEnter, ConveyorPortalExit, PortalEnter, PortalExit, HidePortalEnter,
                           HidePortalExit, ScrollRow, WallTop, WallBottom, WallLeft, WallRight})
        if (tile.hasAny(edge)) cell.insert(edge);
    // Each side has its own layer, whose kind records which of three fence variants was found.
    for (TileConst fence : {FenceTop, FenceBottom, FenceLeft, FenceRight})
        insertFound(cell, tile, fence, fence, fence + 2);
}

} // namespace

void GameItemData::initByConfig(const IntCoord& at, const GameTile& tile) { initByConfig(at, tile, Setting()); }

// Expects a fresh cell: layers from an earlier build are not removed. The main item must be chosen
// before the colour, because isColorful reads kind and special.
void GameItemData::initByConfig(const IntCoord& at, const GameTile& tile, const Setting& setting) {
    coord = at;
    // A tile that is no cell still gets its coordinate, but neither a Background nor a Lift layer.
    if (!tile.isCell()) return;
    insert(tile.hasAny(Lift) ? Lift : Background);
    // The variants are tried before the plain spawner, so a set holding both keeps the variant.
    // All are stored under the Producer key.
    TileConst spawner = tile.getAny({kProducerVariantsA, kProducerVariantsB, kProducerVariantsC,
                                     GameTile::Range(Producer, Producer)});
    if (spawner != None) insert(Producer).kind = spawner;
    // NoItem suppresses the main item, its covers and the colour; floors, portals and borders are
    // still added below.
    if (!tile.hasAny(NoItem)) {
        chooseMainItem(*this, tile, setting);
        addCovers(*this, tile);
        if (isColorful()) item.color = pieceColour(tile.color);
    }
    addLayers(*this, tile);
}

// ---- cell predicates ----

namespace {

// Covered: a dandelion, a crystal bottle or a chest sits over the cell.
bool covered(const GameItemData& cell) {
    return cell.hasAny({Dandelion, CrystalBottle, Chest, ChestAlt});
}

bool boardCell(const GameItemData& cell) {
    return !cell.none() && !cell.empty();
}

} // namespace

// Also decides during building whether the tile's colour is stored, so a kind added here changes
// both colouring and matching. The colour bomb is left out and gets no colour.
bool GameItemData::isColorful() const {
    return isAny({Butterfly, ExplorePower, Crystal, AddStep, MagicLamp}) || (kind == Animal && special != AnimalBird);
}

// A locker does not prevent matching; canBeEliminateByMatch is what refuses to remove the locked
// piece.
bool GameItemData::isMatchable() const {
    return boardCell(*this) && !has(Furball) && !covered(*this) && isColorful() && isAvailable();
}

// MagicLamp is the one kind that may swap while blocked. The test for a chest with a crystal
// bottle therefore matters only for a blocked lamp, as other blocked cells have already failed.
bool GameItemData::canBeSwap() const {
    return boardCell(*this) && (!blocked || kind == MagicLamp) && !hasAny({Locker, Dandelion}) &&
           !(blocked && hasChest() && has(CrystalBottle)) && !has(Furball) && isAvailable() &&
           !isAny({ExploreHero, kExploreHeroAlt, Spider}) && status == ItemStatusIdle;
}

// Adds the piece's motion to the matching conditions: it must be resting, with status idle,
// falling or landed.
bool GameItemData::canBeCoverByMatch() const {
    return kind != None && !has(Dandelion) && isAvailable() && !has(Furball) && !covered(*this) && isColorful() &&
           resting && (status == ItemStatusIdle || status == ItemStatusFalling || status == ItemStatusLanded);
}

// Checks just these two exceptions and is true even for a cell without a main item, so it has to
// be combined with a matching test.
bool GameItemData::canBeEliminateByMatch() const {
    return !has(Locker) && kind != MagicLamp;
}

// Accepts uncoloured items such as coins and bangers, but not Snow or MagicLamp, which
// specialCoverEnable takes.
bool GameItemData::canBeEliminateBySpecial() const {
    return boardCell(*this) && !hasAny({Furball, Locker}) && isAvailable() && !covered(*this) &&
           isAny({Animal, Crystal, Coin, CoinAlt, HoneyJar, Butterfly, ExplorePower, AddStep, Crown, Banger});
}

bool GameItemData::canEffectLightUp() const {
    return boardCell(*this) && (!blocked || kind == MagicLamp) && !hasAny({Furball, Dandelion, CrystalBottle}) &&
           kind != Spider && !hasChest() && !has(Locker) && isAvailable();
}

// The allowance for blocked lamps in canEffectLightUp has no effect here, because
// canBeEliminateBySpecial does not list MagicLamp. A blocked cell thus fails.
bool GameItemData::canBeDirectEffectBoard() const {
    return canBeEliminateBySpecial() && canEffectLightUp();
}

bool GameItemData::canBeEliminateByBirdAnimal() const {
    return isAvailable() && !hasAny({Furball, Locker}) &&
           isAny({Animal, Crystal, HoneyJar, Butterfly, ExplorePower, Crown, AddStep}) && resting &&
           !hasAny({Dandelion, CrystalBottle});
}

// Furball and Locker are not tested, so a locked piece can be covered although
// canBeEliminateByBirdAnimal refuses it.
bool GameItemData::canBeCoverByBirdAnimal() const {
    return boardCell(*this) && isAvailable() && !covered(*this) &&
           isAny({Animal, Butterfly, ExplorePower, Crystal, Missile, Wrap, AddStep, MagicLamp, HoneyJar});
}

// Looks at the main kind and the flip floor alone; a chest or furball over the item does not
// matter, while isItemCanBeEliminateByBridBird rejects both.
bool GameItemData::isItemCanBeCoverByBirdBrid() const {
    return isAvailable() &&
           isAny({Animal, Crystal, Coin, CoinAlt, Butterfly, Spider, AddStep, HoneyJar, Crown, Banger});
}

bool GameItemData::isItemCanBeEliminateByBridBird() const {
    return isAny({Animal, Butterfly, ExplorePower, Crystal, Crown, AddStep}) && !covered(*this) &&
           !hasAny({Locker, Furball}) && isAvailable();
}

// None of these four kinds is in isItemCanBeCoverByBirdBrid, so a cell passes at most one of the
// two tests.
bool GameItemData::isBlockerCanBeCoverByBirdBrid() const {
    return isAvailable() && isAny({Snow, Poison, DigMineral, MagicLamp});
}

// A chest makes the cell a target whatever lies beneath, even a Rabbit or no main item.
bool GameItemData::canBeEffectByHammer() const {
    return isAvailable() && (hasChest() || !isAny({None, Rabbit, PoisonBottle, ExploreHero, kExploreHeroAlt}));
}

bool GameItemData::canBeBomb() const {
    if (!boardCell(*this) || !isAvailable()) return false;
    const TileConst type = getAnimalType();
    // getAnimalType reports special pieces by their own kinds, so this range test needs Missile to
    // Bird to stay consecutive.
    return type >= Missile && type <= Bird;
}

// One cover or one listed kind is enough, so a chest counts even over a kind that is not listed.
bool GameItemData::specialCoverEnable() const {
    if (!isAvailable()) return false;
    return hasAny({Locker, Dandelion, CrystalBottle, Furball}) || hasChest() ||
           isAny({Coin, CoinAlt, Snow, DigMineral, Butterfly, ExplorePower, Spider, Poison, AddStep, MagicLamp,
                  Chameleon, Battery, HoneyJar, Banger, Gun});
}

// Only an uncovered piece without a special passes. Neither blocked nor status is consulted.
bool GameItemData::isRefreshable() const {
    return !none() && !hasAny({Locker, Furball}) && kind == Animal && special == AnimalColorNone && isAvailable() &&
           !hasAny({Dandelion, CrystalBottle}) && !hasChest();
}

bool GameItemData::isHardBlock() const {
    // Guns built above have the main kind Gun; the range also accepts a variant as main kind. A
    // dandelion counts whatever item it covers.
    return isAny({Battery, PoisonBottle, DeskLamp}) || (kind >= Gun && kind <= kGunLast) || has(Dandelion);
}

// Rejects cells that already have one of these floors, gold included. A cell without a main item
// can still qualify.
bool GameItemData::isProductGoldFloorEnable() const {
    return !none() &&
           !hasAny({GoldFloor, FlipFloor, ConveyorFloor, DyeFloor, CollectFloor, ExploreRoad, WormHole, Dandelion,
                    CrystalBottle}) &&
           !isAny({PoisonBottle, ExploreHero, kExploreHeroAlt, Gun, Rock, DeskLamp});
}
