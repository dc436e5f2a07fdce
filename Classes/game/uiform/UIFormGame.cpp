#include "game/uiform/UIFormGame.h"

#include <cmath>

#include "app/CommonTools.h"
#include "boardview/GameBoardView.h"
#include "game/uiform/LevelWin.h"
#include "game/uiform/StreakManager.h"
#include "game/uiform/UIFormWin.h"
#include "profile/DcUtil.h"
#include "profile/GameData.h"
#include "profile/UserEnergyRecoverManager.h"
#include "veskCore/component/ui/UIManager.h"
#include "eng/Director.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/AniPlayer.h"

namespace vesk {

namespace {

constexpr int kGridCells = 9;
constexpr float kCellPoints = 70.0f;

eng::Size cellSize() {
    return eng::Size(kCellPoints * GameBoardView::GameBoardView_ScaleX, kCellPoints * GameBoardView::GameBoardView_ScaleY);
}

// Scene point of the grid's top left corner.
eng::Vec2 gridTopLeft() {
    const eng::Director* director = eng::Director::instance();
    const eng::Size visible = director->getVisibleSize();
    const eng::Size cell = cellSize();
    return director->getVisibleOrigin() + eng::Vec2(visible.width / 2 - cell.width * kGridCells / 2,
                                                    visible.height / 2 + cell.height * kGridCells / 2);
}

} // namespace

UIFormGame::UIFormGame(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT<UIFormGame, qk::UICustomBase>(parameters) {}

void UIFormGame::playComboAnimation(const qk::AnimationID& animation) {
    qk::AnimationID once = animation;
    once.playState = qk::AniPlayStateOnce;
    qk::AniPlayer* player = qk::AniPlayer::create(once);
    if (!player) return;
    const eng::Director* director = eng::Director::instance();
    const eng::Size visible = director->getVisibleSize();
    const eng::Vec2 centre = director->getVisibleOrigin() + eng::Vec2(visible.width / 2, visible.height / 2);
    player->setPosition(convertToNodeSpace(centre));
    addChild(player, kComboZOrder);
    eng::WeakRef<qk::AniPlayer> weak(player);
    player->setPlayOverFunction([weak](void*) {
        qk::Tools::pushFunctionToVelaThread([weak] {
            if (qk::AniPlayer* shown = weak.get()) shown->removeFromParent();
        });
    });
}

eng::Vec2 UIFormGame::convertIntCoordToPos(const IntCoord& cell) const {
    const eng::Size size = cellSize();
    return gridTopLeft() + eng::Vec2((float(cell.column) + 0.5f) * size.width, -(float(cell.row) + 0.5f) * size.height);
}

IntCoord UIFormGame::covertPosToIntCoord(const eng::Vec2& point) const {
    const eng::Size size = cellSize();
    if (size.width <= 0 || size.height <= 0) return IntCoord::NPOS;
    const eng::Vec2 corner = gridTopLeft();
    const float column = std::floor((point.x - corner.x) / size.width);
    const float row = std::floor((corner.y - point.y) / size.height);
    if (!(column >= 0 && column < kGridCells && row >= 0 && row < kGridCells)) return IntCoord::NPOS;
    return IntCoord(int32_t(row), int32_t(column), 0);
}

void UIFormGame::passLevel(int32_t score) {
    if (_passed) return;
    _passed = true;
    DcUtil::finishLevel(GameData::getInstance()->moveCount, 0);
    UserEnergyRecoverManager::getInstance()->saveTime();
    StreakManager::getInstance()->setGameOver();
    const int32_t level = GameData::getInstance()->curLevel;
    _firstWinToday = storeLevelWin(level, score).firstWinToday;
    setEnableUserTouch(false);
    eng::WeakRef<UIFormGame> self(this);
    CommonTools::delayTimeDo(this, kWinFormDelay, [self, score, level] {
        UIFormGame* form = self.get();
        if (!form) return;
        UIFormWin* win = qk::UIManager::getInstance()->popUpFormByNameTo<UIFormWin>(UIFormWin::kFormName, false);
        if (!win) return;
        win->setFirstWin(form->_firstWinToday);
        win->initWithScore(score, level, form->_levelGolds > 0 ? form->_levelGolds : kWinCoinsWithoutGold);
        win->playAction();
    });
}

bool UIFormGame::handleTouchBegin(const eng::Vec2&) { return false; }
bool UIFormGame::handleTouchMove(const eng::Vec2&) { return false; }

} // namespace vesk
