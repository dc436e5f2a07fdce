/*
 * Keeps the contents of one board cell: a main element, made of kind and item, and a map of
 * layered elements keyed by base kind. Calls such as level, destroy and swap take a kind and first
 * settle whether it names the main element or a layer. The map key stays the base kind while the
 * stored item's own kind can move away from it, and that distance is the level of many elements.
 * Copying between cells works on chosen subsets: the whole contents, one kind, the transferable
 * layers, or the piece with its motion state. The blocked flag is a cached result that changes
 * when checkBlock runs.
 */
#include "board/model/GameItemData.h"

#include <algorithm>
#include <cstring>

#include "board/model/BoardMath.h"

namespace {

// Level counted from a base kind: base is level 1, one below it level 0.
int32_t kindLevel(TileConst found, TileConst base) {
    // Widened to 64 bits so that the subtraction cannot overflow. Ice + 2 counted from Ice gives
    // level 3, and Ice - 1 gives 0.
    const int64_t level = int64_t(found) - int64_t(base) + 1;
    return level < 0 ? 0 : clampToInt32(level);
}

// Lowers a counter by up to n while it stays at least floor; how far it went.
int32_t lower(int32_t& counter, int64_t floor, int32_t n) {
    // The floor itself may be spent, so a counter can end one below it. With counter 3, floor 1
    // and n 5 the room is 3, so three steps are taken and the counter ends at 0. A counter already
    // below the floor is left alone.
    if (n <= 0 || counter < floor) return 0;
    const int64_t room = int64_t(counter) - floor + 1;
    const int32_t steps = int32_t(std::min<int64_t>(n, room));
    counter = int32_t(int64_t(counter) - steps);
    return steps;
}

// Uses the base kind as the floor, so a fully lowered kind ends at base - 1, which kindLevel reads
// as level 0.
int32_t lowerKind(TileConst& kind, TileConst base, int32_t n) {
    int32_t value = kind;
    const int32_t steps = lower(value, base, n);
    kind = TileConst(value);
    return steps;
}

// 2 to the power x for the small numbers that colours and specials are.
int32_t flagBit(int32_t x) {
    // Zero and negative numbers add no bit, and 31 or more is refused because the shift would
    // leave the positive int32 range.
    return x > 0 && x < 31 ? int32_t(1) << x : 0;
}

// hasBorder indexes this by side number, so the order must stay top, bottom, left, right.
const TileConst kWalls[4] = {WallTop, WallBottom, WallLeft, WallRight};

// Layers that leave and arrive with the piece itself.
const TileConst kPieceLayers[3] = {Furball, ChestAlt, CrystalBottle};

} // namespace

// The layers that setTransferAbleProperty copies and swapTransferAbleProperty exchanges. ChestAlt,
// Furball and CrystalBottle are also piece layers, so they travel with a piece as well.
const std::array<TileConst, 12> GameItemData::TRANSFER_ABLE_PROPERTIES = {
    Locker, Dandelion, Moss, Ice, HoneyPuddle, DyeFloor, GoldFloor, Chest, ChestAlt, Furball, CrystalBottle,
    CrystalBottleAim,
};

// Sides are counted rather than flagged, so two effects on one side must both be taken off before
// it is free. A combined side raises each single side it covers; an unknown side changes nothing.
void SwapEffectTag::add(int side) {
    switch (side) {
    case TileSideTop:
    case TileSideBottom:
    case TileSideLeft:
    case TileSideRight: ++counts[size_t(side)]; break;
    case TileSideTopBottom: ++counts[TileSideTop]; ++counts[TileSideBottom]; break;
    case TileSideLeftRight: ++counts[TileSideLeft]; ++counts[TileSideRight]; break;
    case TileSideAll:
        for (int32_t& c : counts) ++c;
        break;
    default: break;
    }
}

void SwapEffectTag::sub(int side) {
    switch (side) {
    case TileSideTop:
    case TileSideBottom:
    case TileSideLeft:
    case TileSideRight: --counts[size_t(side)]; break;
    case TileSideTopBottom: --counts[TileSideTop]; --counts[TileSideBottom]; break;
    case TileSideLeftRight: --counts[TileSideLeft]; --counts[TileSideRight]; break;
    case TileSideAll:
        for (int32_t& c : counts) {
            if (c != 0) --c;
        }
        break;
    default: break;
    }
}

bool SwapEffectTag::isnone() const {
    return std::all_of(counts.begin(), counts.end(), [](int32_t c) { return c == 0; });
}

// Takes the speed at the middle of the frame, initial + acceleration x (frames + 0.5), capped at
// top. Initial 0, acceleration 2 and frames 3 give 2 x 7 / 2 = 7, or 5 when top is 5.
float GameItemData::Displacement::offset() const {
    const float speed = initial + acceleration * float(2 * int64_t(frames) + 1) / 2.f;
    return std::min(top, speed);
}

namespace {

// Comparing bits lets a NaN equal an identical NaN, which == would refuse; in turn 0 and -0 count
// as different.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

bool RouteLink::operator==(const RouteLink& other) const {
    return type == other.type && step == other.step && interval == other.interval && next == other.next &&
           previous == other.previous;
}

// The size checks must stay ahead of the std::equal calls: these take no end for the second range
// and would read past a shorter container.
bool GameItemData::operator==(const GameItemData& o) const {
    const Displacement& d = displacement;
    const Displacement& od = o.displacement;
    // The containers' sizes first: most cells that differ, differ there or
    // in the fields, and the walks through the trees come last.
    return kind == o.kind && status == o.status && matchGroup == o.matchGroup && special == o.special &&
           layers.size() == o.layers.size() && claimedBy.size() == o.claimedBy.size() &&
           coveredKinds.size() == o.coveredKinds.size() && routeLinks.size() == o.routeLinks.size() &&
           coord == o.coord && fallFrom == o.fallFrom && bombWave == o.bombWave && reservedFor == o.reservedFor &&
           viewSize == o.viewSize && hintable == o.hintable && resting == o.resting && specialHit == o.specialHit &&
           aimCount == o.aimCount && specialRemoved == o.specialRemoved && stopTime == o.stopTime &&
           blocked == o.blocked && sameBits(d.initial, od.initial) && d.frames == od.frames &&
           sameBits(d.acceleration, od.acceleration) && sameBits(d.top, od.top) && sameBits(offset.x, o.offset.x) &&
           sameBits(offset.y, o.offset.y) && swapEffects.counts == o.swapEffects.counts && item == o.item &&
           std::equal(layers.begin(), layers.end(), o.layers.begin()) &&
           std::equal(claimedBy.begin(), claimedBy.end(), o.claimedBy.begin()) &&
           std::equal(coveredKinds.begin(), coveredKinds.end(), o.coveredKinds.begin()) &&
           std::equal(routeLinks.begin(), routeLinks.end(), o.routeLinks.begin());
}

// The caller owns the returned object, here and in copy, and has to delete it or hand it to an
// owner.
GameItemData* GameItemData::create() {
    return new GameItemData();
}

GameItemData* GameItemData::copy() const {
    return new GameItemData(*this);
}

// Looks at the key only, so a layer that destroy has lowered to level 0 still counts as present
// until it is erased.
bool GameItemData::has(TileConst k) const {
    return layers.count(k) != 0;
}

// Compares the exact stored kind: a layer under key Ice holding Ice + 2 matches v = Ice + 2 but
// not v = Ice.
bool GameItemData::has(TileConst k, TileConst v) const {
    const GameItem* found = layer(k);
    return found && found->kind == v;
}

bool GameItemData::hasAny(std::initializer_list<TileConst> kinds) const {
    return std::any_of(kinds.begin(), kinds.end(), [this](TileConst k) { return has(k); });
}

// The order of the list is the priority. None is skipped because it is also the answer for nothing
// found.
TileConst GameItemData::getAny(std::initializer_list<TileConst> kinds) const {
    for (TileConst k : kinds) {
        if (k != None && has(k)) return k;
    }
    return None;
}

// The pointer leads into the map, so it must not be used once that layer has been erased.
GameItem* GameItemData::layer(TileConst k) {
    auto it = layers.find(k);
    return it == layers.end() ? nullptr : &it->second;
}

const GameItem* GameItemData::layer(TileConst k) const {
    auto it = layers.find(k);
    return it == layers.end() ? nullptr : &it->second;
}

bool GameItemData::isAny(std::initializer_list<TileConst> kinds) const {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// An existing layer is kept as it is, with its level and values; emplace does not overwrite.
GameItem& GameItemData::insert(TileConst k) {
    return layers.emplace(k, GameItem(k)).first->second;
}

GameItem& GameItemData::set(TileConst k) {
    return set(k, k);
}

// k is the base kind and v the exact variant: set(Rock, Rock + 1) makes a rock of level 2. The old
// item is wiped first, so its colour, values and offsets do not leak into the new one; special and
// the layers stay.
GameItem& GameItemData::set(TileConst k, TileConst v) {
    kind = k;
    item.clear();
    item.kind = v;
    return item;
}

GameItem& GameItemData::set(TileConst k, const GameItem& from) {
    kind = k;
    item = from;
    return item;
}

// Takes over the contents only. Status, special, displacement and the other fields of this cell
// keep their values.
void GameItemData::set(const GameItemData& other) {
    if (&other == this) return;
    kind = other.kind;
    item = other.item;
    layers = other.layers;
}

// If k is the other cell's main kind, the main element here is replaced; otherwise that one layer
// is added or overwritten. Nothing changes when the other cell has no such layer.
void GameItemData::set(const GameItemData& other, TileConst k) {
    if (k == None || &other == this) return;
    if (k == other.kind) {
        kind = other.kind;
        item = other.item;
        return;
    }
    if (const GameItem* found = other.layer(k)) layers[k] = *found;
}

// Stops at the first kind found, in list order, so at most one layer goes per call.
bool GameItemData::eraseAny(std::initializer_list<TileConst> kinds) {
    for (TileConst k : kinds) {
        if (layers.erase(k) != 0) return true;
    }
    return false;
}

// Removes a fence and leaves walls standing. The range check protects the array index and turns
// away combined sides.
bool GameItemData::eraseBorder(int side) {
    if (side < TileSideTop || side > TileSideRight) return false;
    return layers.erase(kFences[side]) != 0;
}

bool GameItemData::hasChest() const {
    return has(Chest) || has(ChestAlt);
}

bool GameItemData::hasProducer() const {
    return has(Producer);
}

bool GameItemData::hasPortal() const {
    return hasPortalEnter() || hasPortalExit();
}

bool GameItemData::hasPortalEnter() const {
    return has(PortalEnter) || has(HidePortalEnter);
}

bool GameItemData::hasPortalExit() const {
    return has(PortalExit) || has(HidePortalExit);
}

// Each portal layer stores its partner cell, so the entrance is read from the exit layer on this
// cell. A cell without an exit layer gives NPOS.
IntCoord GameItemData::getPortalEnter() const {
    for (TileConst k : {PortalExit, HidePortalExit}) {
        const GameItem* found = layer(k);
        if (found && !found->offsets.empty()) return found->offsets.front();
    }
    return IntCoord::NPOS;
}

IntCoord GameItemData::getPortalExit() const {
    for (TileConst k : {PortalEnter, HidePortalEnter}) {
        const GameItem* found = layer(k);
        if (found && !found->offsets.empty()) return found->offsets.front();
    }
    return IntCoord::NPOS;
}

// A fence or a wall is enough for a single side. Combined sides need a border on each side they
// cover, while TileSideAny needs just one.
bool GameItemData::hasBorder(int side) const {
    switch (side) {
    case TileSideTop:
    case TileSideBottom:
    case TileSideLeft:
    case TileSideRight: return has(kFences[side]) || has(kWalls[side]);
    case TileSideTopBottom: return hasBorder(TileSideTop) && hasBorder(TileSideBottom);
    case TileSideLeftRight: return hasBorder(TileSideLeft) && hasBorder(TileSideRight);
    case TileSideAny:
        return hasBorder(TileSideTop) || hasBorder(TileSideBottom) || hasBorder(TileSideLeft) ||
               hasBorder(TileSideRight);
    case TileSideAll:
        return hasBorder(TileSideTop) && hasBorder(TileSideBottom) && hasBorder(TileSideLeft) &&
               hasBorder(TileSideRight);
    default: return false;
    }
}

// Counts fences alone, the borders that eraseBorder can remove; a side with only a wall gives
// false.
bool GameItemData::hasBreakableBorder(int side) const {
    switch (side) {
    case TileSideTop:
    case TileSideBottom:
    case TileSideLeft:
    case TileSideRight: return has(kFences[side]);
    case TileSideTopBottom: return has(FenceTop) && has(FenceBottom);
    case TileSideLeftRight: return has(FenceLeft) && has(FenceRight);
    case TileSideAny: return hasAny({FenceTop, FenceBottom, FenceLeft, FenceRight});
    case TileSideAll: return has(FenceTop) && has(FenceBottom) && has(FenceLeft) && has(FenceRight);
    default: return false;
    }
}

bool GameItemData::hasOppositeBorder(int side) const {
    switch (side) {
    case TileSideTop: return hasBorder(TileSideBottom);
    case TileSideBottom: return hasBorder(TileSideTop);
    case TileSideLeft: return hasBorder(TileSideRight);
    case TileSideRight: return hasBorder(TileSideLeft);
    default: return false;
    }
}

bool GameItemData::none() const {
    return kind == None && layers.empty();
}

// Unlike none, this tolerates layers outside the list below: a cell holding nothing but Ice is
// empty but not none.
bool GameItemData::empty() const {
    if (kind != None) return false;
    // One walk over the few layers a cell has, rather than a look-up per cover.
    for (const auto& layer : layers) {
        switch (layer.first) {
        case Furball:
        case Locker:
        case ChestAlt:
        case Chest:
        case Dandelion:
        case CrystalBottle: return false;
        default: break;
        }
    }
    return true;
}

// Tells what the main element acts as: an Animal with a special turns into that special's piece
// kind, and three other kinds pass as plain Animal.
TileConst GameItemData::getAnimalType() const {
    switch (kind) {
    case Animal:
        if (isSpecialKind(special)) return pieceOfSpecial(special);
        return Animal;
    case ExplorePower:
    case Crystal:
    case AddStep: return Animal;
    default: return kind;
    }
}

// Relies on the numeric order of the kinds: whatever lies between Missile and Bird counts as
// special.
bool GameItemData::isSpecialAnimal() const {
    const TileConst t = getAnimalType();
    return (t >= Missile && t <= Bird) || t == Butterfly;
}

bool GameItemData::isNormalAnimal() const {
    return kind == Animal && special == AnimalColorNone;
}

void GameItemData::changeItemType(AnimalTypeConfig color, AnimalTypeConfig specialKind) {
    item.color = color;
    special = specialKind;
}

// The first number separates animals from other kinds, so the second is comparable only within one
// group. Colour 3 and special 10 give 8 + 1024 = 1032.
std::pair<int32_t, int32_t> GameItemData::getItemFlag() const {
    if (kind == Animal) return {1, flagBit(item.color) + flagBit(special)};
    return {2, kind};
}

// The first layer found in this order decides, even when several are present.
std::pair<int32_t, int32_t> GameItemData::getFlag() const {
    for (TileConst k : {Tarot, Ice, Moss, HoneyPuddle, GoldFloor}) {
        if (has(k)) return {2, k};
    }
    return {0, 0};
}

// None or the main kind asks about the main element, any other kind about a layer. Layers count by
// distance from their base kind, whereas main elements keep the level in the kind, the level field
// or the first value, depending on the kind.
int32_t GameItemData::level(TileConst k) const {
    if (k != None && k != kind) {
        const GameItem* found = layer(k);
        return found ? kindLevel(found->kind, k) : 0;
    }
    switch (kind) {
    case Coin:
    case CoinAlt:
    case Rock:
    case Snow:
    case HoneyJar:
    case DigMineral:
    case Rafflesia:
    case Banger:
    case Poison: return kindLevel(item.kind, kind);
    case MagicLamp:
    case Gun:
    // The level field is -1 when unset, which is reported as 0.
    case Spider: return std::max(item.level, 0);
    case Battery: return item.value(0);
    default: return 0;
    }
}

int32_t GameItemData::levelAny(std::initializer_list<TileConst> kinds) const {
    for (TileConst k : kinds) {
        const int32_t l = level(k);
        if (l != 0) return l;
    }
    return 0;
}

// Added up in 64 bits and clamped once at the end, so that the running sum does not wrap.
int32_t GameItemData::levelSum(std::initializer_list<TileConst> kinds) const {
    int64_t sum = 0;
    for (TileConst k : kinds) sum += level(k);
    return clampToInt32(sum);
}

bool GameItemData::isMaxGrade(TileConst k) const {
    const TileConst of = k == None ? kind : k;
    const int32_t max = GamePlayConfig::getTileMaxGrade(of);
    // A kind without levels is never at its top level.
    if (max < 0) return false;
    if (of == kind) return item.level == max;
    const GameItem* found = layer(of);
    return found && found->level == max;
}

// Returns the steps really taken, which may be fewer than n. A layer worn down to level 0 stays in
// the map, so erasing it is up to the caller.
int32_t GameItemData::destroy(TileConst k, int32_t n) {
    if (n <= 0) return 0;
    if (k != None && k != kind) {
        GameItem* found = layer(k);
        return found ? lowerKind(found->kind, k, n) : 0;
    }
    switch (kind) {
    // Without this case the default branch would lower None itself by one and report a step.
    case None: return 0;
    case Spider:
    case MagicLamp:
    // The floor is 1, so the counter stops at 0: level 2 with n 5 takes two steps.
    case Gun: return lower(item.level, 1, n);
    case Battery: return item.values.empty() ? 0 : lower(item.values[0], 1, n);
    default: return lowerKind(item.kind, kind, n);
    }
}

// False means that neither cell has k. Asking for None counts as done, with nothing moved.
bool GameItemData::swap(GameItemData& other, TileConst k) {
    if (k == None) return true;
    if (&other == this) return has(k) || kind == k;
    // It is enough that one cell has k as its main kind; the other's main element, even None,
    // comes back in exchange. Special and status do not travel along.
    if (k == kind || k == other.kind) {
        std::swap(kind, other.kind);
        std::swap(item, other.item);
        return true;
    }
    GameItem* mine = layer(k);
    GameItem* theirs = other.layer(k);
    if (mine && theirs) {
        std::swap(*mine, *theirs);
        return true;
    }
    // With the layer on one side only, the exchange becomes a move, and the emptied entry must be
    // erased or has would still report it.
    if (mine) {
        other.layers[k] = std::move(*mine);
        layers.erase(k);
        return true;
    }
    if (theirs) {
        layers[k] = std::move(*theirs);
        other.layers.erase(k);
        return true;
    }
    return false;
}

// Layers the other cell lacks are erased here, so afterwards both cells agree on the whole list.
void GameItemData::setTransferAbleProperty(const GameItemData& other) {
    if (&other == this) return;
    for (TileConst k : TRANSFER_ABLE_PROPERTIES) {
        if (const GameItem* found = other.layer(k)) {
            layers[k] = *found;
        } else {
            layers.erase(k);
        }
    }
}

void GameItemData::swapTransferAbleProperty(GameItemData& other) {
    if (&other == this) return;
    for (TileConst k : TRANSFER_ABLE_PROPERTIES) {
        if (has(k) || other.has(k)) swap(other, k);
    }
}

// Resets the piece and its motion but leaves floor layers, claims and borders in place. The
// blocked flag keeps its old value until checkBlock runs.
void GameItemData::cleanAnimalLikeData() {
    displacement.clear();
    special = AnimalColorNone;
    status = ItemStatusIdle;
    offset = Offset();
    aimCount = 0;
    specialHit = false;
    hintable = false;
    bombWave = IntCoord::NPOS;
    kind = None;
    specialRemoved = false;
    item.clear();
    coveredKinds.clear();
    for (TileConst k : kPieceLayers) layers.erase(k);
}

// Copies without emptying the source, so moving a piece also takes cleanAnimalLikeData on the cell
// it left.
void GameItemData::getAnimalLikeDataFrom(const GameItemData& other) {
    if (&other == this) return;
    status = other.status;
    displacement = other.displacement;
    offset = other.offset;
    specialHit = other.specialHit;
    hintable = other.hintable;
    bombWave = other.bombWave;
    specialRemoved = other.specialRemoved;
    special = other.special;
    coveredKinds = other.coveredKinds;
    kind = other.kind;
    item = other.item;
    for (TileConst k : kPieceLayers) {
        if (const GameItem* found = other.layer(k)) {
            layers[k] = *found;
        } else {
            // Drops the layer left from the previous piece, which would otherwise cling to the new
            // one.
            layers.erase(k);
        }
    }
}

// Every third call turns the floor: the level goes from -1 or 0 to 1, then to 2, and the next call
// resets it to 0 and switches between the two sides. True is returned only by the call that turned
// it.
bool GameItemData::flip() {
    GameItem* floor = layer(FlipFloor);
    if (!floor) return false;
    if (floor->level >= 2) {
        floor->level = 0;
        floor->kind = floor->kind == FlipFloor ? TileConst(FlipFloor + 1) : FlipFloor;
        return true;
    }
    floor->level = std::max(floor->level, 0) + 1;
    return false;
}

// The cell is closed while the floor shows its base side; FlipFloor + 1, or no flip floor at all,
// leaves it open.
bool GameItemData::isAvailable() const {
    return !has(FlipFloor, FlipFloor);
}

// Status moves one way. Idle accepts anything, matched and hit accept only removed, and the
// falling group may advance from falling to damaged to landed or go on to matched, hit or removed.
// Statuses not listed refuse every change; cleanAnimalLikeData is what sets a cell back to idle.
bool GameItemData::addItemStatus(GameItemStatusType s) {
    bool taken = false;
    switch (status) {
    case ItemStatusIdle: taken = true; break;
    case ItemStatusMatched:
    case ItemStatusHit: taken = s == ItemStatusRemoved; break;
    case ItemStatusFalling:
    case ItemStatusDamaged:
    case ItemStatusLanded:
        taken = s == ItemStatusMatched || s == ItemStatusHit || s == ItemStatusRemoved ||
                (s == ItemStatusDamaged && status == ItemStatusFalling) ||
                (s == ItemStatusLanded && (status == ItemStatusFalling || status == ItemStatusDamaged));
        break;
    default: break;
    }
    if (taken) status = s;
    return taken;
}

// Returns whether the flag changed, not whether the cell is blocked: a second call on an unchanged
// cell gives false. Read blocked for the state itself.
bool GameItemData::checkBlock() {
    const bool now = hasAny({Dandelion, Locker, Chest}) ||
                     isAny({Snow, Rock, DigMineral, Rafflesia, ExploreHero, TileConst(ExploreHero + 1), Poison,
                            PoisonBottle, Battery, Banger, Gun, DeskLamp}) ||
                     !isAvailable();
    const bool changed = now != blocked;
    blocked = now;
    return changed;
}
