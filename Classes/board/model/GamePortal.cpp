/*
 * Converts a portal pair to and from nested JSON arrays. One helper per direction handles a single
 * end, so read and write keep the same column-first layout.
 */
#include "board/model/GamePortal.h"

namespace {

bool readEnd(const rapidjson::Value& value, IntCoord& out) {
    if (!value.IsArray() || value.Size() != 2) return false;
    int column = 0, row = 0;
    if (!rapidjson::Utils::read(value[0], column) || !rapidjson::Utils::read(value[1], row)) return false;
    // JSON holds the column first but IntCoord takes the row first: [3, 5] becomes IntCoord(5, 3,
    // 0).
    out = IntCoord(row, column, 0);
    return true;
}

void writeEnd(const IntCoord& c, rapidjson::Value& value, rapidjson::Utils::Allocator& allocator) {
    value.SetArray();
    value.PushBack(c.column, allocator);
    value.PushBack(c.row, allocator);
}

} // namespace

bool GamePortal::read(const rapidjson::Value& value) {
    if (!value.IsArray() || value.Size() != 2) return false;
    IntCoord in, out;
    // Both ends parse into locals first, so a bad exit cannot leave a new entry beside the old
    // exit.
    if (!readEnd(value[0], in) || !readEnd(value[1], out)) return false;
    enter.second = in;
    exit.second = out;
    return true;
}

void GamePortal::write(rapidjson::Value& value, rapidjson::Utils::Allocator& allocator) const {
    value.SetArray();
    rapidjson::Value in, out;
    writeEnd(enter.second, in, allocator);
    writeEnd(exit.second, out, allocator);
    value.PushBack(in, allocator);
    value.PushBack(out, allocator);
}
