#include "board/model/GameItem.h"

void GameItem::clear() {
    kind = None;
    color = AnimalColorNone;
    level = -1;
    values.clear();
    offsets.clear();
    tag = 0;
}

bool GameItem::operator==(const GameItem& other) const {
    return kind == other.kind && color == other.color && level == other.level && values == other.values &&
           offsets == other.offsets && tag == other.tag;
}
