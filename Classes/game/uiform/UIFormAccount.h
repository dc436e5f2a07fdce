#pragma once

#include <vector>

#include "eng/ui/EditBox.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The profile form "avatar": nine avatars to pick from, the nickname and the
// social login and logout buttons.
class UIFormAccount : public qk::CreateSimpleT<UIFormAccount, qk::UICustomBase>, public eng::ui::EditBoxDelegate {
public:
    static constexpr const char* kFormName = "avatar";
    static constexpr int kAvatars = 9;

    explicit UIFormAccount(const qk::CustomControlCreateFuncParameters& parameters);

    void registerLoginBtn();
    void initListView();
    void initIcon(const std::string& userData);
    // Indices outside 1 to 9 are refused.
    void selectIcon(int index);
    const std::vector<qk::UIBase*>& getCells() const { return _cells; }

    void editingReturn(eng::ui::EditBox* box) override;

private:
    qk::UIBase* _list = nullptr;
    qk::UIBase* _nickname = nullptr;
    std::vector<qk::UIBase*> _cells;
};

// The sound, music and language switches: "setting" names the sound box
// "bt2" and the music box "bt3"; "option_3" the other way round.
class UIFormOption : public qk::CreateSimpleT<UIFormOption, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "setting";
    explicit UIFormOption(const qk::CustomControlCreateFuncParameters& parameters);

    // Nothing for the language already set; otherwise the texts, fonts and
    // dialogue follow the index and the main map reloads.
    static void changeLanguage(int index);
    // The boxes of the sound and music switches, wired to the stored settings.
    static void bindSoundSwitches(qk::UIBase* form, const char* soundBox, const char* musicBox);
};

// The cover's settings form "option_3".
class UIFormOption3 : public qk::CreateSimpleT<UIFormOption3, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "option_3";
    explicit UIFormOption3(const qk::CustomControlCreateFuncParameters& parameters);
};

// "openscene": its animation plays once, then the form leaves.
class UIFormOpenScene : public qk::CreateSimpleT<UIFormOpenScene, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "openscene";
    explicit UIFormOpenScene(const qk::CustomControlCreateFuncParameters& parameters);
};

// The logout confirmation "fb_logout".
class UIFormFbLogout : public qk::CreateSimpleT<UIFormFbLogout, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "fb_logout";
    explicit UIFormFbLogout(const qk::CustomControlCreateFuncParameters& parameters);
};

} // namespace vesk
