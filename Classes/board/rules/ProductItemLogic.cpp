/*
 * Sets up a board's spawner rules from the level data and makes the piece a spawner yields. The
 * set-up step turns drop rules and cannon rules into counters, weighted tables and fixed lists,
 * all stored on the board logic, so it has to run before pieces are asked for. Producing looks at
 * the spawner's stored kind, tries the matching ingredient, block or sequence source, and falls
 * back to a plain coloured piece when that source gives nothing. Counting a move raises the step
 * counters, and producing a piece or a reset takes them back to zero, which is what paces the
 * drops.
 */
#include "board/rules/ProductItemLogic.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "board/logic/GameBoardLogic.h"
#include "board/logic/GenerateCondition.h"
#include "board/model/BoardMath.h"
#include "board/model/GameItemData.h"
#include "eng/Log.h"
#include "eng/Random.h"

namespace {

using ElementPair = GameBoardLogic::ElementPair;

// Element pair types of the cannon rules.
constexpr int32_t kElementPiece = 1;
constexpr int32_t kElementBlock = 2;
// Piece flags: bit k for colour k (1 to 6), bits 7 to 10 for the specials.
constexpr int kFirstSpecialBit = AnimalRowLine;
constexpr int kLastSpecialBit = AnimalBird;
constexpr int32_t kWeightedSlots = 100;
constexpr int32_t kSpiderTopGrade = 2;

// Entries with fewer than two numbers are refused and leave out untouched; numbers past the second
// are ignored.
bool readElement(const std::vector<int32_t>& k, ElementPair& out) {
    if (k.size() < 2) return false;
    out = ElementPair(k[0], k[1]);
    return true;
}

// A drawn colour that is never "none": with no colour in play the seeded
// source still picks one of the six.
AnimalTypeConfig pieceColor(GameBoardLogic* logic) {
    const AnimalTypeConfig color = logic->randomColor();
    if (color != AnimalColorNone) return color;
    return AnimalTypeConfig(logic->randomObject->rand(AnimalColor1, AnimalColor6));
}

// Folds the two kinds after Coin and after CoinAlt into their base kind, so a rule for Coin + 2
// counts every Coin on the board. None marks a kind that no drop rule supports, and init skips
// such a rule.
TileConst familyOf(int32_t kind) {
    switch (kind) {
    case Coin:
    case Butterfly:
    case ExplorePower:
    case Spider:
    case Crystal:
    case CoinAlt:
    case HoneyJar:
        return TileConst(kind);
    case Coin + 1:
    case Coin + 2:
        return Coin;
    case CoinAlt + 1:
    case CoinAlt + 2:
        return CoinAlt;
    default:
        return None;
    }
}

} // namespace

// ---- set-up ----

void ProductItemLogic::init(GameBoardLogic* logic, Level* level) {
    if (!logic || !level) return;
    logic->stepsSinceIngredient = 0;
    logic->ingredientInterval = level->ingredientSpawnDensity;
    logic->ingredientsOnScreenMax = level->ingredientsOnScreen;
    logic->ingredientsTotal = level->ingredients;
    // Ingredients already placed in the level's tiles count towards the total: 5 wanted with 2 on
    // the board leaves 3 to spawn. More placed than wanted gives 0, not a negative number.
    const int64_t left = int64_t(level->ingredients) - level->getTiles().count(Rabbit);
    logic->ingredientsToSpawn = clampToInt32(std::max<int64_t>(0, left));

    logic->blockRules.clear();
    for (const Level::DropRule& rule : level->dropRules) {
        const TileConst family = familyOf(rule.itemID);
        if (family != None) _initBlock(logic, rule, family);
    }

    for (const auto& entry : level->cannonRules) {
        const int32_t n = entry.first;
        const Level::CannonRule& rule = entry.second;

        std::vector<ElementPair>& table = logic->sequenceTables[n];
        table.clear();
        bool haveFirst = false;
        ElementPair first;
        for (const Level::PR& pr : rule.PRDatas) {
            ElementPair element;
            if (!readElement(pr.k, element)) continue;
            if (!haveFirst) {
                first = element;
                haveFirst = true;
            }
            // Rounded, so 0.29 gives 29 slots and not 28.
            const double slots = std::isfinite(pr.v) ? std::round(double(pr.v) * kWeightedSlots) : 0.0;
            // The clamp keeps the cast in range: a negative weight gives no slots and a weight
            // above 1 gives 100.
            const int32_t count = int32_t(std::max(0.0, std::min(slots, double(kWeightedSlots))));
            table.insert(table.end(), size_t(count), element);
        }
        // Fills the unassigned share with the first valid element: weights 0.5 and 0.3 take 80
        // slots, and the first element gets the other 20. Weights adding up to more than 1 leave a
        // longer table, which still works because the draw uses the table's real size.
        if (haveFirst && table.size() < size_t(kWeightedSlots))
            table.insert(table.end(), size_t(kWeightedSlots) - table.size(), first);

        std::vector<ElementPair>& fixed = logic->sequenceFixedLists[n];
        fixed.clear();
        for (const std::vector<int32_t>& k : rule.PFData.kList) {
            ElementPair element;
            if (readElement(k, element)) fixed.push_back(element);
        }
        logic->sequenceLoops[n] = rule.PFData.loop;
        logic->sequencePositions[n] = 0;

        for (const Level::KP& kp : rule.KPDatas) {
            ElementPair element;
            if (!readElement(kp.k, element)) continue;
            logic->removeMapColor(element);
            if (std::unique_ptr<GenerateCondition> condition = GenerateConditionKeep::create(logic, kp))
                logic->generateConditions[n].push_back(std::move(condition));
            // The count starts at zero even when no condition could be created for this entry.
            logic->elemCounts[element] = 0;
        }
    }
}

void ProductItemLogic::_initBlock(GameBoardLogic* logic, const Level::DropRule& rule, TileConst family) {
    if (!logic) return;
    BlockRule block;
    block.ruleType = rule.ruleType;
    block.itemKind = TileConst(rule.itemID);
    block.familyKind = family;
    // Other rule types keep zero limits and are stored all the same, but _isBlockCanProduct turns
    // them down.
    if (rule.ruleType == 1 || rule.ruleType == 2) {
        block.thresholdSteps = rule.thresholdSteps;
        block.totalLimit = rule.dropTotalNum;
    }
    if (rule.ruleType == 1) {
        // The batch starts out as used up, so the first drop has to wait for thresholdSteps moves
        // instead of coming at once.
        block.batches = block.batchSize = rule.dropNum;
        block.maxOnBoard = rule.maxNum;
    }
    logic->blockRules.push_back(block);
}

// ---- producing ----

GameItemData* ProductItemLogic::product(GameBoardLogic* logic, const IntCoord& c) {
    if (!logic) return nullptr;
    const GameItemData* cell = logic->getCell(c);
    const GameItem* spawner = cell ? cell->layer(Producer) : nullptr;
    if (!spawner) return nullptr;
    const int32_t k = spawner->kind;

    GameItemData* out = nullptr;
    // The bonus phase overrides every spawner kind, so sequence positions, loops and drop rules do
    // not advance during it.
    if (logic->bonusPhase) {
        out = _productAnimal(logic);
    } else if (k >= kSequenceProducerFirst && k <= kSequenceProducerLast) {
        // Sequence numbers start at 1: kind 311 reads sequence 1 and kind 319 reads sequence 9.
        out = _productSingle(logic, k - (kSequenceProducerFirst - 1));
    } else if (k == Producer) {
        out = _productIngredient(logic);
        // Blocks are tried only after the ingredient is refused, so a block rule's counters are
        // not spent on a turn that an ingredient takes.
        if (!out) out = _productBlock(logic);
    } else if (k == kIngredientProducer) {
        out = _productIngredient(logic);
    } else if (k == kBlockProducer) {
        out = _productBlock(logic);
    } else if (k >= kRowLineProducer && k <= kWrapProducer) {
        out = _productAnimal(logic);
        // Relies on the specials following AnimalRowLine in the same order as the producer kinds:
        // 104 adds 0, 105 adds 1 and 106 adds 2.
        out->special = AnimalTypeConfig(AnimalRowLine + (k - kRowLineProducer));
    }
    // An element without a main item would fall as an invisible piece.
    if (out && out->kind == None) {
        delete out;
        out = nullptr;
    }
    // From here on a spawner always yields a piece, whichever source came up empty.
    if (!out) out = _productAnimal(logic);
    logic->spawnCount = clampedSum(logic->spawnCount, 1);
    return out;
}

GameItemData* ProductItemLogic::_productAnimal(GameBoardLogic* logic) {
    if (!logic) return nullptr;
    GameItemData* cell = GameItemData::create();
    cell->set(Animal);
    cell->item.color = pieceColor(logic);
    return cell;
}

// Every gate must pass: enough moves since the last ingredient, room on screen, the total not yet
// reached by those on the board plus those collected, some left to spawn, and a request pending. A
// refusal changes no counter, so the same call can succeed later.
GameItemData* ProductItemLogic::_productIngredient(GameBoardLogic* logic) {
    if (!logic) return nullptr;
    if (logic->stepsSinceIngredient < logic->ingredientInterval) return nullptr;
    const int32_t onBoard = logic->getIngredientsOnScreen();
    if (onBoard >= logic->ingredientsOnScreenMax) return nullptr;
    if (int64_t(onBoard) + logic->ingredientsCollected >= logic->ingredientsTotal) return nullptr;
    if (logic->ingredientsToSpawn <= 0 || !logic->ingredientPending) return nullptr;

    GameItemData* cell = GameItemData::create();
    cell->set(Rabbit).values.push_back(int32_t(eng::random()->lrand48() % 2));
    logic->stepsSinceIngredient = 0;
    --logic->ingredientsToSpawn;
    // The request outlives a single drop: it stays pending until the last ingredient has been
    // spawned.
    if (logic->ingredientsToSpawn <= 0) logic->ingredientPending = false;
    return cell;
}

GameItemData* ProductItemLogic::_productBlock(GameBoardLogic* logic) {
    if (!logic) return nullptr;
    // Rules are tried in level order and the first that may drop wins; later ones keep their
    // counters for another call.
    for (BlockRule& rule : logic->blockRules) {
        if (!_isBlockCanProduct(logic, rule)) continue;
        GameItemData* cell = _buildBlockData(rule.itemKind, logic);
        rule.ready = false;
        rule.batches = clampedSum(rule.batches, 1);
        rule.dropped = clampedSum(rule.dropped, 1);
        // Reaching the threshold opens a new batch with this drop as its first piece. With a batch
        // size of 2 and a threshold of 5, the fifth move allows one drop, batches becomes 1, a
        // second drop may follow at once, and then five more moves are needed.
        if (rule.steps >= rule.thresholdSteps) {
            rule.batches = 1;
            rule.steps = 0;
        } else if (rule.ruleType == 2) {
            rule.steps = 0;
        }
        return cell;
    }
    return nullptr;
}

// A totalLimit or maxOnBoard of 0 means no limit. Type 2 needs more steps than the threshold, type
// 1 just as many: with a threshold of 3, type 2 waits for the fourth step and type 1 for the
// third.
bool ProductItemLogic::_isBlockCanProduct(const GameBoardLogic* logic, const BlockRule& rule) {
    if (!logic) return false;
    if (rule.totalLimit > 0 && rule.dropped >= rule.totalLimit) return false;
    if (rule.ruleType == 2) return rule.steps > rule.thresholdSteps || rule.ready;
    if (rule.ruleType != 1) return false;
    if (rule.batches >= rule.batchSize && rule.steps < rule.thresholdSteps) return false;
    // Counts the whole family, not the exact kind. A rule held back here keeps its steps, so it
    // can drop as soon as the board has room.
    if (rule.maxOnBoard > 0 && logic->getItemAmountByItemType(rule.familyKind) >= rule.maxOnBoard) return false;
    return true;
}

// A kind outside these branches gets no main item, and product then swaps the cell for a plain
// piece.
GameItemData* ProductItemLogic::_buildBlockData(int kind, GameBoardLogic* logic) {
    GameItemData* cell = GameItemData::create();
    if (kind >= Coin && kind <= Coin + 2) {
        cell->set(Coin, TileConst(kind));
    } else if (kind >= CoinAlt && kind <= CoinAlt + 2) {
        cell->set(CoinAlt, TileConst(kind));
    } else if (kind == Butterfly || kind == ExplorePower || kind == Crystal) {
        cell->set(TileConst(kind)).color = logic ? pieceColor(logic) : AnimalColor1;
    } else if (kind == Spider) {
        cell->set(Spider).level = kSpiderTopGrade;
        cell->coveredKinds.insert(Spider);
    } else if (kind == HoneyJar) {
        cell->set(HoneyJar);
    }
    return cell;
}

// Tries three sources in order: the fixed list while loops remain, then the generate conditions,
// then the weighted table. Null means none of them gave a usable element.
GameItemData* ProductItemLogic::_productSingle(GameBoardLogic* logic, int n) {
    if (!logic) return nullptr;
    bool taken = false;
    ElementPair element(0, 0);

    auto fixed = logic->sequenceFixedLists.find(n);
    auto loops = logic->sequenceLoops.find(n);
    if (fixed != logic->sequenceFixedLists.end() && !fixed->second.empty() && loops != logic->sequenceLoops.end() &&
        loops->second > 0) {
        const int64_t length = int64_t(fixed->second.size());
        int32_t& position = logic->sequencePositions[n];
        // A negative position would give a negative remainder and, once cast, an index far outside
        // the list.
        if (position < 0) position = 0;
        element = fixed->second[size_t(position % length)];
        // Kept below the length: the same place in the list, without overflow.
        position = int32_t(position % length + 1);
        // A pass ends when the position equals the length. In a list of three the stored positions
        // run 1, 2, 3; the 3 uses up one loop, and the next call reads index 0 again.
        if (position % length == 0) --loops->second;
        taken = true;
    }
    if (!taken) {
        element = logic->generateElement(n);
        // The pair (0, 0) is how generateElement reports that no condition asks for anything.
        taken = element != ElementPair(0, 0);
    }
    if (!taken) {
        auto table = logic->sequenceTables.find(n);
        if (table != logic->sequenceTables.end() && !table->second.empty()) {
            const long at = eng::random()->lrand48() % long(table->second.size());
            element = table->second[size_t(at)];
            taken = true;
        }
    }
    if (!taken) return nullptr;

    // For a block the second number is an item kind; for a piece it is a set of flag bits.
    if (element.first == kElementBlock) return _buildBlockData(element.second, logic);
    if (element.first != kElementPiece) return nullptr;
    GameItemData* cell = GameItemData::create();
    cell->set(Animal);
    AnimalTypeConfig color = AnimalColorNone;
    // The lowest colour bit wins. A value of 132 is 4 + 128, bits 2 and 7, so it gives colour 2
    // with the first special.
    for (int bit = AnimalColor1; bit <= AnimalColor6 && color == AnimalColorNone; ++bit)
        if (element.second & (1 << bit)) color = AnimalTypeConfig(bit);
    // An entry without colour bits still gives a coloured piece.
    cell->item.color = color != AnimalColorNone ? color : pieceColor(logic);
    for (int bit = kFirstSpecialBit; bit <= kLastSpecialBit; ++bit) {
        if (element.second & (1 << bit)) {
            cell->special = AnimalTypeConfig(bit);
            break;
        }
    }
    return cell;
}

// ---- counters ----

void ProductItemLogic::shoundCome(GameBoardLogic* logic, TileConst kind) {
    if (logic && kind == Rabbit) logic->ingredientPending = true;
}

void ProductItemLogic::resetStep(GameBoardLogic* logic, TileConst kind) {
    if (logic && kind == Rabbit) logic->stepsSinceIngredient = 0;
}

// Steps rise for every rule, including those at a limit, and the clamped sum keeps a long game
// from overflowing them.
void ProductItemLogic::addStep(GameBoardLogic* logic) {
    if (!logic) return;
    logic->stepsSinceIngredient = clampedSum(logic->stepsSinceIngredient, 1);
    for (BlockRule& rule : logic->blockRules) rule.steps = clampedSum(rule.steps, 1);
}
