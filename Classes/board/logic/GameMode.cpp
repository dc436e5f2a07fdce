#include "board/logic/GameMode.h"

GameMode* GameMode::create(GameBoardLogic* logic, const std::string& name) {
    GameMode* mode = new GameMode(logic);
    mode->name = name;
    return mode;
}
