#pragma once

#include <functional>

#include "eng/Ref.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The pre-level video's reward ("RewardAD_PrevPropVideo") belongs to the one
// form whose video button asked last ("standby" or "ad_bost_1"), once.
class PrevPropVideoAsker {
public:
    static void ask(qk::UIBase* form) { asker() = eng::WeakRef<qk::UIBase>(form); }
    // True once, for the form that asked.
    static bool take(const qk::UIBase* form) {
        if (!form || asker().get() != form) return false;
        asker() = eng::WeakRef<qk::UIBase>();
        return true;
    }

private:
    static eng::WeakRef<qk::UIBase>& asker() {
        static eng::WeakRef<qk::UIBase> form;
        return form;
    }
};

// "give_up": its layout only; its buttons act by their click actions.
class UIFormGiveUp : public qk::CreateSimpleT<UIFormGiveUp, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "give_up";
    explicit UIFormGiveUp(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {}
};

// "new_teach": its layout only; its buttons act by their click actions.
class UIFormNewTeach : public qk::CreateSimpleT<UIFormNewTeach, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "new_teach";
    explicit UIFormNewTeach(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {}
};

// "lose_life": leaving a level whose life the pre-level form already took.
// With no life left the first tap on leave only shows the notice "or5".
class UIFormConsumeLife : public qk::CreateSimpleT<UIFormConsumeLife, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "lose_life";

    explicit UIFormConsumeLife(const qk::CustomControlCreateFuncParameters& parameters);
    bool checkUpNotice();
    bool isNoticeShown() const { return _noticeShown; }

private:
    void initUI();
    void chooseBoard();
    void leave(qk::UIBase* button);

    bool _noticeShown = true;
    bool _left = false;
};

// "daily_win": the six day seals of the first wins and the 3000-coin gift.
class UIFormFirstWin : public qk::CreateSimpleT<UIFormFirstWin, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "daily_win";
    static constexpr int kTeachId = 46;
    static constexpr int kSealAction = 182;
    static constexpr int kGiftCoins = 3000;

    explicit UIFormFirstWin(const qk::CustomControlCreateFuncParameters& parameters);
    void setCloseCallback(std::function<void()> callback) { _closeCallback = std::move(callback); }
    void showGetSeal();
    void setCloseBtnDisnable();
    int getDays() const { return _days; }

private:
    void initUI();
    void claim(qk::UIBase* button);
    void close();

    std::function<void()> _closeCallback;
    int _days = 0;
    bool _claimed = false;
    bool _closed = false;
};

// "ad_bost_1": a free line booster for a rewarded video before a replay.
class UIFormADBost_1 : public qk::CreateSimpleT<UIFormADBost_1, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "ad_bost_1";
    static constexpr const char* kVideoRefresh = "RewardAD_PrevPropVideo";
    static constexpr int kBooster = 10021;
    static constexpr float kSceneFade = 1.5f;

    explicit UIFormADBost_1(const qk::CustomControlCreateFuncParameters& parameters);
    ~UIFormADBost_1() override;
    void enterToGameScene();
    bool hasEntered() const { return _entered; }

private:
    void initUI();
    void reward();

    bool _entered = false;
};

} // namespace vesk
