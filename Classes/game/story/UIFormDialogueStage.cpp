// How the dialogue form draws its entries: panels, speech boxes, portraits,
// typing, the touch hint, backgrounds, shakes, the curtain and the titles.
#include "game/story/UIFormDialogue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/CommonTools.h"
#include "app/runData/RunDataManager.h"
#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Director.h"
#include "eng/Layer.h"
#include "eng/Log.h"
#include "eng/RenderTexture.h"
#include "eng/Sprite.h"
#include "game/meta/ChangeClothesSystem.h"
#include "game/meta/RoleAniplayer.h"
#include "game/uiform/FormTap.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/shader/ChangeBackgroundEffect.h"
#include "veskCore/component/text/RichUTFString.h"
#include "veskCore/component/text/UTFString.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"
#include "veskCore/component/ui/controls/UILabel.h"
#include "veskCore/component/ui/richtext/RichText.h"
#include "veskCore/component/ui/richtext/UIRichTextSimple.h"

namespace vesk {

namespace {
// Indexed by entry style: 0 is the line panel, 1 the option list, 2 the two pictures. panel()
// checks the range before it indexes this array.
constexpr const char* kPanelForms[3] = {"pf_list_1", "pf_list_2", "pf_list_3"};
constexpr const char* kHintKey = "TouchToContinue";
constexpr const char* kTitleExitKey = "_titleExit";
constexpr const char* kRole = "role";
constexpr const char* kItem = "item";
constexpr int kFrameSwitchAction = 86;
constexpr int kFrameSetAction = 85;
constexpr int kTitleEnterAction = 134;
constexpr int kTitleExitAction = 138;
constexpr int kCurtainZ = 1000;
constexpr int kChapterNameZ = 1001;
constexpr float kTouchBackDelay = 0.5f;
constexpr const char* kLayer = "layer";
// One below kSelectItemZ, so the glow of a pick plays behind the enlarged copy of the picked item.
constexpr int kSelectGlowZ = 999;
constexpr int kSelectItemZ = 1000;

// The two halves of the two-picture panel, by option.
struct DoubleSide {
    const char* button;
    const char* picture;
    // The half of the panel that is moved in front of or behind the other when its option is
    // opened.
    const char* side;
};
constexpr DoubleSide kDoubleSides[2] = {{"bt1", "or3", "or9"}, {"bt2", "or5", "or10"}};

// The sides of a speech box, by location (0 left, 2 right).
struct BoxNames {
    const char* box;
    // The node that a rebuilt box is attached to; the box from the layout is looked up on the line
    // panel itself.
    const char* holder;
    const char* name;
    const char* portrait;
    const char* endSign;
    const char* text;
    const char* options;
    const char* frame;
    // The control that plays the frame change actions; the frame skeleton named above is what gets
    // the new animation.
    const char* frameSwitch;
    const char* shake2;
    const char* shake3;
};
constexpr BoxNames kLeft{"or17", "or19", "tb2", "or6", "or22", "tb3", "or8", "or7", "or13", "or23", "or25"};
constexpr BoxNames kRight{"or18", "or20", "tb4", "or10", "or21", "tb5", "or12", "or11", "or14", "or24", "or26"};
// Every location other than 2 gives the left names, so callers that must leave out the centred
// location 1 test for it themselves.
const BoxNames& boxNames(int location) { return location == 2 ? kRight : kLeft; }

// Takes either kind of label, so callers need not know which one the layout uses. A null label, or
// a control that is neither kind, is left alone without a message.
void putText(qk::UIBase* label, const std::string& text) {
    if (auto* rich = dynamic_cast<qk::UIRichTextSimple*>(label))
        rich->setString(text);
    else if (auto* plain = dynamic_cast<qk::UILabelBase*>(label))
        plain->setString(text);
}

// The holder's child "item" gives way to the node, when there is one.
void putItem(eng::Node* holder, eng::Node* item) {
    // The old child goes before the null test, so passing a null item is the way to empty a
    // holder, as initDoubleItem does with "or6".
    if (eng::Node* old = holder->getChildByName(kItem)) old->removeFromParentAndCleanup(true);
    if (!item) return;
    item->setName(kItem);
    holder->addChild(item);
}

void runDataAction(eng::Node* node, int id) {
    if (node) qk::VelaActionDataManager::getInstance()->runActionByNode(node, id);
}

} // namespace

qk::Spine* UIFormDialogue::playSkeleton(const std::string& file, const std::string& animation, bool loop) {
    if (file.empty() || animation.empty()) return nullptr;
    qk::Spine* skeleton = qk::Spine::create(file);
    // The animation is looked up before it is set, so a skeleton file that lacks it gives null and
    // the caller takes its fallback path instead of waiting for an end that will not come.
    if (!skeleton || !skeleton->findAnimation(animation)) return nullptr;
    if (!skeleton->setAnimation(0, animation, loop)) return nullptr;
    return skeleton;
}

void UIFormDialogue::setTouch(qk::UIBase* control, bool enable) {
    if (control) control->setTouchEnable(enable);
}

// Makes the panel of a style on first use and keeps it for later entries. When creation fails the
// slot stays null, so the next entry of that style tries again.
qk::UIBase* UIFormDialogue::panel(int style) {
    if (style < 0 || style > 2) return nullptr;
    if (!_panels[style]) {
        qk::UIBase* made = qk::UIManager::getInstance()->createFormByName(kPanelForms[style], style != 0);
        if (!made) return nullptr;
        addChild(made, 1);
        _panels[style] = made;
        if (style == 0) {
            // The layout's own boxes stay hidden until a line of their side needs them.
            _leftBox = made->getChildByName(kLeft.box);
            _rightBox = made->getChildByName(kRight.box);
            for (qk::UIBase* box : {_leftBox, _rightBox})
                if (box) box->setVisible(false);
        }
        // Runs once, when the line panel is first made and a background already stands. For a left
        // speaker the picture starts at centre + 50 and moves 50 more, ending at centre + 100; for
        // a right speaker the signs are reversed.
        if (style == 0 && _background) {
            // The background starts off to one side and slides toward the first speaker.
            const DialogueWalk::Entry* entry = _walk->current();
            const float sign = entry && entry->location == 2 ? -1.0f : 1.0f;
            _background->setPositionX(_backgroundCentreX + sign * kBackgroundShift);
            _background->runAction(eng::MoveBy::create(0.5f, eng::Vec2(sign * kBackgroundShift, 0)));
        }
    }
    return _panels[style];
}

void UIFormDialogue::showPanel(const DialogueWalk::Entry& entry) {
    // True for the first entry and whenever the box style differs from the previous entry's. It
    // decides whether the speech box is rebuilt and whether enter actions play.
    const bool newBox = !_previous || _previous->getDialogBoxStyle() != entry.getDialogBoxStyle();
    const int style = entry.style;
    // Must be read before panel() runs, because that call fills the slot and the difference
    // between a new panel and a returning one would be lost.
    const bool created = style >= 0 && style < 3 && !_panels[style];
    qk::UIBase* next = panel(style);
    if (_shownPanel && _shownPanel != next) {
        _shownPanel->runOutAction();
        _shownPanel->setVisible(false);
    }
    // An unknown style or a failed panel leaves nothing shown. Clearing the pointer keeps later
    // code from working on the panel that was just hidden.
    if (!next) {
        _shownPanel = nullptr;
        return;
    }
    if (style == 0) {
        initDialog(entry, newBox);
    } else if (style == 1) {
        initSingleItem(entry, newBox);
    } else {
        initDoubleItem(entry, newBox);
    }
    // Enter action for an item panel that comes back after another one. When the same panel stays
    // up, initSingleItem or initDoubleItem plays it instead; they test _shownPanel == panel, so
    // the two cases exclude each other.
    if (style != 0 && !created && _shownPanel != next) next->runEnterAction();
    _shownPanel = next;
    next->setVisible(true);
    // The selection effect fades the shown panel out and hides it, so both visibility and opacity
    // must be restored when the panel is used again.
    next->setOpacity(255);
}

// Returns the box of a side, reusing the present one while the box style stays the same and
// building a fresh one from the layout otherwise. The reference to the member means that replacing
// the box here also updates _leftBox or _rightBox.
qk::UIBase* UIFormDialogue::speechBox(int location, bool newBox) {
    const BoxNames& names = boxNames(location);
    qk::UIBase*& box = location == 2 ? _rightBox : _leftBox;
    qk::UIBase* linePanel = _panels[0];
    if (!linePanel) return nullptr;
    if (!box) box = linePanel->getChildByName(names.box);
    if (box && !newBox) return box;
    qk::UIBase* holder = linePanel->getChildByName(names.holder);
    // With no holder to attach a new box to, the present box is kept, which may be null. This test
    // stands before the removal so that a working box is not thrown away.
    if (!holder) return box;
    // The member still points at the removed box after this line; the assignment that follows
    // replaces it, with null if creation fails.
    if (box) box->removeFromParentAndCleanup(true);
    box = qk::UIManager::getInstance()->createUIControlByNameBase(kPanelForms[0], names.box, true);
    if (!box) return nullptr;
    // A control made alone stands where its layout puts it on the screen.
    const eng::Vec2 world = box->getPosition();
    holder->addChild(box, box->getLayoutZOrder());
    // The position was read before the box got its parent and is a screen position, so it is
    // converted into the holder's space to keep the box at the same spot.
    const eng::Vec2 local = holder->convertToNodeSpace(world);
    box->setPosition(local);
    box->setBasePosition(local);
    return box;
}

void UIFormDialogue::initDialog(const DialogueWalk::Entry& entry, bool newBox) {
    // Two or more links make the entry a choice; with fewer, the conversation goes on by a tap.
    const bool single = entry.links.size() < 2;
    setControlsTouch(false);
    // A plain line gets its controls back after half a second, so a fast double tap does not run
    // through it. A choice gets no such timer here and its controls stay locked.
    if (single) scheduleOnce([this](float) { setControlsTouch(true); }, kTouchBackDelay, "_touchBack");
    // Location 1 has no speaker: both speech boxes are hidden and the text goes to the centred
    // group "or1".
    if (entry.location == 1) {
        if (_leftBox) _leftBox->setVisible(false);
        if (_rightBox) _rightBox->setVisible(false);
        qk::UIBase* group = _panels[0]->getChildByName("or1");
        showTouchToContinue();
        if (group) {
            if (newBox) {
                group->setVisible(true);
                group->runEnterAction();
            } else {
                group->setVisible(true);
            }
        }
        // The centred text has no end sign. Clearing the reference keeps finishTyping from showing
        // the sign of the last speech box.
        _endSign = nullptr;
        setRichText(_panels[0]->getChildByName("tb1"), entry.getDialogueText(), true, newBox);
        return;
    }
    if (qk::UIBase* group = _panels[0]->getChildByName("or1")) group->setVisible(false);
    const int side = entry.location == 2 ? 2 : 0;
    qk::UIBase* box = speechBox(side, newBox);
    if (qk::UIBase* other = getSpeechBox(side == 2 ? 0 : 2)) other->setVisible(false);
    if (!box) return;
    const BoxNames& names = boxNames(side);
    // Option lists are hidden in both boxes first, since a reused box may still show the list of
    // an earlier choice. The list of the speaking side is shown again below if this entry is a
    // choice.
    for (qk::UIBase* b : {_leftBox, _rightBox}) {
        if (!b) continue;
        for (const char* list : {"or8", "or12"})
            if (qk::UIBase* options = b->getChildByName(list)) options->setVisible(false);
    }
    // When the actor is unknown, the name and portrait of the box are left as they are and the
    // text is still shown.
    if (const DialogueSystem::Actor* actor = DialogueSystem::getInstance()->getActor(_walk->chapter(), entry.actor)) {
        setLabelText(box, names.name, actor->name);
        addRoleAniplayer(box->getChildByName(names.portrait), entry);
    }
    qk::UIBase* sign = box->getChildByName(names.endSign);
    if (sign) sign->setVisible(false);
    // The sign is hidden and remembered before the text is set, because setRichText calls
    // finishTyping at once for an empty text, and that shows the sign again.
    _endSign = sign;
    setRichText(box->getChildByName(names.text), entry.getDialogueText(), true, newBox);
    if (single) {
        showTouchToContinue();
    } else {
        setTouch(getChildByName("bt5"), false);
        if (qk::UIBase* options = box->getChildByName(names.options)) options->setVisible(true);
    }
    if (newBox && side == 0) {
        box->setVisible(true);
        box->runEnterAction();
        // Slides right by 100 when the picture stands left of its centre, for example from centre
        // - 100 back to centre. A picture at or right of the centre stays where it is.
        if (_background && _background->getPositionX() < _backgroundCentreX)
            _background->runAction(eng::MoveBy::create(0.5f, eng::Vec2(2 * kBackgroundShift, 0)));
    } else if (newBox) {
        const DialogueSystem::Actor* before =
            _previous ? DialogueSystem::getInstance()->getActor(_walk->chapter(), _previous->actor) : nullptr;
        // The box enters 0.3 s late when a different actor spoke the previous line on this same
        // side, unless that actor is the leader. Speaker changes across the screen do not wait.
        const bool wait = _previous && _previous->actor != entry.actor && _previous->location == entry.location &&
                          !(before && before->isLeader);
        box->setVisible(true);
        if (wait)
            box->runAction(eng::Sequence::create(eng::DelayTime::create(0.3f),
                                                 eng::CallFunc::create([box] { box->runEnterAction(); })));
        else
            box->runEnterAction();
        // The mirror of the left case, but in 0.3 s: a picture right of its centre moves 100 to
        // the left, for example from centre + 100 to centre.
        if (_background && _background->getPositionX() > _backgroundCentreX)
            _background->runAction(eng::MoveBy::create(0.3f, eng::Vec2(-2 * kBackgroundShift, 0)));
    } else {
        box->setVisible(true);
    }
}

// Builds the speaker's portrait. The actor's pictures hold the skeleton file, the default
// animation and an optional skin; the entry's expressions may replace the animation (first) and
// the skin (second).
void UIFormDialogue::addRoleAniplayer(qk::UIBase* holder, const DialogueWalk::Entry& entry) {
    const DialogueSystem::Actor* actor = DialogueSystem::getInstance()->getActor(_walk->chapter(), entry.actor);
    // Without at least a file and an animation nothing is changed, so a reused box keeps the
    // portrait it had.
    if (!holder || !actor || actor->pictures.size() < 2) return;
    const std::string& file = actor->pictures[0];
    // An empty first expression counts as missing. With pictures "a", "idle" and expressions "",
    // "red", the portrait plays "idle" in skin "red".
    const std::string animation =
        !entry.expressions.empty() && !entry.expressions[0].empty() ? entry.expressions[0] : actor->pictures[1];
    std::string skin;
    if (entry.expressions.size() > 1 && !entry.expressions[1].empty())
        skin = entry.expressions[1];
    else if (actor->pictures.size() > 2)
        skin = actor->pictures[2];
    // The old portrait is removed before the new one is made, so if creation fails the holder
    // stays empty rather than showing the previous speaker.
    if (eng::Node* old = holder->eng::Node::getChildByName(kRole)) old->removeFromParentAndCleanup(true);
    qk::Spine* role = nullptr;
    // The leader is drawn by the clothes system as currently dressed, so the actor's skeleton file
    // is used for the other actors and, here, in the warning text.
    if (actor->isLeader) {
        role = ChangeClothesSystem::getInstance()->getCurrentRole(animation, false);
    } else {
        role = qk::Spine::create(file);
        // Unlike playSkeleton, a missing animation is not a failure: the portrait is still added,
        // just without that animation.
        if (role && role->findAnimation(animation)) role->setAnimation(0, animation, false);
    }
    if (!role) {
        eng::logAt(eng::LogLevel::Warning, "story", "portrait %s cannot be made", file.c_str());
        return;
    }
    // The skin is tested first; an unknown name leaves the skeleton's present skin in place.
    if (!skin.empty() && role->findSkin(skin)) role->setSkin(skin);
    role->setName(kRole);
    role->setTag(actor->id);
    // Portraits on the right side are mirrored.
    if (entry.location == 2) role->setSkeletonFlipX(true);
    holder->addChild(role);
}

void UIFormDialogue::initSingleItem(const DialogueWalk::Entry& entry, bool newPanel) {
    qk::UIBase* list = _panels[1];
    setControlsTouch(false);
    // On an entry that is no choice the back button "bt4" gets its touch back after half a second.
    // The timer shares its key with the one for plain lines.
    if (entry.links.size() < 2)
        scheduleOnce([this](float) { setTouch(getChildByName("bt4"), true); }, kTouchBackDelay, "_touchBack");
    if (qk::UIBase* holder = list->getChildByName("or3")) putItem(holder, makeItemNode(entry.item));
    if (entry.links.size() >= 2) setTouch(getChildByName("bt5"), false);
    // Item panels show their text whole instead of typing it, so no typing timer starts here.
    setRichText(list->getChildByName("tb1"), entry.getDialogueText(), false, false);
    // Covers the case of two list entries in a row with different box styles, where the panel is
    // already up and showPanel plays no enter action.
    if (newPanel && _shownPanel == list) list->runEnterAction();
}

eng::Node* UIFormDialogue::makeItemNode(const std::string& item) {
    const std::vector<std::string> parts = qk::Tools::split(item, ";");
    // "file;animation" makes a looping skeleton, and a failure there gives null without trying a
    // picture. A string with no ";" is taken as a picture name.
    if (parts.size() >= 2) return playSkeleton(parts[0], parts[1], true);
    return item.empty() ? nullptr : eng::Sprite::create(item);
}

void UIFormDialogue::initDoubleItem(const DialogueWalk::Entry& entry, bool newPanel) {
    qk::UIBase* pictures = _panels[2];
    // Each two-picture entry may take one pick. Without this reset the flag of an earlier choice
    // would make typeDoubleOptionButtonCallBack ignore every tap.
    _picked = false;
    setControlsTouch(false);
    if (entry.links.size() < 2)
        scheduleOnce([this](float) { setTouch(getChildByName("bt4"), true); }, kTouchBackDelay, "_touchBack");
    // The panel is reused between entries, so the dark layer and the opened item of the last
    // choice are cleared before the new pictures are set.
    if (qk::UIBase* dim = pictures->getChildByName("or1"))
        if (eng::Node* layer = dim->eng::Node::getChildByName(kLayer)) layer->removeFromParentAndCleanup(true);
    if (qk::UIBase* opened = pictures->getChildByName("or6")) putItem(opened, nullptr);
    for (int option = 0; option < 2; ++option) {
        const DoubleSide& side = kDoubleSides[option];
        qk::UIBase* button = pictures->getChildByName(side.button);
        // Opening a picture leaves one half at 1 and the other at -1, so both go back to 0 here.
        if (qk::UIBase* half = pictures->getChildByName(side.side)) half->setLocalZOrder(0);
        if (!button) continue;
        // Off by default and turned on again below for a choice, so a picture of an entry with
        // fewer than two links cannot be tapped. The same test also guards the link index.
        button->setTouchEnable(false);
        if (entry.links.size() < 2) continue;
        const DialogueWalk::Entry* linked = _walk->conversation().findDialogEntry(entry.links[static_cast<std::size_t>(option)]);
        // A link that leads to no entry empties the picture holder instead of leaving the picture
        // of an earlier choice.
        if (qk::UIBase* holder = pictures->getChildByName(side.picture))
            putItem(holder, linked ? makeItemNode(linked->item) : nullptr);
        button->setTouchEndCallback([this, option](qk::UIBase*) { typeDoubleOptionButtonCallBack(option, false); });
        button->setTouchEnable(true);
    }
    if (entry.links.size() >= 2) setTouch(getChildByName("bt5"), false);
    setRichText(pictures->getChildByName("tb1"), entry.getDialogueText(), false, false);
    if (newPanel && _shownPanel == pictures) pictures->runEnterAction();
}

void UIFormDialogue::replayStoredPicture() {
    const DialogueWalk::Entry* entry = _walk->current();
    if (!_walk->replaysStoredAnswer(entry)) return;
    setControlsTouch(false);
    // The whole form ignores taps while the stored answer plays by itself; the delayed pick in
    // typeDoubleOptionButtonCallBack turns touch on again.
    setTouchEnable(false);
    typeDoubleOptionButtonCallBack(_walk->storedAnswer(entry), true);
}

void UIFormDialogue::typeDoubleOptionButtonCallBack(int option, bool automatic) {
    // The option indexes both the links and the two halves, so anything but 0 and 1 is dropped
    // before it is posted.
    if (option < 0 || option > 1) return;
    // Posted on the form: nothing runs once the form is gone.
    scheduleOnce(
        [this, option, automatic](float) {
            const DialogueWalk::Entry* entry = _walk ? _walk->current() : nullptr;
            qk::UIBase* pictures = _panels[2];
            // The tap was posted, so the state is read afresh: by now the form may be closing, a
            // pick may have been taken or another entry may be on screen.
            if (_over || _picked || !pictures || !entry || entry->style != 2 || !_walk->isChoice(entry)) return;
            const DialogueWalk::Entry* linked =
                _walk->conversation().findDialogEntry(entry->links[static_cast<std::size_t>(option)]);
            // The player may open one picture and then the other. Clearing first means _options
            // holds just the item opened last, which is what front() returns in the delayed pick
            // below.
            clearOptions();
            qk::UIBase* item = createItemWithSelect(linked, option, true);
            if (qk::UIBase* opened = pictures->getChildByName("or6"); opened && item) {
                putItem(opened, item);
                item->setPosition(eng::Vec2::ZERO);
                _options.push_back(item);
            }
            if (qk::UIBase* dim = pictures->getChildByName("or1")) {
                if (eng::Node* old = dim->eng::Node::getChildByName(kLayer)) old->removeFromParentAndCleanup(true);
                const eng::Size size = eng::Director::instance()->getVisibleSize();
                // Black at alpha 128 of 255, about half dark, in the size of the visible area.
                if (eng::LayerColor* layer = eng::LayerColor::create(eng::Color4B(0, 0, 0, 128), size.width, size.height)) {
                    layer->setName(kLayer);
                    // Moved back by half its size so that the layer is centred on the origin of
                    // "or1".
                    layer->setPosition(eng::Vec2(-size.width / 2, -size.height / 2));
                    dim->addChild(layer);
                }
            }
            // The opened half goes to 1 and the other to -1, which puts one before and one behind
            // the siblings at 0.
            for (int side = 0; side < 2; ++side)
                if (qk::UIBase* half = pictures->getChildByName(kDoubleSides[side].side))
                    half->setLocalZOrder(side == option ? 1 : -1);
            // After a tap by the player the opened item waits for a second tap on itself. A stored
            // answer goes on to pick it after the delay.
            if (!automatic || _options.empty()) return;
            scheduleOnce(
                [this, option](float) {
                    // Touch comes back before the test for an item, so the form does not stay
                    // locked if the options were cleared during the wait.
                    setTouchEnable(true);
                    if (!_options.empty()) selectButtonCallback(option, _options.front());
                },
                kStoredAnswerDelay, kStoredAnswerKey);
        },
        0.0f, "_openPicture");
}

void UIFormDialogue::showItemSelectEffect(const DialogueWalk::Entry* linked, const eng::Vec2& at,
                                          std::function<void()> done) {
    // Shared by the copies of finish, so that done runs at most once whichever path gets there
    // first.
    auto once = std::make_shared<bool>(false);
    auto finish = [once, done] {
        if (*once) return;
        *once = true;
        if (done) done();
    };
    // Makes a new sequence at each call, because the panel and every listed item need an action of
    // their own.
    auto fadeAway = [] { return eng::Sequence::create(eng::FadeOut::create(0.3f), eng::Hide::create()); };
    if (_shownPanel) _shownPanel->runAction(fadeAway());
    // The listed items stand on the form, not in the panel: they go with it.
    for (qk::UIBase* item : _options)
        if (item->getParent() == this) item->runAction(fadeAway());
    if (qk::Spine* glow = playSkeleton(kSelectEffect, "show", false)) {
        glow->setPosition(at);
        eng::WeakRef<eng::Node> weak(glow);
        // The listener holds the glow weakly and removes it through an action, not directly inside
        // the skeleton's own callback.
        glow->setCompleteListener([weak](skel::TrackEntry*) {
            if (eng::Node* node = weak.get()) node->runAction(eng::RemoveSelf::create());
        });
        // The glow stays for 0.3 s, then fades while it doubles in size over 0.5 s.
        glow->runAction(eng::Sequence::create(
            eng::DelayTime::create(0.3f),
            eng::Spawn::create(eng::EaseSineIn::create(eng::FadeOut::create(0.5f)),
                               eng::EaseSineIn::create(eng::ScaleBy::create(0.5f, 2.0f)))));
        addChild(glow, kSelectGlowZ);
    } else {
        eng::logAt(eng::LogLevel::Warning, "story", "the selection effect %s cannot play; going on", kSelectEffect);
    }
    // A separate copy made for show, with option -1 and no touch, so it cannot be picked again
    // while the effect runs.
    qk::UIBase* item = createItemWithSelect(linked, -1, false);
    if (!item) {
        // Without an item there is no sequence to call finish. It is posted for a later tick, so
        // done does not run inside this call and the conversation still goes on.
        scheduleOnce([finish](float) { finish(); }, 0.0f, "_selectDone");
        return;
    }
    // A rich label takes its place from the layout when its text is set: before the item moves.
    qk::UIBase* share = item->getChildByName("tb5");
    if (share) {
        share->setVisible(true);
        // The share text is plain, so it is escaped before it goes to a rich label; otherwise
        // characters in it could be read as tags.
        if (auto* rich = dynamic_cast<qk::UIRichTextSimple*>(share))
            rich->setString(qk::RichText::escape(_shareText));
        else
            setLabelText(item, "tb5", _shareText);
        share->setOpacity(0);
        share->runAction(eng::FadeIn::create(0.3f));
    }
    item->setPosition(at);
    addChild(item, kSelectItemZ);
    _effectItem = item;
    eng::WeakRef<qk::UIBase> label(share);
    // The item's timeline is 1.0 + 0.6 + 0.5 = 2.1 s, which equals kSelectEffectTime: the share
    // text starts to fade at 1.0, the item fades and grows from 1.6, and finish is called at 2.1,
    // just before the item is removed. Changing a step here means changing that constant too.
    item->runAction(eng::Sequence::create(
        eng::DelayTime::create(1.0f), eng::CallFunc::create([label] {
            if (qk::UIBase* l = label.get()) l->runAction(eng::FadeOut::create(0.3f));
        }),
        eng::DelayTime::create(0.6f),
        eng::Spawn::create(eng::EaseSineIn::create(eng::FadeOut::create(0.5f)),
                           eng::EaseSineIn::create(eng::ScaleBy::create(0.5f, 2.0f))),
        eng::CallFunc::create(finish), eng::RemoveSelf::create()));
}

void UIFormDialogue::changeDialogueFrameType(const DialogueWalk::Entry& entry) {
    // Only speech boxes have a frame to change: item panels and the centred text are left out.
    if (entry.style != 0 || entry.location == 1) return;
    auto* frames = RunDataManager::getInstance()->getRunData<RDDialogueFrameType>();
    const DialogueFrameInfo* info = frames ? frames->getDialogueFrameInfo(entry.textBox) : nullptr;
    qk::UIBase* box = getSpeechBox(entry.location);
    if (!info || !box) return;
    const BoxNames& names = boxNames(entry.location);
    auto* frame = dynamic_cast<qk::Spine*>(box->getChildByName(names.frame));
    const qk::AnimationID& wanted = entry.location == 2 ? info->right : info->left;
    std::pair<int, int>& shown = _frameShown[entry.location == 2 ? 1 : 0];
    // The last animation is kept per side as a pair of class and action id, so a run of lines with
    // the same text box does not restart it. The start value of -1, -1 stands for none yet.
    if (shown == std::make_pair(wanted.classId, wanted.actionId)) return;
    shown = {wanted.classId, wanted.actionId};
    qk::UIBase* player = _leftBox ? _leftBox->getChildByName(kLeft.frameSwitch) : box->getChildByName(kRight.frameSwitch);
    runDataAction(player, kFrameSwitchAction);
    if (frame) frame->setAnimation(0, wanted, true);
    runDataAction(player, kFrameSetAction);
}

void UIFormDialogue::setRichText(qk::UIBase* label, const std::string& text, bool typed, bool pause) {
    // Stops the typing of the previous line first; otherwise its timer would keep calling
    // typeTick, which would then write the steps of the new text.
    if (qk::UIBase* old = _typingLabel.get()) old->unschedule(kTypeKey);
    _typingLabel = nullptr;
    if (!label) {
        // With no label nothing can type, so the line counts as finished at once and auto-play and
        // the end sign are not held up.
        finishTyping();
        return;
    }
    if (!typed || text.empty()) {
        putText(label, text);
        // An empty typed text still ends like a typed one; text that was not meant to be typed
        // does not touch the finished state.
        if (typed) finishTyping();
        return;
    }
    DialogueSystem* story = DialogueSystem::getInstance();
    _language = story->getLanguage();
    const std::string font = story->getlanguageRD().fontFile;
    _typeSteps.clear();
    _typed = 0;
    auto* rich = dynamic_cast<qk::UIRichTextSimple*>(label);
    // With a language font and a rich label, the whole text is laid out at once and its letters
    // are revealed one by one, so words do not jump between lines while typing. Otherwise each
    // step replaces the label's text with a longer piece.
    if (!font.empty() && rich) {
        rich->setFontFace(font);
        rich->setString(text);
        for (const auto& letter : rich->getAllLetters()) letter->setVisible(false);
        // One empty string per letter. An empty step tells typeTick and finishTyping to reveal
        // letters instead of setting text.
        _typeSteps.assign(rich->getAllLetters().size(), std::string());
    } else {
        RichUTFString letters(text);
        for (std::size_t i = 0; i < letters.getStepCount(); ++i) _typeSteps.push_back(letters.getLetters(i));
        if (_typeSteps.empty()) {
            // Untagged text: letter by letter.
            std::string shown;
            const UTFString plain(text);
            for (const std::string& letter : plain.getLetters()) {
                // Stops one short of the limit, since the whole text is appended afterwards: a
                // limit of N gives at most N - 1 partial texts plus the full one. "abc" gives "a",
                // "ab", "abc" and then "abc" again as the last step.
                if (_typeSteps.size() + 1 >= RichUTFString::kMaxSteps) break;
                shown += letter;
                _typeSteps.push_back(shown);
            }
        }
        putText(label, std::string());
    }
    _typeSteps.push_back(text);  // the whole text once the letters are out
    _lineFinished = false;
    _typingLabel = label;
    // A new box gets 0.6 s before the first letter; a line in the same box starts typing at once.
    _typePause = pause ? kTypeFirstPause : 0.0f;
    // The timer sits on the label, and the pause is counted down in elapsed time rather than
    // ticks, so it lasts equally long at both typing speeds. Language 0 ticks every 0.015 s, the
    // others every 0.03 s.
    label->schedule([this](float dt) {
        if (_typePause > 0) {
            _typePause -= dt;
            return;
        }
        typeTick();
    }, _language == 0 ? kTypeTick : kTypeTickOther, kTypeKey);
}

void UIFormDialogue::typeTick() {
    qk::UIBase* label = _typingLabel.get();
    if (!label) return;
    // The last step is left to finishTyping. With four steps, calls with _typed at 0, 1 and 2 show
    // a step each, and the call at 3 ends the line.
    if (_typed + 1 >= _typeSteps.size()) {
        finishTyping();
        return;
    }
    auto* rich = dynamic_cast<qk::UIRichTextSimple*>(label);
    if (_typeSteps[_typed].empty() && rich && _typed < rich->getAllLetters().size())
        rich->getAllLetters()[_typed]->setVisible(true);
    else
        putText(label, _typeSteps[_typed]);
    ++_typed;
    // Counted after the step: every 4th letter in language 8 and every 6th in language 0, at the
    // nominal tick about 0.12 s and 0.09 s apart. The other languages type without sound.
    const bool sound = (_language == 8 && _typed % 4 == 0) || (_language == 0 && _typed % 6 == 0);
    if (sound) qk::SoundManager::getInstance()->playSound(kTypingSound);
}

// Ends a line both when the letters run out and when it is cut short: it stops the timer, shows
// the full text, and then marks the line as done. It also copes with having no label, in which
// case just the state, the sign and auto-play are handled.
void UIFormDialogue::finishTyping() {
    _lineFinished = true;
    if (qk::UIBase* label = _typingLabel.get()) {
        label->unschedule(kTypeKey);
        if (!_typeSteps.empty()) {
            // The first step tells how the text was typed: empty means the letters are already
            // laid out and just need showing, otherwise the last step holds the whole text.
            if (auto* rich = dynamic_cast<qk::UIRichTextSimple*>(label); rich && _typeSteps.front().empty())
                for (const auto& letter : rich->getAllLetters()) letter->setVisible(true);
            else
                putText(label, _typeSteps.back());
        }
    }
    _typingLabel = nullptr;
    if (eng::Node* sign = _endSign.get()) sign->setVisible(true);
    // The flag is read again when the timer fires, so auto-play switched off during that second is
    // not switched back on.
    if (_autoPlay) scheduleOnce([this](float) { setAutoPlay(_autoPlay); }, kAutoPlayDelay, kAutoPlayKey);
}

void UIFormDialogue::showTouchToContinue() {
    _hintTimer = 0;
    unschedule(kHintKey);
    schedule([this](float dt) {
        _hintTimer += dt;
        // The timer ticks about once a second and the limit is strict, so a sum of exactly 3.0
        // still waits and the hint appears on the first tick beyond it. Each new line starts the
        // count again from zero.
        if (_hintTimer <= kTouchHintAfter) return;
        unschedule(kHintKey);
        if (qk::UIBase* hint = getChildByName("tb3")) hint->runAction(eng::FadeIn::create(0.5f));
    }, 1.0f, kHintKey);
}

void UIFormDialogue::hideTouchToContinue() {
    unschedule(kHintKey);
    if (qk::UIBase* hint = getChildByName("tb3")) {
        // A fade-in still running would raise the opacity again after it is set to 0, so it is
        // stopped first.
        hint->stopAllActions();
        hint->setOpacity(0);
    }
}

// Where the options of the current entry belong: "or4" of the list panel or the option list inside
// the speaking box. It gives null for the centred text and for the two-picture panel, which opens
// its item in "or6".
eng::Node* UIFormDialogue::optionHolder() const {
    const DialogueWalk::Entry* entry = _walk ? _walk->current() : nullptr;
    if (!entry) return nullptr;
    if (entry->style == 1 && _panels[1]) return _panels[1]->getChildByName("or4");
    if (entry->style == 0) {
        qk::UIBase* box = getSpeechBox(entry->location);
        if (box && entry->location != 1) return box->getChildByName(boxNames(entry->location).options);
    }
    return nullptr;
}

void UIFormDialogue::changeBackground(const DialogueWalk::Entry& entry) {
    if (entry.background.empty()) return;
    const bool first = !_background && !_shownBefore;
    // Compared with the previous entry and not with the picture on screen, so an entry that
    // repeats the background string causes no work.
    const bool differs = _previous && _previous->background != entry.background;
    if (!first && !differs) return;
    // The format is "picture" or "picture;file:animation", where the second part is a skeleton
    // that plays once on top of the picture.
    const std::vector<std::string> parts = qk::Tools::split(entry.background, ";");
    if (parts.empty() || parts[0].empty()) return;
    const std::string& picture = parts[0];
    qk::Spine* skeleton = nullptr;
    if (parts.size() >= 2) {
        const std::vector<std::string> spine = qk::Tools::split(parts[1], ":");
        if (spine.size() >= 2) skeleton = playSkeleton(spine[0], spine[1], false);
    }
    // The same picture with another skeleton needs no transition: the picture stays and its
    // children are replaced, which also clears a skeleton that the new entry no longer has.
    if (_background && _background->getName() == picture) {
        _background->removeAllChildren();
        if (skeleton) {
            skeleton->setPosition(_background->convertToNodeSpace(eng::Vec2::ZERO));
            _background->addChild(skeleton);
        }
        return;
    }
    eng::Sprite* next = eng::Sprite::create(picture);
    if (!next) {
        eng::logAt(eng::LogLevel::Warning, "story", "background %s cannot be made", picture.c_str());
        return;
    }
    next->setName(picture);
    if (_background) {
        next->setPosition(_background->getPosition());
        // The vertical scale of the present background is negative for a moment while a change
        // effect runs, so its absolute value is copied; otherwise a quick second change would
        // leave the new picture upside down.
        next->setScale(_background->getScaleX(), std::abs(_background->getScaleY()));
    } else {
        eng::Node* holder = getChildByName("tb1");
        eng::Director* director = eng::Director::instance();
        const eng::Size visible = director->getVisibleSize();
        const eng::Vec2 centre = director->getVisibleOrigin() + eng::Vec2(visible.width / 2, visible.height / 2);
        next->setPosition((holder ? holder : static_cast<eng::Node*>(this))->convertToNodeSpace(centre));
        // Kept as the reference for the slides, which compare the picture's position with it.
        // Later backgrounds copy the position of the one before and do not set it again.
        _backgroundCentreX = next->getPositionX();
        // The larger of the two ratios is used so the picture covers the screen both ways. The
        // extra 4 * 50 = 200 of width leaves 100 on each side, the furthest the first slide goes.
        // A 1000 x 600 picture on a 1000 x 600 screen is scaled by 1200 / 1000 = 1.2.
        const eng::Size own = next->getContentSize();
        // Wide enough for the slides of both speakers.
        if (own.width > 0 && own.height > 0)
            next->setScale(std::max((visible.width + 4 * kBackgroundShift) / own.width, visible.height / own.height));
    }
    if (skeleton) next->addChild(skeleton);
    playChangeBgEffect(next, entry.shaderStyle);
}

// Swaps the old background for the new one: with no old one it is just added, style -1 fades the
// old one out, and any other style draws both into textures and lets the shader effect blend them.
void UIFormDialogue::playChangeBgEffect(eng::Node* next, int shaderStyle) {
    eng::Node* holder = getChildByName("tb1");
    if (!holder) holder = this;
    eng::Node* old = _background;
    _background = next;
    if (!old) {
        holder->addChild(next);
        return;
    }
    if (shaderStyle == -1) {
        old->runAction(eng::Sequence::create(eng::FadeOut::create(0.3f), eng::RemoveSelf::create()));
        holder->addChild(next);
        return;
    }
    const eng::Size size = eng::Director::instance()->getVisibleSize();
    auto render = [this, &size](eng::Node* node) -> eng::RenderTexture* {
        eng::RenderTexture* texture = eng::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
        if (!texture) return nullptr;
        qk::UIBase* hint = getChildByName("tb3");
        qk::UIBase* back = getChildByName("bt4");
        qk::UIBase* skip = getChildByName("bt2");
        // These controls must not end up in the captured pictures, so they are hidden while the
        // node is drawn.
        for (eng::Node* n : {static_cast<eng::Node*>(hint), static_cast<eng::Node*>(back), static_cast<eng::Node*>(skip)})
            if (n) n->setVisible(false);
        texture->begin();
        // Drawn with its parent's transform so that it lands in the texture where it stands on
        // screen. This is why the new picture is added to the holder before it is rendered.
        node->visit(*eng::Director::instance()->getRenderer(), node->getParent() ? node->getParent()->getNodeToWorldTransform() : eng::Mat4::identity(), 0);
        texture->end();
        if (back) back->setVisible(true);
        if (skip) skip->setVisible(true);
        return texture;
    };
    // Render textures come out upside down: both pictures are drawn flipped.
    holder->addChild(next);
    next->setScaleY(-next->getScaleY());
    old->setScaleY(-old->getScaleY());
    eng::RenderTexture* from = render(old);
    eng::RenderTexture* to = render(next);
    // If either texture is missing there is no effect, and the change still completes through the
    // delayed step below.
    qk::ChangeBackgroundEffect* effect =
        from && to ? qk::ChangeBackgroundEffect::create(from->getSprite()->getTexture(), to->getSprite()->getTexture(),
                                                        shaderStyle)
                   : nullptr;
    if (effect) {
        effect->setPosition(eng::Vec2::ZERO);
        effect->autoClose();
        holder->addChild(effect, 10);
        effect->play();
    }
    // Runs with or without the effect: after 0.1 s the new picture is turned upright again and the
    // old one removed. Until then both stay flipped below the effect, which sits at order 10.
    next->runAction(eng::Sequence::create(eng::DelayTime::create(0.1f), eng::CallFunc::create([next, old] {
                                              next->setScaleY(-next->getScaleY());
                                              old->removeFromParentAndCleanup(true);
                                          })));
}

// Value 4 shakes the whole form; 1 shakes the portrait, 2 and 3 two other parts of the speaking
// box. The box parts need a line with a speaker, and any other value does nothing.
void UIFormDialogue::shake(const DialogueWalk::Entry& entry, int which) {
    eng::Node* node = nullptr;
    if (which == 4) {
        node = this;
    } else if (which >= 1 && which <= 3 && entry.style == 0 && entry.location != 1) {
        qk::UIBase* box = getSpeechBox(entry.location);
        const BoxNames& names = boxNames(entry.location);
        const char* part = which == 1 ? names.portrait : which == 2 ? names.shake2 : names.shake3;
        node = box ? box->getChildByName(part) : nullptr;
    }
    if (node) CommonTools::shakeNode(node, 0.5f, 0.5f, 0.0f);
}

void UIFormDialogue::playEnterAndExitAnimation(const vesk::Chapter* row, std::function<void()> closed,
                                               std::function<void()> opened) {
    // Each step runs once, from the skeleton's signal or its fallback.
    auto state = std::make_shared<int>(0);
    auto open = [this, state, opened](eng::Node* curtain) {
        if (*state >= 2) return;
        *state = 2;
        if (curtain) curtain->removeFromParentAndCleanup(true);
        if (opened) opened();
    };
    qk::Spine* curtain = playSkeleton(kCurtain, "loading_show", false);
    eng::WeakRef<eng::Node> weak(curtain);
    auto dead = [this, state, closed, open, weak] {
        if (*state >= 1) return;
        *state = 1;
        auto* skeleton = dynamic_cast<qk::Spine*>(weak.get());
        // The opening animation is started before closed runs, and its result decides whether the
        // end comes from the skeleton or from a timer.
        const bool plays = skeleton && skeleton->findAnimation("loading_dead") &&
                           skeleton->setAnimation(0, "loading_dead", false);
        if (closed) closed();
        if (!plays) {
            // With no curtain or no such animation, opened is still called, one tick later, so the
            // form does not wait for a signal that cannot come.
            scheduleOnce([open, weak](float) { open(weak.get()); }, 0.0f, "_curtainOpen");
            return;
        }
        skeleton->setCompleteListener([open, weak](skel::TrackEntry*) { open(weak.get()); });
    };
    // Once the screen is covered, the chapter name plays if this conversation is the chapter's
    // first, and the curtain opens after it. Otherwise the curtain opens directly.
    auto shown = [this, row, dead] {
        const int first = row ? row->firstId : -1;
        if (row && _walk->conversation().id == first)
            dialogueStageAnnouncement(*row, dead);
        else
            dead();
    };
    // The weak reference is then empty, so the later steps also take their timer paths: shown,
    // closed and opened all still run in order.
    if (!curtain) {
        eng::logAt(eng::LogLevel::Warning, "story", "the curtain cannot play; going on");
        scheduleOnce([shown](float) { shown(); }, 0.0f, "_curtainShown");
        return;
    }
    eng::Director* director = eng::Director::instance();
    const eng::Vec2 centre = director->getVisibleOrigin() + eng::Vec2(director->getVisibleSize().width / 2,
                                                                      director->getVisibleSize().height / 2);
    curtain->setPosition(convertToNodeSpace(centre));
    auto once = std::make_shared<bool>(false);
    curtain->setCompleteListener([shown, once](skel::TrackEntry*) {
        if (*once) return;
        *once = true;
        shown();
    });
    addChild(curtain, kCurtainZ);
}

void UIFormDialogue::dialogueStageAnnouncement(const vesk::Chapter& row, std::function<void()> done) {
    auto once = std::make_shared<bool>(false);
    // Runs done once and from a timer, so the curtain's next step starts outside the skeleton's
    // own callback.
    auto finish = [this, once, done] {
        if (*once) return;
        *once = true;
        scheduleOnce([done](float) { done(); }, 0.0f, "_chapterName");
    };
    qk::Spine* name = playSkeleton(kChapterName, "show", false);
    if (!name) {
        eng::logAt(eng::LogLevel::Warning, "story", "the chapter name cannot play; going on");
        finish();
        return;
    }
    qk::UIManager* ui = qk::UIManager::getInstance();
    qk::UIBase* title = ui->createUIControlByNameBase("ch_sw", "tb1", true);
    qk::UIBase* subtitle = ui->createUIControlByNameBase("ch_sw", "tb2", true);
    putText(title, row.name);
    putText(subtitle, row.subtitle);
    if (title) {
        title->setPosition(eng::Vec2::ZERO);
        // The label becomes a child of the skeleton's slot, so it follows the animation of the
        // chapter name. Either label may be missing without stopping the other.
        name->addSlotChild("chapter1", title);
    }
    if (subtitle) {
        subtitle->setPosition(eng::Vec2::ZERO);
        name->addSlotChild("chapter2", subtitle);
    }
    eng::Director* director = eng::Director::instance();
    name->setPosition(convertToNodeSpace(director->getVisibleOrigin() +
                                         eng::Vec2(director->getVisibleSize().width / 2,
                                                   director->getVisibleSize().height / 2)));
    eng::WeakRef<eng::Node> weak(name);
    name->setCompleteListener([finish, weak](skel::TrackEntry*) {
        if (eng::Node* n = weak.get()) n->runAction(eng::RemoveSelf::create());
        finish();
    });
    addChild(name, kChapterNameZ);
}

void UIFormDialogue::showTitleEntrance() {
    qk::UIBase* title = getChildByName("or13");
    if (!title) return;
    title->setVisible(true);
    runDataAction(title, kTitleEnterAction);
    // The exit is kept as a function so that it can run early or from the timer; it drops the
    // timer itself. If the exit action has no data, the title is simply hidden.
    _titleExit = [this] {
        unschedule(kTitleExitKey);
        qk::UIBase* group = getChildByName("or13");
        if (!group) return;
        if (qk::VelaActionDataManager::getInstance()->getGameActionBy(kTitleExitAction))
            runDataAction(group, kTitleExitAction);
        else
            group->setVisible(false);
    };
    scheduleOnce([this](float) { showTitleExit(); }, kTitleExitDelay, kTitleExitKey);
}

void UIFormDialogue::showTitleExit() {
    if (!_titleExit) return;
    // Moved out and cleared before it is called, so a second call finds nothing to do and
    // isTitleExitPending is already false while the exit runs. A moved-from function is not sure
    // to be empty, hence the explicit null.
    std::function<void()> exit = std::move(_titleExit);
    _titleExit = nullptr;
    exit();
}

// Hides the shown panel and the form's own controls but leaves the background, so the picture is
// still there while the form goes away.
void UIFormDialogue::hideUIWhenExit() {
    if (_shownPanel) _shownPanel->setVisible(false);
    for (const char* name : {"or1", "or15", "tb3", "bt4", "bt2", "bt5"})
        if (qk::UIBase* child = getChildByName(name)) child->setVisible(false);
}

} // namespace vesk
