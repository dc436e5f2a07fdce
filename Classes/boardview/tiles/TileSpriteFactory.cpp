/*
 * Turns a type number or a board cell into the tile view that draws it. For a cell, one layer is
 * asked for at a time: the layer decides which property is filled in, and mainElement does this
 * for the item layer. Both other create overloads end in the one that takes a Property, which
 * picks the class from a table of number ranges and then runs init on the new tile. A null result
 * means that there is nothing to draw.
 */
#include <array>

#include "board/model/GameItemData.h"
#include "boardview/tiles/TileBird.h"
#include "boardview/tiles/TileBlockers.h"
#include "boardview/tiles/TileButterfly.h"
#include "boardview/tiles/TileCollectables.h"
#include "boardview/tiles/TileFloors.h"
#include "boardview/tiles/TileMissile.h"
#include "boardview/tiles/TileShells.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/Create.h"
#include "eng/MessageBox.h"

// View classes declared with TILE_VIEW_CLASS have protected constructors and name this struct as a
// friend, so make has to be a member here and not a free function.
struct TileFactory {
    using Make = TileSprite* (*)();
    // Both ends are inclusive; a class with a single number has first equal to last.
    struct Range {
        int32_t first, last;
        Make make;
    };

    template <class T>
    static TileSprite* make() {
        return new T();
    }

    // Walks the table from the top and takes the first range that holds the type. The ranges do
    // not overlap, so their order is free, and a class may have several rows: 42 fails 13 to 15,
    // matches 41 to 43 and gives a TileCoin. A new row must not overlap an earlier one, or the
    // earlier one wins.
    static TileSprite* allocate(TileConst type) {
        // Built once, on the first call. The rows hold function pointers, so no tile exists until
        // a range matches, and the array takes its size from the rows.
        static const std::array kClasses = {
            Range{1, 1, make<TileAnimal>},
            Range{6, 6, make<TileBackground>},
            Range{7, 7, make<TileLocker>},
            Range{8, 8, make<TileRabbit>},
            Range{9, 9, make<TileRabbitHat>},
            Range{11, 12, make<TilePortal>},
            Range{13, 15, make<TileCoin>},
            Range{41, 43, make<TileCoin>},
            Range{16, 16, make<TileLift>},
            Range{17, 17, make<TileDeskLamp>},
            Range{18, 22, make<TileSnow>},
            Range{23, 23, make<TileButterfly>},
            Range{24, 24, make<TileExplorePower>},
            Range{25, 28, make<TileWall>},
            Range{31, 32, make<TileFurball>},
            Range{33, 33, make<TileSpider>},
            Range{34, 34, make<TileCrystal>},
            Range{36, 36, make<TilePoison>},
            Range{45, 47, make<TileDigJewel>},
            Range{51, 51, make<TilePoisonBottle>},
            Range{52, 53, make<TileConveyorPortal>},
            Range{54, 55, make<TileMissile>},
            Range{56, 56, make<TileWrap>},
            Range{57, 57, make<TileBird>},
            Range{65, 69, make<TileAddStep>},
            Range{81, 83, make<TileMagicLamp>},
            Range{84, 84, make<TileChameleon>},
            Range{85, 85, make<TileBattery>},
            Range{86, 87, make<TileWormHole>},
            Range{90, 94, make<TileIce>},
            Range{103, 103, make<TileGoldFloor>},
            Range{107, 107, make<TileDandelion>},
            Range{111, 116, make<TileDyeFloor>},
            Range{130, 141, make<TileConveyorFloor>},
            Range{150, 151, make<TileFlipFloor>},
            Range{160, 160, make<TileHoneyPuddle>},
            Range{161, 161, make<TileHoneyJar>},
            Range{170, 172, make<TileFence>},
            Range{180, 182, make<TileFence>},
            Range{190, 192, make<TileFence>},
            Range{200, 202, make<TileFence>},
            Range{211, 216, make<TileRafflesia>},
            // 221 is the hero's second form.
            Range{220, 221, make<TileExploreHero>},
            Range{222, 223, make<TileExplorePoint>},
            Range{224, 225, make<TileExploreFlag>},
            Range{230, 241, make<TileExploreRoad>},
            Range{250, 253, make<TileRock>},
            Range{260, 268, make<TileTarot>},
            Range{281, 284, make<TileChest>},
            Range{331, 334, make<TileChest>},
            Range{286, 289, make<TileBanger>},
            Range{291, 291, make<TileCrown>},
            Range{301, 301, make<TileMoss>},
            Range{320, 325, make<TileGun>},
            Range{335, 335, make<TileCrystalBottle>},
            Range{10010, 10010, make<TileCollide>},
            Range{10013, 10013, make<TileCollideWrapWrap>},
            Range{10017, 10018, make<TileMixAnimal>},
            Range{10019, 10019, make<TilePropsItemHammer>},
            Range{10020, 10020, make<TilePropsItemCross>},
            Range{10021, 10021, make<TilePropsItemBird>},
            Range{10022, 10022, make<TilePropsItemWrap>},
            Range{10023, 10023, make<TilePropsItemShuffle>},
            Range{10024, 10024, make<TilePropsItemRetreat>},
            Range{10025, 10025, make<TilePropsItemRefresh>},
            Range{10026, 10026, make<TilePropsItemSwap>},
            Range{10029, 10029, make<TilePropsItemRandomCrossHammer>},
            Range{10030, 10030, make<TilePropsItemRandomGenerateMissle>},
            Range{10031, 10031, make<TilePropsItemRandomGenerateWrap>},
            Range{10034, 10034, make<TilePropsSelect>},
            Range{10035, 10040, make<TilePropsTip>},
            Range{10041, 10041, make<TilePropsTipPowerful>},
            Range{10043, 10047, make<TileStreak>},
        };
        for (const Range& r : kClasses) {
            if (type >= r.first && type <= r.last) return r.make();
        }
        // A number in no range, such as 44, still gets a plain TileSprite and not null.
        return new TileSprite();
    }
};

TileSprite* TileSprite::create(const Property& property) {
    if (property.type == None || property.type == Nothing) return nullptr;
    return eng::finishCreate(TileFactory::allocate(property.type), [&](TileSprite* t) { return t->init(property); });
}

// Only None is tested here; Nothing is caught by the overload this one ends in.
TileSprite* TileSprite::create(TileConst type, AnimalTypeConfig color, bool bonus, const std::vector<int32_t>& params) {
    if (type == None) return nullptr;
    Property p;
    p.type = type;
    p.color = color;
    p.bonus = bonus;
    p.params = params;
    return create(p);
}

namespace {

// The case is chosen by cell.kind, but several cases pass on item.kind as the type to draw, so the
// two are not interchangeable. A kind without a case leaves the type at its default, which the
// caller compares with None.
TileSprite::Property mainElement(const GameItemData& cell) {
    TileSprite::Property p;
    const GameItem& item = cell.item;
    auto withColor = [&](TileConst type) {
        p.type = type;
        p.color = item.color;
    };
    // 221, the explore hero's second form, has no name of its own.
    if (int32_t(cell.kind) == ExploreHero + 1) {
        // 221 is passed on unchanged and falls in the factory's 220 to 221 range, so both forms
        // get the same class.
        p.type = cell.kind;
        return p;
    }
    switch (cell.kind) {
    case Animal:
        // The kind stays Animal whatever the special is, so the special has to choose the view: a
        // row line is drawn as Missile, a column line as MissileColumn. The bird is the one that
        // takes no colour.
        switch (cell.special) {
        case AnimalRowLine: withColor(Missile); break;
        case AnimalColumnLine: withColor(MissileColumn); break;
        case AnimalWrap: withColor(Wrap); break;
        case AnimalBird: p.type = Bird; break;
        default:
            // The box only reports the colour; the view is still requested with it.
            if (item.color < AnimalColor1 || item.color > AnimalColor6) eng::messageBox("not support color", "error");
            withColor(Animal);
            break;
        }
        break;
    case Rabbit:
    case DeskLamp:
        p.type = cell.kind;
        p.params = item.values;
        break;
    case Coin:
    case Snow:
    case CoinAlt:
    case DigMineral:
    case Rock:
    case Banger: p.type = item.kind; break;
    case Butterfly:
    case ExplorePower:
    case Crystal:
    case Wrap:
    case MagicLamp: withColor(cell.kind); break;
    case Spider:
        p.type = Spider;
        // The level travels as the single entry of params here, while Gun uses the level field and
        // keeps params for the item's values.
        p.params = {item.level};
        break;
    case Poison:
    case PoisonBottle:
    case Bird:
    case Chameleon:
    case HoneyJar:
    case ExploreHero:
    case Crown: p.type = cell.kind; break;
    case Missile:
    case AddStep: withColor(item.kind); break;
    case Battery:
        withColor(Battery);
        p.params = item.values;
        break;
    case Rafflesia:
        // When the item carries offsets the type keeps its default, so only an item without them
        // asks for a view.
        if (item.offsets.empty()) p.type = item.kind;
        break;
    case Gun:
        p.type = item.kind;
        p.level = item.level;
        p.params = item.values;
        break;
    default: break;
    }
    return p;
}

// Returns the found item's own kind and not k, so a family with several numbers keeps the exact
// one for the factory. A cell without that layer gives None.
TileConst layerKind(const GameItemData& cell, TileConst k) {
    const GameItem* item = cell.layer(k);
    return item ? item->kind : None;
}

} // namespace

TileSprite* TileSprite::create(const GameItemData& cell, int layer, bool bonus) {
    Property p;
    switch (layer) {
    case TileZOrderFloor:
        if (cell.has(Lift)) {
            p.type = Lift;
        } else {
            p.type = Background;
            // Gives a chequered floor: column 2, row 3 has level 5 % 2 = 1, and the next column
            // has 6 % 2 = 0.
            p.level = (cell.coord.column + cell.coord.row) % 2;
        }
        break;
    case TileZOrderHoneyPuddle:
        if (cell.has(HoneyPuddle)) p.type = HoneyPuddle;
        break;
    case TileZOrderMoss:
        if (cell.has(Moss)) p.type = Moss;
        break;
    case TileZOrderLightUpFloor: p.type = layerKind(cell, Ice); break;
    // Both hat layers ask for the same type, so one hat in the cell yields a view for either layer
    // number.
    case TileZOrderRabbitHatAlt:
    case TileZOrderRabbitHat:
        if (cell.has(RabbitHat)) p.type = RabbitHat;
        break;
    case TileZOrderLocker: p.type = layerKind(cell, Locker); break;
    case TileZOrderFurball: p.type = layerKind(cell, Furball); break;
    case TileZOrderItem: p = mainElement(cell); break;
    default: break;
    }
    if (p.type == None) return nullptr;
    // Set after the switch because the item case replaces the whole property and would wipe an
    // earlier value.
    p.bonus = bonus;
    return create(p);
}
