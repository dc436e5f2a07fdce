/*
 * Clearing an element returns it to its default-constructed state.
 */
#include "board/model/GameItem.h"

void GameItem::clear() {
    kind = None;
    color = AnimalColorNone;
    level = -1;
    values.clear();
    offsets.clear();
    tag = 0;
}
