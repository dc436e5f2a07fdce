#pragma once

#include <memory>

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

class GameBoardLogic;

namespace eng {
class Node;
}

namespace vesk {

// A board logic that may go away with its level: null once it has.
class LiveLogic {
public:
    LiveLogic() = default;
    explicit LiveLogic(GameBoardLogic* logic);
    GameBoardLogic* get() const { return _alive.expired() ? nullptr : _logic; }
    // The logic's board view while both live.
    eng::Node* view() const;

private:
    GameBoardLogic* _logic = nullptr;
    std::weak_ptr<void> _alive;
};

// The revive form "more_5": five more moves for coins, a video or the
// revive pack; declining ends the level and opens the pre-level form.
class UIFormMore5 : public qk::CreateSimpleT<UIFormMore5, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "more_5";
    static constexpr int kReviveBooster = 10003;
    static constexpr int kReviveMoves = 5;
    static constexpr float kDeclineDelay = 0.7f;

    explicit UIFormMore5(const qk::CustomControlCreateFuncParameters& parameters);
    void initWithRevive(GameBoardLogic* logic);

    // Coins for the next coin revive of a level after that many.
    static int revivePrice(int coinRevives);
    int getLargestShortfall() const { return _largestShortfall; }
    int getSkin() const { return _skin; }
    bool isWarned() const { return _warned; }

private:
    void initStreak();
    void initTargetRemain();
    void chooseBoard(int skin);
    void initBaseUI(int skin);
    void initDetailedUI();
    void registerReviveGoldButton();
    void registerReviveGigtPackButton(int skin);
    void goldReviveBtnCallback();
    void registUICallBack();
    void decline();
    void close();

    LiveLogic _logic;
    bool _warned = false;
    int _largestShortfall = 0;
    int _skin = 0;
    // With moves left the level failed otherwise: no revive is offered.
    bool _canRevive = true;
    qk::UIBase* _closeButton = nullptr;
    qk::UIBase* _otherCloseButton = nullptr;
    qk::UIBase* _skinPanel = nullptr;
    qk::UIBase* _fewLeftLabel = nullptr;
    qk::UIBase* _manyLeftLabel = nullptr;
    qk::UIBase* _skinLabel = nullptr;
};

} // namespace vesk
