/*
 * Builds a photo album and the intro popup behind each photo. The list turns each album record
 * into an earned or locked tile, two to a panel, and ends with a placeholder. A tap on an earned
 * tile either grants its gift and opens the intro from the award's callback, or opens the intro
 * directly. Closing the intro clears the gift marks on the tile. EventSystemManager holds which
 * gifts are taken, and weak references carry form and tile across these popups, since either may
 * be gone when a callback runs.
 */
#include "game/uiform/UIFormAlbum.h"

#include "app/CommonTools.h"
#include "app/runData/RunDataManager.h"
#include "eng/Log.h"
#include "eng/UserStore.h"
#include "game/story/DialogueSystem.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/UIFormShowAward.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "profile/UserManager.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/text/RichUTFString.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/lists/UIFlowLayoutPanel.h"
#include "veskCore/component/ui/lists/UIListView.h"

namespace vesk {

namespace {

// Callers check for null before use, as the table may be unavailable.
const RDAlbum* albumRecord() { return RunDataManager::getInstance()->getRunData<RDAlbum>(); }

// A missing holder or an animation that cannot be created leaves the place empty; the rest of the
// tile is still built.
void putAnimation(qk::UIBase* holder, const qk::AnimationID& id) {
    if (!holder) return;
    if (qk::AniPlayer* player = qk::AniPlayer::create(id)) {
        player->setPosition(eng::Vec2(0, 0));
        holder->addChild(player);
    }
}

void appendTo(qk::UIBase* panel, qk::UIBase* item) {
    if (auto* flow = dynamic_cast<qk::UIFlowLayoutPanel*>(panel)) flow->pushBack(item);
    else panel->addChild(item);
}

} // namespace

UIFormAlbum::UIFormAlbum(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    initListView();
    // The string is a lookup key and has to match the name under which the refresh functions are
    // registered, letter for letter.
    nodeExitDelegate += [](qk::UIBase*) { qk::UIManager::getInstance()->callUIRefreshFunctionsWithName("EventUIRefersh", true); };
}

void UIFormAlbum::initListView() {
    auto* list = getChildByName<qk::UIListView>("tb2");
    const RDAlbum* record = albumRecord();
    if (!list || !record) return;
    if (qk::UIBase* header = widgets::createControl(kFormName, "or21")) list->pushBackCustomItem(header);
    const int n = static_cast<int>(record->getAllAlbumData().size());
    qk::UIBase* panel = nullptr;
    // Returns false when no panel could be created, and the build stops there, because addItem
    // would otherwise hand a null panel to appendTo.
    auto newPanel = [&]() -> bool {
        panel = widgets::createControl(kFormName, "or4");
        if (panel) list->pushBackCustomItem(panel);
        return panel != nullptr;
    };
    auto addItem = [&](int index, AlbumItemType type) {
        if (qk::UIBase* item = widgets::createControl(kFormName, "or8")) initItemWithType(index, item, panel, type);
    };
    for (int i = 0; i < n; ++i) {
        if (i % 2 == 0 && !newPanel()) return;
        // The album index doubles as the chapter index. Only a result of exactly 1 counts as
        // earned; other values show the tile as locked.
        addItem(i, DialogueSystem::getInstance()->checkChapterOver(i) == 1 ? AlbumItemEarned : AlbumItemLocked);
    }
    // The placeholder takes slot n. With four records both panels are full and it needs a third;
    // with five it fills the free half of the panel opened at i = 4.
    if (n % 2 == 0 && !newPanel()) return;
    addItem(n, AlbumItemPlaceholder);
    if (qk::UIBase* footer = widgets::createControl(kFormName, "or22")) list->pushBackCustomItem(footer);
}

// The type decides which parts show, while info only supplies pictures and texts. When info is
// null, the layout's own content remains and the visibility rules still apply.
void UIFormAlbum::initItemWithType(int index, qk::UIBase* item, qk::UIBase* panel, AlbumItemType type) {
    const AlbumItemInfo* info = albumRecord() ? albumRecord()->getAlbumDataWithIndex(index) : nullptr;
    qk::UIBase* button = widgets::child(item, "bt2");
    qk::UIBase* photo = widgets::child(item, "or6");
    if (type == AlbumItemEarned) {
        if (info) putAnimation(photo, info->photo);
        eng::WeakRef<UIFormAlbum> weak(this);
        // The button belongs to the item and owns this callback, so a strong reference to the item
        // would form a cycle and keep the tile alive.
        eng::WeakRef<qk::UIBase> weakItem(item);
        if (button) {
            button->setTouchEndCallback([weak, weakItem, index](qk::UIBase*) {
                if (UIFormAlbum* form = weak.get()) form->tapPhoto(index, weakItem.get());
            });
        }
    } else if (button) {
        // Locked and placeholder tiles take no taps, which is why tapPhoto and openIntro can
        // assume an earned photo.
        button->setTouchEnable(false);
    }
    widgets::setVisible(photo, type == AlbumItemEarned);
    qk::UIBase* locked = widgets::child(item, "or7");
    if (type == AlbumItemLocked && info) putAnimation(locked, info->lockedPicture);
    widgets::setVisible(locked, type == AlbumItemLocked);
    if (info) widgets::setText(widgets::child(item, "tb3"), info->title);
    qk::UIBase* hint = widgets::child(item, "tb4");
    if (info) widgets::setText(hint, info->lockedHint);
    widgets::setVisible(hint, type == AlbumItemLocked);
    widgets::setVisible(widgets::child(item, "or13"), type == AlbumItemPlaceholder);
    // Both gift marks follow the same check that tapPhoto makes, so a marked tile is one whose
    // next tap grants the gift.
    const bool giftWaits = type == AlbumItemEarned && !EventSystemManager::getInstance()->albumGiftGetOver(index);
    widgets::setVisible(widgets::child(item, "or11"), giftWaits);
    widgets::setVisible(widgets::child(item, "or12"), giftWaits);
    appendTo(panel, item);
}

// Accepts null because the intro's exit callback passes whatever its weak reference still yields.
void UIFormAlbum::hideRedPointAndGiftIcon(qk::UIBase* item) {
    if (!item) return;
    widgets::setVisible(widgets::child(item, "or11"), false);
    widgets::setVisible(widgets::child(item, "or12"), false);
}

void UIFormAlbum::tapPhoto(int index, qk::UIBase* item) {
    EventSystemManager* events = EventSystemManager::getInstance();
    const AlbumItemInfo* info = albumRecord() ? albumRecord()->getAlbumDataWithIndex(index) : nullptr;
    // A photo without a record has no goods to grant, so it goes to the intro as well, and nothing
    // is marked as taken.
    if (events->albumGiftGetOver(index) || !info) {
        openIntro(index, item);
        return;
    }
    // The gift (granted by the award) and its record are written together.
    eng::UserStore::Batch batch;
    events->setAlbumGiftAlreadyGit(index);
    eng::WeakRef<UIFormAlbum> weak(this);
    eng::WeakRef<qk::UIBase> weakItem(item);
    // The intro waits for the award's callback, so the two popups follow each other. If the album
    // has closed by then, no intro opens.
    CommonTools::showAward(info->goods, 0, kFormName, [weak, weakItem, index] {
        if (UIFormAlbum* form = weak.get()) form->openIntro(index, weakItem.get());
    });
    if (!batch.commit()) {
        eng::logAt(eng::LogLevel::Warning, "qk", "UIFormAlbum: the gift of photo %d could not be stored", index);
    }
}

void UIFormAlbum::openIntro(int index, qk::UIBase* item) {
    auto* intro = CommonTools::popUp<UIFormAlbumIntro>(UIFormAlbumIntro::kFormName);
    if (!intro) return;
    intro->initUI(albumRecord() ? albumRecord()->getAlbumDataWithIndex(index) : nullptr, index, AlbumItemEarned);
    eng::WeakRef<qk::UIBase> weakItem(item);
    // The marks disappear when the intro closes, not when the gift is granted, so the tile behind
    // the popups changes only then.
    intro->nodeExitDelegate += [weakItem](qk::UIBase*) { hideRedPointAndGiftIcon(weakItem.get()); };
}

UIFormAlbumIntro::UIFormAlbumIntro(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT(parameters) {}

// The constructor sets up nothing, so this must follow popUp before the form is of use. It finds
// the story panel and label that toggleStory and typewriterEffect work on.
void UIFormAlbumIntro::initUI(const AlbumItemInfo* info, int index, AlbumItemType type) {
    if (info) {
        putAnimation(getChildByName("or3"), info->bigPicture);
        setLabelText(this, "tb1", info->caption);
        _story = info->story;
    }
    setLabelText(this, "tb3", EventSystemManager::getInstance()->albumGetDay(index));
    widgets::setVisible(getChildByName("or8"),
                        type == AlbumItemEarned && !EventSystemManager::getInstance()->albumGiftGetOver(index));
    onTap(this, "bt1", [this](qk::UIBase* button) {
        // Switched off before the closing animation starts, so a second tap cannot start it again.
        button->setVisible(false);
        button->setTouchEnable(false);
        runOutAction();
    });
    _storyPanel = getChildByName("or9");
    _storyLabel = getChildByName("tb4");
    // The panel and _storyShown must agree from the start; otherwise the first tap would hide a
    // panel that is already hidden.
    widgets::setVisible(_storyPanel, false);
    _storyShown = false;
    onTap(this, "bt2", [this](qk::UIBase* button) {
        toggleStory();
        // The button rests for half a second after each toggle, so a quick double tap does not
        // open and close the story at once. The weak reference covers a button that is gone by
        // then.
        button->setTouchEnable(false);
        eng::WeakRef<qk::UIBase> weak(button);
        CommonTools::delayTimeDo(this, 0.5f, [weak] {
            if (qk::UIBase* b = weak.get()) b->setTouchEnable(true);
        });
    });
}

// Each opening types the story from its beginning. Hiding does not stop a run in progress; the
// next opening replaces it.
void UIFormAlbumIntro::toggleStory() {
    _storyShown = !_storyShown;
    widgets::setVisible(_storyPanel, _storyShown);
    if (_storyShown) typewriterEffect(_story);
}

void UIFormAlbumIntro::typewriterEffect(const std::string& text) {
    if (!_storyLabel) return;
    // Ends an earlier run under the same key first, so two runs never write to the label in turn.
    _storyLabel->unschedule(kTypeKey);
    auto letters = std::make_shared<RichUTFString>(text);
    if (letters->getStepCount() == 0) {
        // Nothing to type out: the text shows at once rather than never.
        widgets::setText(_storyLabel, text);
        return;
    }
    widgets::setText(_storyLabel, "");
    // Language 0 types at twice the speed: 200 steps take about 3 seconds at 0.015 and about 6
    // seconds at 0.03.
    const float interval = DialogueSystem::getInstance()->getLanguage() == 0 ? 0.015f : 0.03f;
    // The counter and the letters are shared pointers because the scheduled callback lives on
    // after this method returns.
    auto step = std::make_shared<std::size_t>(0);
    qk::UIBase* label = _storyLabel;
    label->schedule(
        [label, letters, step](float) {
            // With three steps, the first tick shows getLetters(0), the second getLetters(1), and
            // the third writes the whole string and stops. A text of one step is complete on the
            // first tick.
            ++*step;
            if (*step >= letters->getStepCount()) {
                widgets::setText(label, letters->getString());
                // Nothing captured is used after this call, since unscheduling may release the
                // callback that is running.
                label->unschedule(kTypeKey);
                return;
            }
            widgets::setText(label, letters->getLetters(*step - 1));
        },
        interval, kTypeKey);
}

} // namespace vesk
