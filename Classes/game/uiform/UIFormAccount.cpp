/*
 * Drives several popup forms whose controls are looked up by layout name: a profile form, two
 * settings forms, an opening animation and a logout confirmation. In the profile form, the
 * constructor builds the avatar cells first and then loads the stored avatar and nickname, and
 * taps go through selectIcon, which keeps the highlight, the preview and the stored index in step.
 * The settings forms share one static helper for their sound boxes, and a language change ends by
 * reloading the main map. The stored settings live in UserManager, so the forms hold hardly any
 * state of their own.
 */
#include "game/uiform/UIFormAccount.h"

#include <algorithm>

#include "app/CommonTools.h"
#include "eng/Director.h"
#include "eng/Random.h"
#include "eng/Scheduler.h"
#include "eng/Sprite.h"
#include "eng/SpriteFrameCache.h"
#include "game/uiform/Control/LocalCheckBox.h"
#include "game/story/DialogueSystem.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "profile/ProfileRefresh.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "profile/net/SDKConfig.h"
#include "veskCore/component/MultiLanguageManager.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/ui/controls/UIAniBox.h"
#include "veskCore/component/ui/controls/UIInputs.h"
#include "veskCore/component/ui/controls/UILabel.h"
#include "veskCore/component/ui/lists/UIFlowLayoutPanel.h"
#include "veskCore/component/ui/lists/UIListView.h"

namespace vesk {

namespace {

constexpr int kMainMapState = 6;

// The picture of a frame of the loaded sheets, else of the file.
eng::Sprite* avatarSprite(int index) {
    // The same name serves as frame name and as file path: index 3 gives "avatar/tx3.png" for both
    // lookups.
    const std::string name = qk::Tools::format("avatar/tx%d.png", index);
    if (eng::SpriteFrameCache::instance()->getSpriteFrameByName(name)) return eng::Sprite::createWithSpriteFrameName(name);
    return eng::Sprite::create(name);
}

// Visibility and touch change together, so a hidden button cannot be tapped. A control that the
// layout lacks is ignored.
void setTouchable(qk::UIBase* control, bool on) {
    if (!control) return;
    control->setVisible(on);
    control->setTouchEnable(on);
}

void reloadMainMap() { CommonTools::replaceSceneWithLoading(kMainMapState, 1, 1); }

// Returns null both for a missing control and for one that is not an edit box, so callers need
// just one check.
eng::ui::EditBox* editBoxOf(qk::UIBase* control) {
    auto* box = dynamic_cast<qk::UIEditBox*>(control);
    return box ? box->getEditBox() : nullptr;
}

} // namespace

UIFormAccount::UIFormAccount(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    _list = getChildByName("tb3");
    _nickname = getChildByName("tb1");
    onTap(this, "bt1", [](qk::UIBase*) { CommonTools::removePopUp(kFormName); });
    // The login callbacks may run after the form has been closed. The weak reference turns the
    // first one into a no-op then, while the second reloads the main map without needing the form.
    eng::WeakRef<UIFormAccount> weak(this);
    onTap(this, "bt3", [weak](qk::UIBase*) {
        CommonTools::login(
            [weak](const std::string&) {
                if (UIFormAccount* form = weak.get()) {
                    form->registerLoginBtn();
                    form->initIcon("");
                }
            },
            [](const std::string&) { reloadMainMap(); });
    });
    onTap(this, "bt4", [this](qk::UIBase*) {
        VelaSDK::logout();
        registerLoginBtn();
        initIcon("");
    });
    // Makes this form the box's delegate, which is how editingReturn receives the typed nickname.
    if (eng::ui::EditBox* box = editBoxOf(_nickname)) box->setDelegate(this);
    registerLoginBtn();
    // Must run before initIcon: selectIcon marks the chosen avatar in _cells, and with no cells
    // built yet no highlight would appear.
    initListView();
    initIcon("");
}

// Exactly one of the two buttons is shown, depending on the login state read now. Call it again
// after each login or logout, since nothing here watches that state.
void UIFormAccount::registerLoginBtn() {
    const bool in = VelaSDK::isLogin();
    setTouchable(getChildByName("bt3"), !in);
    setTouchable(getChildByName("bt4"), in);
}

void UIFormAccount::initListView() {
    // Emptied before the list itself, because these are plain pointers to cells that
    // removeAllItems takes out. Without a list the vector stays empty, and selectIcon still
    // updates the preview and the stored index.
    _cells.clear();
    auto* list = dynamic_cast<qk::UIListView*>(_list);
    if (!list) return;
    list->removeAllItems();
    qk::UIBase* row = nullptr;
    float rowsHeight = 0;
    for (int index = 1; index <= kAvatars; ++index) {
        // Avatars count from 1, so indices 1, 4 and 7 each open a new row, giving three rows of
        // three for nine avatars.
        if (index % 3 == 1) {
            row = widgets::createControl(kFormName, "tb4");
            if (!row) return;
            row->setPosition(eng::Vec2(0, 0));
            list->pushBackCustomItem(row);
            rowsHeight += row->getContentSize().height;
        }
        qk::UIBase* cell = widgets::createControl(kFormName, "or8");
        if (!cell) return;
        cell->setPosition(eng::Vec2(0, 0));
        if (qk::UIBase* holder = widgets::child(cell, "or7")) {
            if (eng::Sprite* picture = avatarSprite(index)) holder->addChild(picture);
        }
        if (qk::UIBase* button = widgets::child(cell, "bt2")) {
            // The index is captured by value, so each button keeps its own avatar number after the
            // loop has moved on.
            button->setTouchEndCallback([this, index](qk::UIBase*) { selectIcon(index); });
        }
        // A flow panel takes its cells through pushBack; in another kind of row the cell stays at
        // the (0, 0) set above.
        if (auto* panel = dynamic_cast<qk::UIFlowLayoutPanel*>(row)) panel->pushBack(cell);
        else row->addChild(cell);
        // Cells are stored in avatar order, so _cells[k] belongs to avatar k + 1. selectIcon
        // relies on this.
        _cells.push_back(cell);
    }
    list->forceDoLayout();
    list->jumpToPercent(0);
    if (eng::ui::Layout* inner = list->getInnerContainer()) {
        const eng::Size size = list->getContentSize();
        // The scroll area is at least as high as the view. Rows of 360 in total inside a view of
        // 500 give 500; inside a view of 300 they give 360 and the list can scroll.
        inner->setContentSize(eng::Size(size.width, std::max(size.height, rowsHeight)));
    }
}

// Brings the form in line with the stored profile. It runs on opening, after a login and after a
// logout, because the profile data may differ each time.
void UIFormAccount::initIcon(const std::string&) {
    UserManager* user = UserManager::getInstance();
    selectIcon(user->getUserExtendRef()->getIconIndex());
    // A name is generated only while the stored one is empty, for example "player123456", so a
    // chosen name is kept. This comes before the edit box is filled, which reads the name back
    // from the profile.
    if (user->getUserExtendRef()->getNickName().empty()) {
        user->setNickName(qk::Tools::format("player%d", eng::random()->randomInt(100000, 199999)));
    }
    widgets::setVisible(getChildByName("or4"), true);
    if (_nickname) {
        _nickname->setVisible(true);
        _nickname->setTouchEnable(true);
        if (auto* box = dynamic_cast<qk::UIEditBox*>(_nickname)) box->setText(user->getUserExtendRef()->getNickName());
    }
    widgets::setVisible(getChildByName("tb7"), false);
}

// Both the taps and initIcon come through here. An index such as 0 or 10 returns before anything
// changes, so highlight, preview and stored value stay as they were.
void UIFormAccount::selectIcon(int index) {
    if (index < 1 || index > kAvatars) return;
    for (std::size_t k = 0; k < _cells.size(); ++k) {
        // For index 4 the marker "or9" shows in _cells[3] and is hidden in the other cells, so at
        // most one avatar is marked.
        widgets::setVisible(widgets::child(_cells[k], "or9"), static_cast<int>(k) + 1 == index);
    }
    if (qk::UIBase* shown = getChildByName("or5")) {
        // The previous picture goes first, otherwise each selection would stack another sprite in
        // the holder. If no picture can be made the preview stays empty, yet the index is still
        // stored.
        shown->removeAllChildren();
        if (eng::Sprite* picture = avatarSprite(index)) shown->addChild(picture);
    }
    UserManager::getInstance()->getUserExtendRef()->setIconIndex(index);
}

// Hands the text over unchanged, with no check of its length or content here.
void UIFormAccount::editingReturn(eng::ui::EditBox* box) { UserManager::getInstance()->setNickName(box->getText()); }

// The two language boxes behave as a pair of radio buttons. Language 8 checks "bt5" and language 0
// checks "bt6"; with another stored language both start unchecked.
UIFormOption::UIFormOption(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    bindSoundSwitches(this, "bt2", "bt3");
    auto* english = getChildByName<LocalCheckBox>("bt6");
    auto* chinese = getChildByName<LocalCheckBox>("bt5");
    const int language = UserManager::getInstance()->getUserExtendRef()->getLanguage();
    eng::WeakRef<UIFormOption> weak(this);
    // The returned handler outlives this constructor, so it holds the form weakly and copies the
    // index. The name of the other box is a string literal, so its pointer stays valid.
    auto bindLanguage = [weak](LocalCheckBox* box, int index, const char* other) {
        box->checkChangeDelegate += [weak, index, other](qk::UIBase* changed, bool) {
            auto* self = dynamic_cast<LocalCheckBox*>(changed);
            // Unchecking a box is ignored; the language changes only when a box becomes checked.
            if (!self || !self->isChecked()) return;
            if (UIFormOption* form = weak.get()) {
                // Unchecked without its callback, so clearing the other box does not start a
                // second round of handlers.
                if (auto* rival = form->getChildByName<LocalCheckBox>(other)) rival->setCheckedWithoutChangeCallFunc(false);
            }
            // Comes last because a real change replaces the scene this form belongs to.
            changeLanguage(index);
        };
    };
    if (chinese) {
        // Set silently and before the handler is bound, so that opening the form cannot itself
        // trigger a language change.
        chinese->setCheckedWithoutChangeCallFunc(language == 8);
        bindLanguage(chinese, 8, "bt6");
    }
    if (english) {
        english->setCheckedWithoutChangeCallFunc(language == 0);
        bindLanguage(english, 0, "bt5");
    }
}

// The boxes are inverted: checked means switched off. A stored "can play" of true shows an
// unchecked box, and checking it stores false. A box missing from the form is skipped. Being
// static, it can serve forms of other classes that name their boxes differently.
void UIFormOption::bindSoundSwitches(qk::UIBase* form, const char* soundBox, const char* musicBox) {
    qk::SoundManager* sound = qk::SoundManager::getInstance();
    if (auto* box = form->getChildByName<LocalCheckBox>(soundBox)) {
        box->setCheckedWithoutChangeCallFunc(!sound->isSoundCanPlay());
        box->checkChangeDelegate += [](qk::UIBase* changed, bool) {
            if (auto* self = dynamic_cast<LocalCheckBox*>(changed))
                UserManager::getInstance()->setSoundCanPlay(!self->isChecked());
        };
    }
    if (auto* box = form->getChildByName<LocalCheckBox>(musicBox)) {
        box->setCheckedWithoutChangeCallFunc(!sound->isMusicCanPlay());
        box->checkChangeDelegate += [](qk::UIBase* changed, bool) {
            if (auto* self = dynamic_cast<LocalCheckBox*>(changed))
                UserManager::getInstance()->setMusicCanPlay(!self->isChecked());
        };
    }
}

void UIFormOption::changeLanguage(int index) {
    UserManager* user = UserManager::getInstance();
    // The comparison needs the old value, so it stands before setLanguage. Without it, choosing
    // the current language would reload the map for nothing.
    if (index == user->getUserExtendRef()->getLanguage()) return;
    // Index 0 turns the global system font off and other indices turn it on. It is set ahead of
    // the reload so that labels created afterwards use it.
    qk::UILabelTTF::globalUseSystemFont = index != 0;
    DialogueSystem::getInstance()->setLanguage(index);
    user->setLanguage(index);
    qk::MultiLanguageManager* texts = qk::MultiLanguageManager::getInstance();
    const std::vector<std::string> tags = texts->getExistLanguageTag();
    // The index is a position in the tag list, so language 8 needs at least nine tags. With fewer,
    // the texts are not switched, but the index is still stored and the map still reloads.
    if (index >= 0 && static_cast<std::size_t>(index) < tags.size()) texts->changeLanguageByTag(tags[static_cast<std::size_t>(index)]);
    reloadMainMap();
}

UIFormOption3::UIFormOption3(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    onTap(this, "bt1", [](qk::UIBase*) { CommonTools::removePopUp(kFormName); });
    // The names are passed in the opposite order to UIFormOption; swapping them would make each
    // box control the other's setting.
    UIFormOption::bindSoundSwitches(this, "bt3", "bt2");
    onTap(this, "bt4", [](qk::UIBase*) { CommonTools::popUp<qk::UIBase>("code"); });
    onTap(this, "bt5", [](qk::UIBase*) { CommonTools::popUp<qk::UIBase>("language"); });
    setLabelText(this, "tb13", SDKConfig::version);
}

UIFormOpenScene::UIFormOpenScene(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    onTap(this, "bt1", [](qk::UIBase*) {});
    auto* box = getChildByName<qk::UIAniBox>("or2");
    qk::AniPlayer* player = box ? box->getAniPlayer() : nullptr;
    // The removal is queued instead of done at once, because leave can run inside this constructor
    // or inside the player's own callback, where destroying the form would pull the object out
    // from under running code.
    auto leave = [] {
        eng::Director::instance()->getScheduler()->performInMainThread(
            [] { CommonTools::removePopUp(UIFormOpenScene::kFormName); });
    };
    // Without a playable animation no end callback would ever come and the form would stay open,
    // so it leaves straight away.
    if (!player || !player->getPlayer()) {
        leave();
        return;
    }
    player->getPlayer()->setPlayState(0, true);
    player->setPlayOverFunction([leave](void*) { leave(); });
}

UIFormFbLogout::UIFormFbLogout(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    // The logout comes before the message, so receivers already find the user logged out. The
    // handler captures nothing, so it can go on after the form has been removed.
    onTap(this, "bt2", [](qk::UIBase*) {
        VelaSDK::logout();
        CommonTools::removePopUp(kFormName);
        ProfileRefresh::send("FbLogOutSuccess");
    });
}

} // namespace vesk
