#include "board/logic/GenerateCondition.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/books/GameTargetBook.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/BoardMath.h"
#include "eng/Log.h"
#include "eng/Random.h"

namespace {

constexpr int32_t kPieceGroup = 1;
constexpr int kPercent = 100;
// A rule names a handful of move counts; more is a broken file.
constexpr size_t kMaxExpects = 64;

// The whole-number entries of a "," list; anything else is skipped.
std::vector<int32_t> splitNumbers(const std::string& text) {
    std::vector<int32_t> out;
    size_t start = 0;
    while (start <= text.size() && out.size() < kMaxExpects) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string part = text.substr(start, comma - start);
        if (!part.empty()) {
            errno = 0;
            char* end = nullptr;
            const long value = std::strtol(part.c_str(), &end, 10);
            if (end && *end == '\0' && errno == 0 && value >= INT_MIN && value <= INT_MAX)
                out.push_back(int32_t(value));
        }
        start = comma + 1;
    }
    return out;
}

// Colour c of a piece element, whose value is 2 to the power c; 0 otherwise.
AnimalTypeConfig colorOfValue(int32_t value) {
    for (int c = AnimalColor1; c <= AnimalColor6; ++c)
        if (value == (1 << c)) return AnimalTypeConfig(c);
    return AnimalColorNone;
}

} // namespace

std::unique_ptr<GenerateConditionKeep> GenerateConditionKeep::create(GameBoardLogic* logic, const Level::KP& record) {
    return std::make_unique<GenerateConditionKeep>(logic, record);
}

GenerateConditionKeep::GenerateConditionKeep(GameBoardLogic* owner, const Level::KP& record)
    : logic(owner),
      minOnBoard(record.minOnBoard),
      maxOnBoard(record.maxOnBoard),
      startSpawn(record.startSpawn),
      probabilityStep(record.probability) {
    const std::vector<int32_t> choices = splitNumbers(record.expects);
    if (!choices.empty()) {
        const long pick = eng::random()->lrand48() % long(choices.size());
        expects = choices[size_t(pick)];
    } else if (!record.expects.empty()) {
        eng::logAt(eng::LogLevel::Warning, "qk", "keep rule: no number in expects \"%s\"", record.expects.c_str());
    }
    if (!record.k.empty()) element.first = record.k[0];
    if (record.k.size() > 1) element.second = record.k[1];
}

void GenerateConditionKeep::setup(GameBoardLogic* owner) {
    if (!logic) logic = owner;
    setupPerRound();
}

void GenerateConditionKeep::setupPerRound() {
    findTarget();
    nextStep = startSpawn;
}

GameTarget* GenerateConditionKeep::findTarget() const {
    // Looked up every time: an undo replaces the target book, and with it
    // the records a kept pointer would point into.
    target = nullptr;
    if (!logic) return nullptr;
    // A target counts its elements under this same pair; the honey target
    // is the one that the kind alone would miss (its jars are 161, it is 160).
    for (GameTarget& t : logic->targetBook)
        if (t.getType() == element) return target = &t;
    if (element.first == kPieceGroup) {
        const AnimalTypeConfig color = colorOfValue(element.second);
        if (color != AnimalColorNone) target = logic->targetBook.get(GameTargetKind(Animal, color));
    } else {
        target = logic->targetBook.get(TileConst(element.second));
    }
    return target;
}

bool GenerateConditionKeep::isConditionOK(const GameBoardLogic*) const {
    if (done || !logic) return false;
    if (logic->movesLeft == expects) {
        done = true;
        // The colour was held back for this rule; refills may use it again.
        logic->addMapColor(element);
    }
    // An element that serves no target has nothing to keep up with.
    const GameTarget* wanted = findTarget();
    if (!wanted) return false;

    probability = clampedSum(probability, probabilityStep);
    int64_t onBoard = logic->countsOnBoard(element);
    // Jars and puddles on the board serve the same honey target.
    if (element.second == HoneyJar)
        onBoard += logic->countsOnBoard(std::make_pair(element.first, int32_t(HoneyPuddle)));
    if (eng::random()->lrand48() % kPercent < probability) return true;

    const int64_t stillNeeded = int64_t(wanted->total) - wanted->count - onBoard;
    if (stillNeeded <= 0) return false;
    auto kept = logic->keptElemCounts.find(element);
    if (kept != logic->keptElemCounts.end() && kept->second >= 1) {
        kept->second = 0;
        return false;
    }
    if (onBoard < minOnBoard) return true;
    if (onBoard >= maxOnBoard) return false;
    if (logic->spawnCount < nextStep) return false;

    // The share of the target the moves left should still bring.
    const int64_t product = int64_t(wanted->total) * (int64_t(logic->movesLeft) - expects);
    const int64_t span = int64_t(logic->moveLimit) - expects;
    int64_t due = 0;
    if (span == -1) {
        due = -product;
    } else if (span == 0) {
        due = product < 0 ? 1 : -1;
    } else {
        due = product / span;
    }
    return due < stillNeeded;
}

std::pair<int32_t, int32_t> GenerateConditionKeep::generateElement(const GameBoardLogic*) const {
    if (!logic) return element;
    nextStep = clampedSum(startSpawn, logic->spawnCount);
    probability = 0;
    int32_t& kept = logic->keptElemCounts[element];
    kept = clampedSum(kept, 1);
    int32_t& count = logic->elemCounts[element];
    count = clampedSum(count, 1);
    return element;
}
