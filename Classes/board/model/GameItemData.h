#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <utility>

#include "board/model/BoardConstants.h"
#include "board/model/GameItem.h"
#include "board/model/GamePlayConfig.h"
#include "board/model/IntCoord.h"

class GameTile;

// Hits that reached a cell from each side (top, bottom, left, right).
struct SwapEffectTag {
    std::array<int32_t, 4> counts{};

    // Sides 0 to 3 count one side, 4 top and bottom, 5 left and right, 7 all
    // four; any other side changes nothing.
    void add(int side);
    // As add, but side 7 lowers only the counters that are not 0.
    void sub(int side);
    bool isnone() const;
    int32_t get(int side) const { return side >= 0 && side < 4 ? counts[size_t(side)] : 0; }
    void clear() { counts.fill(0); }
};

// One route through a cell: its type, step and interval and the path's
// neighbours (NPOS at an end).
struct RouteLink {
    int32_t type = 0;
    int32_t step = 0;
    int32_t interval = 0;
    IntCoord next = IntCoord::NPOS;
    IntCoord previous = IntCoord::NPOS;

    bool operator==(const RouteLink& other) const;
};

// One board cell: a main item plus items layered under TileConst keys.
class GameItemData {
public:
    // Fall speed of a moving piece, in points per frame.
    struct Displacement {
        float initial = 0.f;
        int32_t frames = 0;
        float acceleration = 0.f;
        float top = 0.f;

        // Distance of the current frame: the accelerated speed, capped at top.
        float offset() const;
        void clear() { *this = Displacement(); }
    };

    struct Offset {
        float x = 0.f;
        float y = 0.f;
    };

    // Layers that travel with a piece or a swap, in the order they move.
    static const std::array<TileConst, 12> TRANSFER_ABLE_PROPERTIES;

    TileConst kind = None;
    GameItem item;
    std::map<TileConst, GameItem> layers;
    IntCoord coord = IntCoord::NPOS;
    IntSize viewSize{70, 70};
    bool hintable = true;
    AnimalTypeConfig special = AnimalColorNone;
    GameItemStatusType status = ItemStatusIdle;
    IntCoord fallFrom = IntCoord::NPOS;
    IntCoord bombWave = IntCoord::NPOS;
    IntCoord reservedFor = IntCoord::NPOS;
    Displacement displacement;
    Offset offset;
    bool resting = true;
    bool specialHit = false;
    int32_t aimCount = 0;
    bool specialRemoved = false;
    int32_t matchGroup = 0;
    SwapEffectTag swapEffects;
    int32_t stopTime = 0;
    std::set<TileConst> claimedBy;
    std::set<TileConst> coveredKinds;
    std::map<int32_t, RouteLink> routeLinks;
    bool blocked = false;

    // A fresh cell, owned by the caller (the board page).
    static GameItemData* create();
    // A new cell equal to this one, owned by the caller.
    GameItemData* copy() const;

    GameItemData() = default;
    GameItemData(const GameItemData&) = default;
    GameItemData& operator=(const GameItemData&) = default;

    // Every field alike, floats bit for bit: a cell restored from an equal
    // copy plays exactly as before. A new field belongs here too.
    bool operator==(const GameItemData& other) const;
    bool operator!=(const GameItemData& other) const { return !(*this == other); }

    // Layer map.
    bool has(TileConst k) const;
    bool has(TileConst k, TileConst v) const;
    bool hasAny(std::initializer_list<TileConst> kinds) const;
    TileConst getAny(std::initializer_list<TileConst> kinds) const;
    // The layer item, or null when the layer is absent.
    GameItem* layer(TileConst k);
    const GameItem* layer(TileConst k) const;

    // Main item.
    bool is(TileConst k) const { return kind == k; }
    bool is(TileConst k, TileConst v) const { return kind == k && item.kind == v; }
    bool isAny(std::initializer_list<TileConst> kinds) const;

    // Layer k, created (kind k, no colour, no level) when absent.
    GameItem& insert(TileConst k);
    // Main kind k with a cleared main item of kind k (or v).
    GameItem& set(TileConst k);
    GameItem& set(TileConst k, TileConst v);
    GameItem& set(TileConst k, const GameItem& from);
    // Main kind, main item and the whole layer map of other.
    void set(const GameItemData& other);
    // One element of other: its main item when k is its main kind, else its layer k.
    void set(const GameItemData& other, TileConst k);
    // Erases the first layer of the list that exists.
    bool eraseAny(std::initializer_list<TileConst> kinds);
    // Erases the fence on that side (0 to 3); walls stay.
    bool eraseBorder(int side);

    bool hasChest() const;
    bool hasProducer() const;
    bool hasPortal() const;
    bool hasPortalEnter() const;
    bool hasPortalExit() const;
    // The entry that feeds this exit / the exit this entry feeds; NPOS when none.
    IntCoord getPortalEnter() const;
    IntCoord getPortalExit() const;

    // Sides 0 to 3, 4 top and bottom, 5 left and right, 6 any, 7 all four.
    bool hasBorder(int side = TileSideAny) const;
    bool hasBreakableBorder(int side = TileSideAny) const;
    bool hasOppositeBorder(int side) const;

    // Not a board cell.
    bool none() const;
    // No main item and nothing covering the cell.
    bool empty() const;

    // The kind as matching sees it: special pieces as 54 to 57, pieces and
    // piece-like kinds as 1.
    TileConst getAnimalType() const;
    bool isSpecialAnimal() const;
    bool isNormalAnimal() const;
    bool canBeComboNum() const { return isNormalAnimal(); }
    bool canBeComboNumCrystal() const { return kind == Crystal; }
    void changeItemType(AnimalTypeConfig color, AnimalTypeConfig specialKind);

    // Match forms compared with target types: (1, colour and special bits)
    // for a piece, (2, kind) for other main items; (2, floor kind) or (0, 0).
    std::pair<int32_t, int32_t> getItemFlag() const;
    std::pair<int32_t, int32_t> getFlag() const;

    int32_t level(TileConst k = None) const;
    int32_t levelAny(std::initializer_list<TileConst> kinds) const;
    int32_t levelSum(std::initializer_list<TileConst> kinds) const;
    bool isMaxGrade(TileConst k = None) const;

    // Lowers element k by up to n levels; how many it lowered.
    int32_t destroy(TileConst k, int32_t n);
    int32_t destroy(int32_t n) { return destroy(kind, n); }

    // Exchanges element k with other; false when neither cell holds it.
    bool swap(GameItemData& other, TileConst k);
    void setTransferAbleProperty(const GameItemData& other);
    void swapTransferAbleProperty(GameItemData& other);

    // What travels with a piece.
    void cleanAnimalLikeData();
    void getAnimalLikeDataFrom(const GameItemData& other);

    // Advances the flip floor; true when it turned.
    bool flip();
    // False while the flip floor is closed.
    bool isAvailable() const;
    // Status transition; false when the request is not taken.
    bool addItemStatus(GameItemStatusType s);
    // Recomputes blocked; true when it changed.
    bool checkBlock();

    // What a cell built from its level tile takes from the board.
    struct Setting {
        int32_t batteryCharge = 0;
        int32_t gunRotation = 0;
    };
    // Cell building and cell predicates; defined beside the cell sets.
    void initByConfig(const IntCoord& at, const GameTile& tile, const Setting& setting);
    void initByConfig(const IntCoord& at, const GameTile& tile);
    bool isColorful() const;
    bool isMatchable() const;
    bool canBeSwap() const;
    bool canBeCoverByMatch() const;
    bool canBeEliminateByMatch() const;
    bool canBeEliminateBySpecial() const;
    bool canEffectLightUp() const;
    bool canBeDirectEffectBoard() const;
    bool canBeEliminateByBirdAnimal() const;
    bool canBeCoverByBirdAnimal() const;
    bool isItemCanBeCoverByBirdBrid() const;
    bool isItemCanBeEliminateByBridBird() const;
    bool isBlockerCanBeCoverByBirdBrid() const;
    bool canBeEffectByHammer() const;
    bool canBeBomb() const;
    bool specialCoverEnable() const;
    bool isRefreshable() const;
    bool isHardBlock() const;
    bool isProductGoldFloorEnable() const;
};
