// levelinfo: prints one level of a level file as the board model reads it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board/model/GameItemData.h"
#include "board/model/Level.h"
#include "board/model/LevelManager.h"
#include "board/rules/GameMapInitialLogic.h"
#include "eng/FileUtils.h"

namespace {

// Loads one level through LevelManager and prints its fields, then decodes each tile into a
// GameItemData and prints it as text. The manager must be initialised with the file before a level
// is fetched, and the level loaded before its contents are read. Bad arguments, an unusable file
// or an absent level end with 1, while a level whose load() fails is still printed and ends with
// 2.
const char* const kHelp =
    "usage: levelinfo LEVELS.json N\n"
    "Prints level N of the level file: its errors one a line, size, colours,\n"
    "moves, targets with totals, warnings about targets that can never be met,\n"
    "and the board decoded one cell a line. Exits with 2 when the level has an\n"
    "error.\n";

// Accepts text only if strtol consumes all of it, so "12x" and "" fail. The lower bound is
// -2147483647, one above the smallest 32-bit int. On failure `out` is left untouched.
bool parseNumber(const char* text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
    out = static_cast<int>(v);
    return true;
}

// Fields holding their default are left out, so a plain item prints as its key alone. The kind is
// added only where it differs from the key: key 5 holding kind 7 gives "5=7". Level 0 is printed,
// as only negative levels count as unset.
std::string describeItem(const GameItem& item, TileConst key) {
    std::string text = std::to_string(key);
    if (item.kind != key) text += "=" + std::to_string(item.kind);
    if (item.color != AnimalColorNone) text += " colour " + std::to_string(item.color);
    if (item.level >= 0) text += " level " + std::to_string(item.level);
    if (!item.values.empty()) {
        text += " values";
        for (int32_t v : item.values) text += " " + std::to_string(v);
    }
    for (const IntCoord& c : item.offsets) text += " offset " + c.toString();
    if (item.tag != 0) text += " tag " + std::to_string(item.tag);
    return text;
}

// A cell may hold layers without a main item, which prints as "no main; layers [...]"; "none" is
// kept for cells where none() holds.
std::string describeCell(const GameItemData& cell) {
    if (cell.none()) return "none";
    std::string text;
    if (cell.kind != None) {
        text = "main " + describeItem(cell.item, cell.kind);
        if (cell.special != AnimalColorNone) text += " special " + std::to_string(cell.special);
    } else {
        text = "no main";
    }
    text += "; layers";
    for (const auto& layer : cell.layers) text += " [" + describeItem(layer.second, layer.first) + "]";
    return text;
}

// Colour targets on a colour no piece is ever drawn in, with too few pieces
// of it on the first board.
void warnUnreachableTargets(Level* level) {
    const std::vector<AnimalTypeConfig> never = GameMapInitialLogic::coloursNeverInPlay(level);
    for (const GameTarget& t : level->getTargets()) {
        // Only targets of kind Animal are checked, and only when their colour is in the
        // never-in-play list.
        if (t.kind != Animal || std::find(never.begin(), never.end(), t.color) == never.end()) continue;
        int onBoard = 0;
        for (const GameTile& tile : level->getTiles().tiles) {
            GameItemData cell;
            // Only the colour is read from the decoded cell, so every tile is given the same
            // coordinate.
            cell.initByConfig(IntCoord::ZERO, tile);
            if (cell.isColorful() && cell.item.color == t.color) ++onBoard;
        }
        // Pieces already on the board can meet the target by themselves: with a total of 10, a
        // board of 10 gives no warning and one of 9 does.
        if (onBoard >= t.total) continue;
        std::printf("warning: target %s can never be met: colour %d is never in play (%d colours) and the board "
                    "starts with %d of its %d\n",
                    t.name.c_str(), t.color, level->colourCount, onBoard, t.total);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    int number = 0;
    // The argument count is tested first, so argv[2] is read only when it exists.
    if (argc != 3 || !parseNumber(argv[2], number)) {
        std::fputs(kHelp, stderr);
        return 1;
    }
    std::error_code ec;
    // The error_code overload reports failure through `ec` instead of throwing. Messages keep
    // argv[1], the path as the user typed it.
    const std::string path = std::filesystem::absolute(argv[1], ec).string();
    if (ec || !eng::FileUtils::instance()->exists(path)) {
        std::fprintf(stderr, "levelinfo: %s cannot be found\n", argv[1]);
        return 1;
    }
    LevelManager* manager = LevelManager::getInstance();
    if (!manager->initialize(path)) {
        std::fprintf(stderr, "levelinfo: %s is no level file (see the line above)\n", argv[1]);
        return 1;
    }
    Level* level = manager->get(number);
    if (!level) {
        std::fprintf(stderr, "levelinfo: %s has no level %d (%zu levels)\n", argv[1], number, manager->size());
        return 1;
    }

    // The result is kept for the exit code rather than acted on here, so a level that fails to
    // load still has its errors and contents printed.
    const bool loaded = level->load();
    const GameTileBook& tiles = level->getTiles();
    const GameTargetBook& targets = level->getTargets();
    std::printf("level %d (version %s)\n", level->number, level->version.c_str());
    if (level->errors.empty()) std::printf("error: none\n");
    for (const std::string& e : level->errors) std::printf("error: %s\n", e.c_str());
    std::printf("size: %dx%d\n", tiles.size.width, tiles.size.height);
    std::printf("colours: %d\n", level->colourCount);
    std::printf("moves: %d\n", level->moveLimit);
    std::printf("seed: %d\n", level->randomSeed);
    std::printf("targets: %zu, total %lld\n", targets.size(), targets.sum_total());
    for (const GameTarget& t : targets)
        std::printf("  %s kind %d colour %d total %d\n", t.name.empty() ? "(none)" : t.name.c_str(), t.kind, t.color,
                    t.total);
    std::string scores;
    for (int32_t s : level->getScores()) scores += " " + std::to_string(s);
    std::printf("scores:%s\n", scores.empty() ? " none" : scores.c_str());
    for (const GamePortal& p : level->getPortals())
        std::printf("portal: %d %s -> %d %s\n", p.enter.first, p.enter.second.toString().c_str(), p.exit.first,
                    p.exit.second.toString().c_str());
    // Warnings leave the exit code as it is.
    warnUnreachableTargets(level);

    std::printf("cells:\n");
    const int width = tiles.size.width;
    // The width test runs before the body divides by it, so a level of width 0 prints no cells.
    // The loop follows the number of tiles, not the height.
    for (std::size_t i = 0; i < tiles.tiles.size() && width > 0; ++i) {
        // Tiles are stored row by row: with width 9, index 20 is row 2, column 2.
        const int row = static_cast<int>(i / static_cast<std::size_t>(width));
        const int column = static_cast<int>(i % static_cast<std::size_t>(width));
        GameItemData cell;
        cell.initByConfig(IntCoord(row, column, 0), tiles.tiles[i]);
        std::printf("  r%d c%d: %s\n", row, column, describeCell(cell).c_str());
    }
    return loaded ? 0 : 2;
}
