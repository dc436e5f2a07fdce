/*
 * Turns one level's JSON into the tables the board is built from. The constructor reads a few
 * plain fields and keeps gameData as text; targets, egg drops, scores and portals are then decoded
 * on first request, each guarded by its own flag. Asking for the tiles, which is what load does,
 * parses the text once, decodes the sections still open, fills the board and finally derives
 * target totals from it. Problems that make a level unusable are collected through addError
 * instead of thrown, and load reports whether there were any; lesser ones are logged or dropped.
 */
#include "board/model/Level.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "board/model/BoardMath.h"
#include "eng/Log.h"
#include "veskCore/component/Tools.h"

namespace ju = rapidjson::Utils;
using rapidjson::Value;

namespace {

constexpr int kMinBoardSide = 9;
// "specialAnimalMap": only the low 12 bits of a value carry meaning.
constexpr int kSpecialBits = 0xFFF;
// Bits 1 to 6 give the colour and bits 7 to 11 the special kind. 260 is 4 + 256, so bits 2 and 8:
// colour 2 and MissileColumn.
constexpr int kSpecialColourFirstBit = 1;
constexpr int kSpecialColourLastBit = 6;
constexpr int kOldButterflyBit = 11;
constexpr int kSpecialKindFirstBit = 7;
// Swap result types the failure help may plant ("adjustList" "k" + 4).
constexpr int kAdjustOffset = 4;
constexpr int kSwapResultFirst = -1;
constexpr int kSwapResultLast = 27;
constexpr std::size_t kMaxIntsInText = 64;

using qk::Tools;

// Null stands for both a missing key and a value that is no object, on which FindMember must not
// be called. The pointer leads into the parsed document and is good only while that document
// lives.
const Value* member(const Value& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    auto m = object.FindMember(key);
    return m == object.MemberEnd() ? nullptr : &m->value;
}

// A missing key leaves out untouched, so whatever it held before serves as the default. The result
// of the read is ignored: a bad value here doesn't fail the record.
template <class T>
void readKey(const Value& object, const char* key, T& out) {
    if (const Value* v = member(object, key)) ju::read(*v, out);
}

// A list of int; anything else (or a list holding anything else) leaves out empty.
void readIntList(const Value& object, const char* key, std::vector<int32_t>& out) {
    const Value* v = member(object, key);
    if (!v || !v->IsArray()) return;
    // Collected aside and moved over at the end, so a bad element or a list that is too long never
    // leaves half a list in out.
    std::vector<int32_t> list;
    for (const Value& e : v->GetArray()) {
        int n = 0;
        if (list.size() >= Level::kMaxListLength || !ju::read(e, n)) return;
        list.push_back(n);
    }
    out = std::move(list);
}

// Decimal pieces of "a_b_c"; a piece without digits counts as 0.
std::vector<int32_t> splitInts(const std::string& text) {
    // "3_x_12" gives 3, 0, 12, and "12abc" gives 12, since strtol stops at the first character
    // that is no digit. Pieces past the 64th are cut off without failing the text.
    std::vector<int32_t> out;
    for (const std::string& piece : qk::Tools::split(text, "_")) {
        if (out.size() >= kMaxIntsInText) break;
        // Out of range, strtol answers its own limits, which clamp to ours.
        out.push_back(clampToInt32(std::strtol(piece.c_str(), nullptr, 10)));
    }
    return out;
}

// The whole text as a non-negative decimal int.
bool plainDecimal(const std::string& text, int32_t& out) {
    // Ten characters are enough for INT_MAX, 2147483647, and keep v far from overflowing: the
    // largest value reached is 9999999999, which the check after the loop refuses.
    if (text.empty() || text.size() > 10) return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > INT_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// A missing key or a value that is no list counts as success, with out as it was. False means a
// record that can't be read or more than kMaxRecords of them, and then out is unchanged too.
template <class Record>
bool readRecordList(const Value& object, const char* key, std::vector<Record>& out) {
    const Value* v = member(object, key);
    if (!v) return true;
    if (!v->IsArray()) return true;
    std::vector<Record> list;
    for (const Value& e : v->GetArray()) {
        Record r;
        if (list.size() >= Level::kMaxRecords || !r.read(e)) return false;
        list.push_back(std::move(r));
    }
    out = std::move(list);
    return true;
}

// Same contract as readRecordList, but with the limit kMaxListLength. One position without a
// readable "row" and "col" fails the whole list.
bool readCoordList(const Value& object, const char* key, std::vector<IntCoord>& out) {
    const Value* v = member(object, key);
    if (!v || !v->IsArray()) return true;
    std::vector<IntCoord> list;
    for (const Value& e : v->GetArray()) {
        IntCoord c;
        if (list.size() >= Level::kMaxListLength || !c.read(e)) return false;
        list.push_back(c);
    }
    out = std::move(list);
    return true;
}

// An object of decimal ids; any bad name or value leaves out empty.
template <class Record>
void readRecordMap(const Value& object, const char* key, std::map<int32_t, Record>& out) {
    const Value* v = member(object, key);
    if (!v || !v->IsObject()) return;
    std::map<int32_t, Record> map;
    for (auto m = v->MemberBegin(); m != v->MemberEnd(); ++m) {
        int id = 0;
        Record r;
        if (map.size() >= Level::kMaxRecords || !ju::read_name(m->name, id) || !r.read(m->value)) return;
        // If two names give the same id, the later record replaces the earlier one.
        map[id] = std::move(r);
    }
    out = std::move(map);
}

// The way back from splitInts: 3, 0, 12 becomes "3_0_12", and an empty list the empty text.
std::string joinInts(const std::vector<int32_t>& ints) {
    std::string text;
    for (std::size_t i = 0; i < ints.size(); ++i) {
        if (i) text += '_';
        text += std::to_string(ints[i]);
    }
    return text;
}

void addText(Value& object, const char* key, const std::string& text, ju::Allocator& a) {
    Value v;
    ju::write(v, text, a);
    // StringRef keeps the pointer and doesn't copy the characters, so key has to outlive the
    // document; the callers pass string literals.
    object.AddMember(rapidjson::StringRef(key), v, a);
}

} // namespace

// ---- records ----

bool Level::DropRule::read(const Value& value) {
    // Only a value that is no object fails. Fields without a key keep what the record held before
    // the read.
    if (!value.IsObject()) return false;
    readKey(value, "thresholdSteps", thresholdSteps);
    readKey(value, "itemID", itemID);
    readKey(value, "maxNum", maxNum);
    readKey(value, "dropTotalNum", dropTotalNum);
    readKey(value, "ruleType", ruleType);
    readKey(value, "dropNum", dropNum);
    return true;
}

void Level::DropRule::write(Value& value, ju::Allocator& a) const {
    value.SetObject();
    value.AddMember("thresholdSteps", thresholdSteps, a);
    value.AddMember("itemID", itemID, a);
    value.AddMember("maxNum", maxNum, a);
    value.AddMember("dropTotalNum", dropTotalNum, a);
    value.AddMember("ruleType", ruleType, a);
    value.AddMember("dropNum", dropNum, a);
}

bool Level::PR::read(const Value& value) {
    if (!value.IsObject()) return false;
    std::string text;
    readKey(value, "k", text);
    // k is stored as one text with underscores between the numbers; write joins it again the same
    // way.
    k = splitInts(text);
    readKey(value, "v", v);
    return true;
}

void Level::PR::write(Value& value, ju::Allocator& a) const {
    value.SetObject();
    addText(value, "k", joinInts(k), a);
    value.AddMember("v", static_cast<double>(v), a);
}

bool Level::PF::read(const Value& value) {
    if (!value.IsObject()) return false;
    if (const Value* list = member(value, "kList"); list && list->IsArray()) {
        // The rows replace kList only after each entry has been read as a text. A bad entry
        // returns before "loop" is looked at, so the record is then unchanged.
        std::vector<std::vector<int32_t>> rows;
        for (const Value& e : list->GetArray()) {
            std::string text;
            if (rows.size() >= kMaxListLength || !ju::read(e, text)) return false;
            rows.push_back(splitInts(text));
        }
        kList = std::move(rows);
    }
    readKey(value, "loop", loop);
    return true;
}

void Level::PF::write(Value& value, ju::Allocator& a) const {
    value.SetObject();
    Value list(rapidjson::kArrayType);
    for (const auto& row : kList) {
        // A fresh Value for each element, because PushBack takes the value over and leaves the
        // source Null.
        Value text;
        ju::write(text, joinInts(row), a);
        list.PushBack(text, a);
    }
    value.AddMember("kList", list, a);
    value.AddMember("loop", loop, a);
}

bool Level::KP::read(const Value& value) {
    if (!value.IsObject()) return false;
    readKey(value, "minOnBoard", minOnBoard);
    readKey(value, "maxOnBoard", maxOnBoard);
    readKey(value, "startSpawn", startSpawn);
    readKey(value, "probability", probability);
    std::string text;
    readKey(value, "k", text);
    k = splitInts(text);
    readKey(value, "expects", expects);
    return true;
}

void Level::KP::write(Value& value, ju::Allocator& a) const {
    value.SetObject();
    value.AddMember("minOnBoard", minOnBoard, a);
    value.AddMember("maxOnBoard", maxOnBoard, a);
    value.AddMember("startSpawn", startSpawn, a);
    value.AddMember("probability", probability, a);
    addText(value, "k", joinInts(k), a);
    addText(value, "expects", expects, a);
}

bool Level::CannonRule::read(const Value& value) {
    if (!value.IsObject()) return false;
    // One bad record in either list fails the rule, and through readRecordMap that leaves the
    // level without any cannon rules. PFData is more lenient: missing or no object, it is simply
    // skipped.
    if (!readRecordList(value, "PRDatas", PRDatas) || !readRecordList(value, "KPDatas", KPDatas)) return false;
    if (const Value* pf = member(value, "PFData"); pf && pf->IsObject() && !PFData.read(*pf)) return false;
    return true;
}

void Level::CannonRule::write(Value& value, ju::Allocator& a) const {
    value.SetObject();
    Value prs(rapidjson::kArrayType), kps(rapidjson::kArrayType), pf;
    for (const PR& r : PRDatas) {
        Value v;
        r.write(v, a);
        prs.PushBack(v, a);
    }
    for (const KP& r : KPDatas) {
        Value v;
        r.write(v, a);
        kps.PushBack(v, a);
    }
    PFData.write(pf, a);
    value.AddMember("PRDatas", prs, a);
    value.AddMember("PFData", pf, a);
    value.AddMember("KPDatas", kps, a);
}

bool Level::Route::read(const Value& value) {
    if (!value.IsObject()) return false;
    readKey(value, "type", type);
    readKey(value, "step", step);
    readKey(value, "interval", interval);
    readKey(value, "reverse", reverse);
    // Either list may be missing, but one bad position in a list that is present fails the route.
    // The second list isn't read once the first has failed.
    return readCoordList(value, "originList", originList) && readCoordList(value, "offsetList", offsetList);
}

void Level::Route::write(Value& value, ju::Allocator& a) const {
    value.SetObject();
    value.AddMember("type", type, a);
    value.AddMember("step", step, a);
    value.AddMember("interval", interval, a);
    value.AddMember("reverse", reverse, a);
    for (const auto* list : {&originList, &offsetList}) {
        Value coords(rapidjson::kArrayType);
        for (const IntCoord& c : *list) {
            // The same "row" and "col" shape that IntCoord::read expects, so a written route can
            // be read back.
            Value v(rapidjson::kObjectType);
            v.AddMember("row", c.row, a);
            v.AddMember("col", c.column, a);
            coords.PushBack(v, a);
        }
        value.AddMember(list == &originList ? "originList" : "offsetList", coords, a);
    }
}

// True when the offsets lead back to the start: (0,1), (1,0), (0,-1), (-1,0) sum to zero in rows
// and columns. A route with no offsets also counts as a cycle. The sums are wider than the
// coordinates, so adding large ones can't overflow.
bool Level::Route::isCycle() const {
    long long rows = 0, columns = 0;
    for (const IntCoord& c : offsetList) {
        rows += c.row;
        columns += c.column;
    }
    return rows == 0 && columns == 0;
}

// ---- the level ----

Level::Level(const Value& element) {
    const Value* total = member(element, "totalLevel");
    const Value* data = member(element, "gameData");
    int n = 0;
    // Without a readable level number and an object for gameData the constructor stops before
    // setting valid, and adds no error text, so callers have to look at valid.
    if (!total || !data || !ju::read(*total, n) || !data->IsObject()) return;
    valid = true;
    number = n;
    // Kept as text, so later decoding doesn't depend on the caller's document still being there.
    ju::write(gameData, *data);
    readKey(*data, "randomSeed", randomSeed);
    readKey(*data, "levelDiff", difficulty);
    std::string mode = "Order";
    readKey(*data, "gameModeName", mode);
    // The ingredient fields are read in this mode only. refreshTargetsTotal takes the total of a
    // Rabbit target from ingredients.
    if (mode == "Dropdown") {
        readKey(*data, "ingredients", ingredients);
        readKey(*data, "numIngredientsOnScreen", ingredientsOnScreen);
        readKey(*data, "ingredientSpawnDensity", ingredientSpawnDensity);
    }
}

void Level::addError(const std::string& text) {
    error += text;
    errors.push_back(text);
}

bool Level::load() {
    // Decoding the tiles brings in the other sections too, so this one call surfaces their errors
    // as well.
    getTiles();
    // The flag keeps a second load from putting the "level:12 " prefix in front again.
    if (!error.empty() && !_errorWrapped) {
        error = Tools::format("level:%d ", number) + error;
        _errorWrapped = true;
    }
    return error.empty();
}

bool Level::parseGameData(rapidjson::Document& doc) {
    if (ju::read(gameData, doc) && doc.IsObject()) return true;
    // An empty object lets the decoders run on: they find no keys and keep their defaults. Among
    // the callers only decodeTiles turns the false into an error; the single getters ignore it.
    doc.SetObject();
    return false;
}

// Totals that are derived from the board are not filled in until the tiles are decoded. The
// reference is to the member itself, so a caller that holds it sees them appear after getTiles or
// load.
GameTargetBook& Level::getTargets() {
    if (!_targetsDecoded) {
        rapidjson::Document doc;
        parseGameData(doc);
        decodeTargets(doc);
    }
    return _targets;
}

GameEggDropBook& Level::getEggDrops() {
    if (!_eggDropsDecoded) {
        rapidjson::Document doc;
        parseGameData(doc);
        decodeEggDrops(doc);
    }
    return _eggDrops;
}

GameScoreBook& Level::getScores() {
    if (!_scoresDecoded) {
        rapidjson::Document doc;
        parseGameData(doc);
        decodeScores(doc);
    }
    return _scores;
}

std::vector<GamePortal>& Level::getPortals() {
    if (!_portalsDecoded) {
        rapidjson::Document doc;
        parseGameData(doc);
        decodePortals(doc);
    }
    return _portals;
}

GameTileBook& Level::getTiles() {
    if (!_tilesDecoded) decodeTiles();
    return _tiles;
}

void Level::decodeTargets(const Value& data) {
    // Set before any reading, so a failed decode isn't repeated and its errors aren't added twice.
    // The other decoders do the same.
    _targetsDecoded = true;
    if (const Value* list = member(data, "orderList")) _targets.read(*list);
    std::string mode = "Order";
    readKey(data, "gameModeName", mode);
    TileConst modeTarget = None;
    if (mode == "DigMove") {
        modeTarget = DigMineral;
    } else if (mode == "Dropdown") {
        modeTarget = Rabbit;
    } else if (mode == "seaOrder") {
        modeTarget = Tarot;
    } else if (mode == "Lightup") {
        modeTarget = Ice;
    } else if (mode != "Order") {
        addError("mode:" + mode + ";");
    }
    // The mode's own target goes to the front unless the order list already names it: "Lightup"
    // with a list lacking Ice gets Ice first. An unknown mode adds an error and no target, and the
    // order list still stands.
    if (modeTarget != None && !_targets.get(modeTarget)) _targets.push_front(modeTarget);
    if (_targets.empty()) addError("no target");
}

void Level::decodeEggDrops(const Value& data) {
    _eggDropsDecoded = true;
    if (const Value* list = member(data, "eggList")) _eggDrops.read(*list);
    // Called even when there is no "eggList", so the book is always put through the allocation
    // before use.
    if (!_eggDrops.allocate_probability()) addError("egg drop probability allocate error");
}

void Level::decodeScores(const Value& data) {
    _scoresDecoded = true;
    if (const Value* list = member(data, "scoreTargets")) _scores.read(*list);
}

void Level::decodePortals(const Value& data) {
    _portalsDecoded = true;
    static const struct {
        const char* key;
        TileConst enter, exit;
    } kPortalKeys[] = {
        {"wormHoles", WormHole, static_cast<TileConst>(WormHole + 1)},
        {"portals", PortalEnter, PortalExit},
        {"transPortals", ConveyorPortalEnter, ConveyorPortalExit},
        {"hidePortals", HidePortalEnter, HidePortalExit},
    };
    for (const auto& k : kPortalKeys) {
        const Value* list = member(data, k.key);
        if (!list || !list->IsArray()) continue;
        for (const Value& e : list->GetArray()) {
            GamePortal portal(k.enter, k.exit);
            // A bad entry ends its own list only: portals read before it stay, and the next key is
            // still tried. kMaxPortals counts the portals of the four keys together.
            if (_portals.size() >= kMaxPortals || !portal.read(e)) break;
            _portals.push_back(portal);
        }
    }
}

void Level::decodeTiles() {
    _tilesDecoded = true;
    rapidjson::Document doc;
    if (!parseGameData(doc)) addError("gameData unreadable;");
    const Value& data = doc;

    // Sections already fetched through their getters are skipped, which keeps changes callers made
    // to them and avoids repeated errors. The rest must be decoded here, before the steps below
    // ask _targets about Tarot and GoldFloor and walk over _portals.
    if (!_targetsDecoded) decodeTargets(data);
    if (!_eggDropsDecoded) decodeEggDrops(data);
    if (!_scoresDecoded) decodeScores(data);
    if (!_portalsDecoded) decodePortals(data);

    readKey(data, "chargeBombEnergy", batteryCharge);
    readKey(data, "gunRotationFlag", gunRotation);
    readKey(data, "rabbitInitNum", rabbitInitNum);
    readKey(data, "moveLimit", moveLimit);
    int colours = 0;
    readKey(data, "numberOfColours", colours);
    // Held to 0 up to kAnimalColorCount, so neither a negative nor an oversized number reaches the
    // board.
    colourCount = std::clamp(colours, 0, kAnimalColorCount);
    // Colouring a board from no colours at all cannot work; say so here
    // instead of failing when the board is built.
    if (colourCount == 0) addError("no colours;");

    readIntList(data, "rewardTargets", rewardTargets);
    readIntList(data, "streakBounes", streakBonus);

    if (const Value* r = member(data, "roosts")) {
        // "roosts" comes in two forms: a list of texts, where the number after the last underscore
        // of the first text counts ("2_7" gives 7), or a plain value. An empty list leaves roosts
        // as it was.
        bool texts = r->IsArray();
        if (texts)
            for (const Value& e : r->GetArray()) texts = texts && e.IsString();
        if (texts) {
            if (!r->Empty()) {
                std::string first((*r)[0].GetString(), (*r)[0].GetStringLength());
                std::size_t underscore = first.find_last_of('_');
                std::string digits = underscore == std::string::npos ? first : first.substr(underscore + 1);
                if (!first.empty() && !plainDecimal(digits, roosts))
                    eng::logAt(eng::LogLevel::Warning, "qk", "Level %d: roosts \"%.40s\" ends in no number", number,
                               first.c_str());
            }
        } else {
            ju::read(*r, roosts);
        }
    }

    // One bad rule costs the level its whole list, but isn't an error: the level still loads,
    // without drop rules.
    if (!readRecordList(data, "dropRules", dropRules)) dropRules.clear();
    readRecordMap(data, "cannonRules", cannonRules);
    readRecordMap(data, "routes", routes);

    if (const Value* list = member(data, "adjustList"); list && list->IsArray()) {
        std::size_t read = 0;
        for (const Value& e : list->GetArray()) {
            // Counts entries looked at, including those skipped below, so a long list of useless
            // entries is cut off too.
            if (read++ >= kMaxListLength) break;
            int k = 0;
            unsigned v = 0;
            const Value* kv = member(e, "k");
            const Value* vv = member(e, "v");
            if (!kv || !vv || !ju::read(*kv, k) || !ju::read(*vv, v)) continue;
            // Only the swap result types that exist can be planted.
            if (k < kSwapResultFirst - kAdjustOffset || k > kSwapResultLast - kAdjustOffset) continue;
            // Results are grouped by v, and a repeated pair adds nothing. The accepted k of -5 to
            // 23 become -1 to 27.
            adjust[v].insert(k + kAdjustOffset);
        }
    }

    // The order matters: the tile map creates the cells, the special and sea maps change them, and
    // the portal check needs to know which are board cells. Gold goes on afterwards, and the
    // totals come last because they count the finished board.
    readTileMap(data);
    readSpecialMap(data);
    if (_targets.get(Tarot)) readSeaMap(data);
    if (hasPortalLoop()) addError("portal loop;");

    // With a gold target, cells holding one of the listed kinds start out with gold, unless their
    // floor is a worm hole, flip floor or conveyor. refreshTargetsTotal subtracts cells that
    // already have gold, so these don't add to a derived total.
    if (_targets.get(GoldFloor)) {
        for (GameTile& t : _tiles.tiles) {
            if (t.hasAny({GameTile::Range(WormHole, WormHole + 1), GameTile::Range(FlipFloor, FlipFloor + 1),
                          GameTile::Range(ConveyorFloor, ConveyorFloor + 11)}))
                continue;
            if (t.hasAny({GameTile::Range(Dandelion, Dandelion), GameTile::Range(PoisonBottle, PoisonBottle),
                          GameTile::Range(Battery, Battery), GameTile::Range(Gun, Gun + 5)}))
                t.set(GoldFloor);
        }
    }
    refreshTargetsTotal();
}

// Falling follows a portal from its entry cell to its exit cell and goes on
// down from there. A walk from an exit that comes back to it never ends:
// nothing can feed such a loop and a piece in it would circle for ever.
bool Level::hasPortalLoop() const {
    // Worm holes and conveyor portals are left out, since this walk follows falling only.
    auto falls = [](const GamePortal& p) { return p.enter.first == PortalEnter || p.enter.first == HidePortalEnter; };
    auto isCell = [this](const IntCoord& c) {
        const GameTile* tile = _tiles.at(c.row, c.column);
        return tile && tile->isCell();
    };
    // A walk can also run into a ring that doesn't contain its own start and would then never end.
    // The cap stops it, and such a ring is found by the walk from the exit of a portal inside it.
    const std::size_t stepCap = _tiles.tiles.size() + _portals.size() + 1;
    for (const GamePortal& start : _portals) {
        if (!falls(start)) continue;
        IntCoord at = start.exit.second;
        for (std::size_t step = 0; step < stepCap && isCell(at); ++step) {
            auto through = std::find_if(_portals.begin(), _portals.end(),
                                        [&](const GamePortal& p) { return falls(p) && p.enter.second == at; });
            // With an entry at row 5 and its exit at row 1 of the same column, the walk goes 1, 2,
            // 3, 4, 5 and back to 1, which is a loop. A gap or the board's edge in between ends it
            // first.
            at = through != _portals.end() ? through->exit.second : at.bottom();
            if (at == start.exit.second) return true;
        }
    }
    return false;
}

void Level::readTileMap(const Value& data) {
    std::vector<std::vector<std::string>> rows;
    bool tooLarge = false;
    if (const Value* map = member(data, "tileMap"); map && map->IsArray()) {
        for (const Value& row : map->GetArray()) {
            if (rows.size() >= static_cast<std::size_t>(kMaxRows)) {
                tooLarge = true;
                break;
            }
            // Added before the check, so a row that is no list still takes its place as an empty
            // one and the rows below don't move up.
            rows.emplace_back();
            if (!row.IsArray()) continue;
            for (const Value& text : row.GetArray()) {
                if (rows.back().size() >= static_cast<std::size_t>(kMaxColumns)) {
                    tooLarge = true;
                    break;
                }
                std::string t;
                ju::read(text, t);
                // Pushed whether or not the read succeeded, so later cells keep their columns.
                rows.back().push_back(std::move(t));
            }
        }
    }
    // The part within the limits is still used to build the board, but the error makes load answer
    // false.
    if (tooLarge) addError(Tools::format("tileMap larger than %dx%d;", kMaxColumns, kMaxRows));

    // Rows of unequal length would shift every later row; all rows take the
    // widest one's length, so cell i stays at row i / width.
    std::size_t width = kMinBoardSide;
    bool ragged = false;
    for (const auto& row : rows) {
        if (row.size() != rows.front().size()) ragged = true;
        width = std::max(width, row.size());
    }
    if (ragged)
        eng::logAt(eng::LogLevel::Warning, "qk", "Level %d: tileMap rows of unequal length, padded to %zu", number,
                   width);
    // Small maps are filled up at the bottom and on the right: 7 rows of 8 become a 9 by 9 board
    // of 81 cells. The added texts are empty and so read as no board cell.
    if (rows.size() < static_cast<std::size_t>(kMinBoardSide)) rows.resize(kMinBoardSide);
    _tiles.clear();
    _tiles.size = IntSize(static_cast<int32_t>(width), static_cast<int32_t>(rows.size()));
    _tiles.tiles.reserve(width * rows.size());
    for (auto& row : rows) {
        row.resize(width);
        for (const std::string& text : row) _tiles.tiles.emplace_back(text);
    }
}

void Level::readSpecialMap(const Value& data) {
    const Value* map = member(data, "specialAnimalMap");
    if (!map || !map->IsArray()) return;
    static const struct {
        int bit;
        TileConst kind;
    } kSpecials[] = {{7, Missile}, {8, MissileColumn}, {9, Wrap}, {10, Bird}, {kOldButterflyBit, Butterfly}};
    bool outside = false;
    int nameless = 0;
    for (rapidjson::SizeType i = 0; i < map->Size(); ++i) {
        const Value& row = (*map)[i];
        if (!row.IsArray()) continue;
        for (rapidjson::SizeType j = 0; j < row.Size(); ++j) {
            int v = 0;
            // Masking comes before the test for zero, so a value with nothing in its low 12 bits
            // is skipped and leaves the cell's colour alone.
            if (!ju::read(row[j], v) || (v &= kSpecialBits) == 0) continue;
            GameTile* tile = _tiles.at(static_cast<int>(i), static_cast<int>(j));
            if (!tile) {
                outside = true;
                continue;
            }
            // Two or more special bits name no one special kind (4095 would
            // make every piece a special of one colour); the value is dropped.
            const unsigned kinds = static_cast<unsigned>(v) >> kSpecialKindFirstBit;
            // Clearing the lowest set bit leaves zero when at most one was set. 384 is 128 + 256,
            // which shifts to 3, and 3 & 2 is 2, so it is dropped; 256 shifts to 2, and 2 & 1 is
            // 0.
            if ((kinds & (kinds - 1)) != 0) {
                ++nameless;
                continue;
            }
            // A special bit without a colour bit therefore gives colour 0. If several colour bits
            // are set the lowest wins: 6 has bits 1 and 2 and gives colour 1.
            tile->color = 0;
            for (int bit = kSpecialColourFirstBit; bit <= kSpecialColourLastBit; ++bit) {
                if (v & (1 << bit)) {
                    tile->color = bit;
                    break;
                }
            }
            for (const auto& s : kSpecials) {
                if (!(v & (1 << s.bit))) continue;
                // Swapping the bits turns an ordinary piece into the special one. A cell with
                // neither of the two kinds stays as it is, so no piece appears on an empty cell.
                tile->swap(Animal, s.kind);
                if (s.bit == kOldButterflyBit) addError(Tools::format("old butterfly:{r:%u,c:%u};", i, j));
                break;
            }
        }
    }
    if (outside)
        eng::logAt(eng::LogLevel::Warning, "qk", "Level %d: specialAnimalMap entries outside the tile map ignored",
                   number);
    if (nameless > 0)
        eng::logAt(eng::LogLevel::Warning, "qk",
                   "Level %d: %d specialAnimalMap values naming no one special kind ignored", number, nameless);
}

void Level::readSeaMap(const Value& data) {
    const Value* map = member(data, "seaAnimalMap");
    if (!map || !map->IsArray()) return;
    // Values 1 to 9 name the nine parts of the 3 by 3 element.
    static const int kPart[] = {1, 3, 5, 7, 8, 0, 2, 4, 6};
    bool outside = false;
    for (rapidjson::SizeType i = 0; i < map->Size(); ++i) {
        const Value& row = (*map)[i];
        if (!row.IsArray()) continue;
        for (rapidjson::SizeType j = 0; j < row.Size(); ++j) {
            int n = 0;
            // Values outside 1 to 9 mean no part here and are passed over without a warning.
            if (!ju::read(row[j], n) || n < 1 || n > 9) continue;
            GameTile* tile = _tiles.at(static_cast<int>(i), static_cast<int>(j));
            // A part off the board, or on a position with no board cell, could
            // never be cleared and would only inflate the target.
            if (!tile || !tile->isCell()) {
                outside = true;
                continue;
            }
            // The table assigns the nine offsets 0 to 8 once each: 1 sets Tarot + 1, 6 sets Tarot
            // itself. They stay within the range refreshTargetsTotal counts.
            tile->set(Tarot + kPart[n - 1]);
        }
    }
    if (outside)
        eng::logAt(eng::LogLevel::Warning, "qk", "Level %d: seaAnimalMap entries off the board ignored", number);
}

// The result says whether the level is free of errors so far, not whether a total changed.
bool Level::refreshTargetsTotal() {
    const GameTileBook& t = _tiles;
    for (GameTarget& target : _targets) {
        // Counted afresh on each call, replacing even a total that was already there, so it
        // matches the parts actually placed on the board.
        if (target.kind == Tarot) {
            target.total = t.count(Tarot, Tarot + 8);
            continue;
        }
        // A total that is already set is kept, so a second call doesn't recount it after the board
        // has changed.
        if (target.total != 0) continue;
        switch (target.kind) {
            case GoldFloor:
                // Floors that never take gold do not count.
                target.total = t.numbersOfUsed() - t.count(GoldFloor) -
                               t.count({GameTile::Range(WormHole, WormHole + 1),
                                        GameTile::Range(FlipFloor, FlipFloor + 1),
                                        GameTile::Range(ConveyorFloor, ConveyorFloor + 11),
                                        GameTile::Range(DyeFloor, DyeFloor + 5),
                                        GameTile::Range(CollectFloor, CollectFloor + 5)});
                break;
            case Moss: target.total = t.count(Moss); break;
            case Ice: target.total = t.count(Ice, Ice + 4); break;
            case DigMineral: target.total = t.count(DigMineral, DigMineral + 2); break;
            case Poison: target.total = t.count(Poison); break;
            case Rabbit: target.total = ingredients; break;
            case RafflesiaTarget: {
                int sum = 0;
                // Each kind weighs its distance from RafflesiaTarget, so a cell of one kind adds
                // one more to the total than a cell of the kind before it.
                for (int k = Rafflesia; k <= Rafflesia + 5; ++k) sum += t.count(k) * (k - RafflesiaTarget);
                target.total = sum;
                break;
            }
            // Other kinds keep a total of 0, as nothing on the board is counted for them here.
            default: break;
        }
    }
    return error.empty();
}
