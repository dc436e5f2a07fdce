#pragma once

#include <functional>

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

class PrevPropItemPanel;

namespace vesk {

// The pre-level form "standby": title, targets and their text, pre-level
// boosters, the video offer, play and close. Play takes a life (none while
// infinite lives run) and starts the level.
class UIFormStandby : public qk::CreateSimpleT<UIFormStandby, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "standby";
    static constexpr const char* kVideoRefresh = "RewardAD_PrevPropVideo";
    static constexpr int kVideoType = 1;
    static constexpr int kTeachLevel = 13;
    static constexpr int kTeachId = 44;
    static constexpr int kGift2Level = 5;
    static constexpr int kFirstPopGift2 = 2;
    static constexpr int kEnterAction = 1;
    static constexpr int kStreakEnterAction = 181;
    static constexpr int kMaxTargets = 4;

    explicit UIFormStandby(const qk::CustomControlCreateFuncParameters& parameters);
    ~UIFormStandby() override;

    void initUIWithLevelId(int level, bool replay);
    void playButtonCallBack();
    void fly(const std::function<void()>& callback);

    int getLevel() const { return _level; }
    bool isTeach() const { return _teach; }
    PrevPropItemPanel* getPrevPropPanel() const { return _propPanel; }

private:
    void checkIsTeach();
    void initAllUI();
    void initBaseUI();
    void initBoardTitleAndDescribe();
    void initPrevPropItemPanel();
    void initTargetPanel();
    void initStreak();
    void checkPreRegistForm();
    void registPlayBtnCallback();
    void registCloseBtnCallback(bool replay);
    void checkIsReplay(bool replay);

    int _level = 1;
    qk::UIBase* _titlePanel = nullptr;
    qk::UIBase* _titleLabel = nullptr;
    qk::UIBase* _describeLabel = nullptr;
    qk::UIBase* _closeButton = nullptr;
    qk::UIBase* _videoPanel = nullptr;
    qk::UIBase* _plainPanel = nullptr;
    qk::UIBase* _playButton = nullptr;
    qk::UIBase* _videoPlayButton = nullptr;
    qk::UIBase* _videoButton = nullptr;
    bool _teach = false;
    PrevPropItemPanel* _propPanel = nullptr;
    // Play and close each end the form once, and only one of them.
    bool _decided = false;
};

} // namespace vesk
