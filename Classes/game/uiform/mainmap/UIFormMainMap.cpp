/*
 * Builds the scrolling chapter map when the form is constructed, jumps it to the current level and
 * hands it to the main controller, if there is one.
 */
#include "game/uiform/mainmap/UIFormMainMap.h"

#include "game/node/ScrollMap.h"
#include "game/uiform/Control/MainUIController.h"
#include "profile/GameData.h"

namespace vesk {

UIFormMainMap::UIFormMainMap(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    initScrollMap();
}

void UIFormMainMap::initScrollMap() {
    qk::UIBase* holder = getChildByName("tb1");
    ScrollMap* map = ScrollMap::create();
    if (!map) return;
    _map = map;
    map->initScroll();
    map->jumpToLevelId(GameData::getInstance()->curLevel);
    if (MainUIController* controller = MainUIController::getMainUIController()) controller->initScrollMap(map);
    // Without the "tb1" holder the map hangs directly on the form, so no position has to be
    // converted.
    if (!holder) {
        addChild(map);
        return;
    }
    // The map lies on the form's own origin, whatever the holder's anchor.
    map->setPosition(holder->convertToNodeSpace(convertToWorldSpace(eng::Vec2(0, 0))));
    holder->addChild(map);
}

} // namespace vesk
