#include "board/settle/SpiderState.h"

#include <algorithm>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GamePlayConfig.h"

namespace {

bool canTakePart(const GameItemData* cell) {
    return cell && !cell->none() && !cell->empty() && cell->isAvailable() && !cell->hasChest() &&
           !cell->hasAny({Locker, Furball, CrystalBottle, Dandelion});
}

} // namespace


void SpiderState::onSleep() {
    if (!logic) return;
    const GameItemBook::CellPage& page = logic->itemBook.page;
    for (GameItemData* cell : spiders) {
        // Only cells the board still holds are touched.
        if (cell && page.find(cell) != -1) cell->coveredKinds.erase(Spider);
    }
}

int SpiderState::targetRank(const GameItemData* cell) {
    // Special pieces, then special crystals, crystals, plain pieces: the
    // list is taken from its end, so plain pieces go first.
    const bool special = cell->special != AnimalColorNone;
    if (cell->kind == Crystal) return special ? 1 : 2;
    return special ? 0 : 3;
}

int32_t SpiderState::play() {
    spiders.clear();
    if (!logic) return 0;
    std::vector<GameItemData*> targets;
    for (GameItemData* cell : logic->itemBook.view) {
        if (!canTakePart(cell)) continue;
        if (cell->is(Animal) || cell->is(Crystal)) targets.push_back(cell);
        else if (cell->is(Spider)) spiders.push_back(cell);
    }
    if (spiders.empty() || targets.empty()) return 0;

    if (targets.size() >= 2) {
        GameBoardLogic::shuffle(targets);
        // By rank, so that equal targets compare equal and the sort stays sound.
        std::stable_sort(targets.begin(), targets.end(), [](const GameItemData* a, const GameItemData* b) {
            return targetRank(a) < targetRank(b);
        });
    }

    const int32_t topGrade = GamePlayConfig::getTileMaxGrade(Spider);
    int32_t queued = 0;
    for (GameItemData* spider : spiders) {
        if (spider->coveredKinds.count(Spider) != 0) continue;
        IntCoord target = IntCoord::NPOS;
        if (spider->item.level >= topGrade) {
            if (targets.empty()) continue;
            target = targets.back()->coord;
            targets.pop_back();
        }
        // Without a target the spider grows.
        if (queueAction(BoardActionSpiderStep, float(GameBoardActionDataSet::UNLIMITED_BUDGET), spider->coord,
                        target))
            ++queued;
    }
    return queued;
}
