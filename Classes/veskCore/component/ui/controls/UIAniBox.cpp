/*
 * Implements an animation box control and the button built on it. initWith reads the layout
 * values, creates the player and an optional tinted backing, and hooks up touches; later changes
 * of animation go through replacePlayer, which reapplies scale, localization and position. The
 * node's origin sits on the anchor point of its layout rectangle, and centreContent moves the
 * contents back to the middle. UIButton adds a press state that its touch handlers set and clear
 * and that update reads to time a hold.
 */
#include "veskCore/component/ui/controls/UIAniBox.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "eng/ActionInterval.h"
#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Image.h"
#include "eng/Scheduler.h"
#include "eng/Sprite.h"
#include "eng/TextureCache.h"
#include "eng/Touch.h"
#include "veskCore/component/GlobleConfig.h"
#include "veskCore/component/MultiLanguageManager.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"
#include "veskCore/component/ui/controls/UIControlTools.h"

namespace qk {

namespace {

// Scale for the white sprite, which is four pixels wide, giving a side of 40000 units.
constexpr float kScreenCover = 10000.0f;

// The point of a rectangle of the given size that an anchor type names, from its centre.
eng::Vec2 anchorOffset(int type, const eng::Size& s) {
    // With a size of 200 by 100, AnchorTopLeft gives (-100, 50); AnchorCenter and unknown types
    // give zero.
    switch (type) {
    case UIBase::AnchorTopLeft: return eng::Vec2(-s.width / 2, s.height / 2);
    case UIBase::AnchorBottomLeft: return eng::Vec2(-s.width / 2, -s.height / 2);
    case UIBase::AnchorTopRight: return eng::Vec2(s.width / 2, s.height / 2);
    case UIBase::AnchorBottomRight: return eng::Vec2(s.width / 2, -s.height / 2);
    case UIBase::AnchorTopCenter: return eng::Vec2(0, s.height / 2);
    case UIBase::AnchorBottomCenter: return eng::Vec2(0, -s.height / 2);
    case UIBase::AnchorLeftCenter: return eng::Vec2(-s.width / 2, 0);
    case UIBase::AnchorRightCenter: return eng::Vec2(s.width / 2, 0);
    default: return eng::Vec2();
    }
}

} // namespace

// The white texture is made once, cached under kWhiteTextureKey and shared by later calls; the
// tint comes from the sprite's colour. Returns null when the image or texture cannot be made.
eng::Sprite* UIAniBox::createWhiteSprite() {
    eng::TextureCache* cache = eng::Director::instance()->getTextureCache();
    eng::Texture2D* texture = cache->getTextureForKey(kWhiteTextureKey);
    if (!texture) {
        // 4 by 4 pixels of four bytes, 64 in all, so a scale of size / 4 covers size.
        const std::vector<uint8_t> white(4 * 4 * 4, 255);
        eng::Image image;
        if (!image.initWithRawData(white.data(), white.size(), 4, 4, 8)) return nullptr;
        texture = cache->addImage(&image, kWhiteTextureKey);
    }
    return texture ? eng::Sprite::createWithTexture(texture) : nullptr;
}

// Cuts the list to its first three values. UIButton passes the result to UIAniBox::initWith, which
// would otherwise take the button's press action id at index 3 for a backing colour.
UISourceControlData UIAniBox::commonValues(const UISourceControlData& data) {
    UISourceControlData common{data.type, {}};
    common.values.assign(data.values.begin(), data.values.begin() + std::min<std::size_t>(3, data.values.size()));
    return common;
}

bool UIAniBox::initWith(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!UIBase::initWith(form, element, data)) return false;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    const int slotValues[EditorAniCount][2] = {
        {FormDataAniId, FormDataAniAction}, {FormDataAni2Id, FormDataAni2Action}, {FormDataAni3Id, FormDataAni3Action}};
    for (int i = 0; i < EditorAniCount; ++i) {
        _slots[i].classId = layout.getBlockDataByType(form, element, slotValues[i][0]);
        _slots[i].action = layout.getBlockDataByType(form, element, slotValues[i][1]);
        _slots[i].valid = _slots[i].classId >= 0;
    }
    // Must be known before setAnimationID below, since replacePlayer reads it when it sets up the
    // player.
    _localize = data.values.size() > 8 && layout.getInt(data, 8) == 1;
    if (_slots[EditorAniMain].valid) {
        int mode = layout.getBlockDataByType(form, element, FormDataAniPlayMode);
        if (mode == -1) mode = 0;
        setAnimationID(layout.getAniFileNameByUIAniID(_slots[EditorAniMain].classId), _slots[EditorAniMain].action, mode,
                       true, AniPlayStateLoop);
    }
    // Hundredths, so 150 is 1.5. The first player was created before these were known and gets its
    // scale here; later ones get it in replacePlayer.
    _scaleX = layout.getBlockDataByType(form, element, FormDataScaleX) / 100.0f;
    _scaleY = layout.getBlockDataByType(form, element, FormDataScaleY) / 100.0f;
    if (_player) {
        _player->setScaleX(_scaleX);
        _player->setScaleY(_scaleY);
    }
    applyPlayState(layout.getInt(data, 6));

    const uint32_t colour = layout.getUInt(data, 3);
    // Zero means no backing. The test covers the whole value, so 0x00FF0000 still makes one, with
    // opacity 0.
    if (colour != 0) {
        if (eng::Sprite* box = createWhiteSprite()) {
            const eng::Color4B c = colorFromARGB(colour);
            box->setColor(eng::Color3B(c.r, c.g, c.b));
            box->setOpacity(c.a);
            const bool fullScreen = data.values.size() < 8 || layout.getInt(data, 7) == 1;
            const eng::Size& design = GlobleConfig::getInstance()->getDesignSize();
            const eng::Size& size = getLayoutRect().size;
            if (fullScreen) {
                box->setScale(kScreenCover);
            } else {
                // An axis as long as the design size is extended far past it: with a 1280 by 720
                // design, a 1280 by 100 box gets scales 10000 and 25.
                box->setScaleX(size.width >= design.width ? kScreenCover : size.width / 4);
                box->setScaleY(size.height >= design.height ? kScreenCover : size.height / 4);
            }
            _colorBox = box;
            addChild(box, -1);
        }
    }

    _boxTouchMode = layout.getInt(data, 4);
    _outTapActionId = layout.getInt(data, 5, -1);
    if (_boxTouchMode == AniTouchInside || _boxTouchMode == AniTouchAnywhere) {
        auto* listener = eng::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](eng::Touch* t, eng::Event*) { return onBoxTouchBegan(t); };
        listener->onTouchEnded = [this](eng::Touch* t, eng::Event*) { onBoxTouchEnded(t); };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
        setTouchListener(listener);
    }
    // Done last, so that the player and the backing exist when centreContent places them.
    setAnchorType(getAnchorType());
    return true;
}

// States 0 and 1 go straight to the player. State 2 plays the main animation once and then loops
// the second slot; state 3 plays both once. Other values leave the player as it was created.
void UIAniBox::applyPlayState(int state) {
    if (!_player || !_player->getPlayer()) return;
    if (state == 0 || state == 1) {
        _player->getPlayer()->setPlayState(state);
        return;
    }
    if (state != 2 && state != 3) return;
    _player->getPlayer()->setPlayState(AniPlayStateOnce);
    eng::WeakRef<UIBase> self = getSelfWatcher();
    const int next = state == 2 ? AniPlayStateLoop : AniPlayStateOnce;
    _player->setPlayOverFunction([self, next](void*) {
        // The switch removes the player whose callback is running, so it is passed to the
        // scheduler instead of done in place. The weak reference allows for the box being gone by
        // then, in which case the cast yields null.
        eng::Director::instance()->getScheduler()->performInMainThread([self, next]() {
            if (auto* box = dynamic_cast<UIAniBox*>(self.get())) box->setAnimationIDByEditorAniID(EditorAniSecond, next);
        });
    });
}

// The old player goes first, even if player is null, which leaves the box without an animation. A
// play-over function set on the old one does not carry over.
void UIAniBox::replacePlayer(AniPlayer* player) {
    if (_player) _player->removeFromParent();
    _player = player;
    if (!player) return;
    if (_localize) {
        player->setCheckI18nFunc(
            [](const std::string& text) { return MultiLanguageManager::getInstance()->getString(text); });
    }
    player->setScaleX(_scaleX);
    player->setScaleY(_scaleY);
    addChild(player, 0);
    centreContent();
}

void UIAniBox::setAnimationID(const AnimationID& id) { replacePlayer(AniPlayer::create(id)); }

void UIAniBox::setAnimationID(const std::string& file, int action, int mode, bool loop, int playState) {
    AniPlayer* player = AniPlayer::create(file, action, 0, true, loop ? AniPlayStateLoop : playState, mode);
    replacePlayer(player);
    if (player && player->getPlayer() && loop) player->getPlayer()->setPlayState(playState);
}

// An unused or out-of-range slot changes nothing, and finish is not called. Otherwise finish runs
// directly in the player's callback, without the scheduler step of applyPlayState.
void UIAniBox::setAnimationIDByEditorAniID(int slot, int playState, std::function<void()> finish) {
    if (slot < 0 || slot >= EditorAniCount || !_slots[slot].valid) return;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    setAnimationID(layout.getAniFileNameByUIAniID(_slots[slot].classId), _slots[slot].action, 0, true, playState);
    if (finish && _player) _player->setPlayOverFunction([finish](void*) { finish(); });
}

AnimationID UIAniBox::getAnimationIdByEditorAniId(int slot) const {
    if (slot < 0 || slot >= EditorAniCount || !_slots[slot].valid) return AnimationID();
    return AnimationID(_slots[slot].classId, _slots[slot].action);
}

void UIAniBox::reset() {
    if (_player && _player->getPlayer()) _player->getPlayer()->setActionID(_player->getPlayer()->getActionID(), true);
}

// The origin is on the anchor point, so the middle lies at the negated offset.
void UIAniBox::centreContent() {
    const eng::Vec2 centre = eng::Vec2() - anchorOffset(getAnchorType(), getContentSize());
    if (_player) _player->setPosition(centre);
    if (_colorBox) _colorBox->setPosition(centre);
}

// For a rectangle centred on (300, 200) and sized 200 by 100, AnchorTopLeft puts the node at (200,
// 250); centreContent then shifts the contents by (100, -50), back to (300, 200).
void UIAniBox::setAnchorType(int type) {
    UIBase::setAnchorType(type);
    setContentSize(getLayoutRect().size);
    // From the rectangle's centre, so that setting a type again does not move the box twice.
    placeAtLayoutRect(getLayoutRect());
    if (type != AnchorCenter) {
        setPosition(getPosition() + anchorOffset(type, getContentSize()));
        setBasePosition(getPosition());
    }
    centreContent();
}

// Fit modes 2 and 3 both scale the content size; 2 keeps the animation's own scale and 3 stretches
// it as well. With screen scales 1.5 and 1.2, a 200 by 100 box becomes 300 by 120, and in mode 3 a
// player scale of 0.5 becomes 0.75 by 0.6.
void UIAniBox::onFormReadyLogic() {
    UIBase::onFormReadyLogic();
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    const int fit = layout.getBlockDataByType(getFormName(), getElementName(), FormDataScreenFit);
    if (fit < 2 || fit > 3 || !_player) return;
    const UIManager* manager = UIManager::getInstance();
    const eng::Rect& r = getLayoutRect();
    setContentSize(eng::Size(r.size.width * manager->getScreenScaleX(), r.size.height * manager->getScreenScaleY()));
    float sx = _scaleX;
    float sy = _scaleY;
    if (fit == 3) {
        sx *= manager->getScreenScaleX();
        sy *= manager->getScreenScaleY();
    }
    _player->setScaleX(sx);
    if (fit == 3) _player->setScaleY(sy);
    centreContent();
}

bool UIAniBox::onBoxTouchBegan(eng::Touch* touch) {
    if (!isShownUpward(this) || !getEnableUserTouch()) return false;
    // AniTouchAnywhere skips the opacity and position tests and claims a touch wherever it lands.
    if (_boxTouchMode == AniTouchInside) {
        if (getDisplayedOpacity() == 0) return false;
        if (!getTouchRect().containsPoint(convertToNodeSpace(touch->getLocation()))) return false;
    }
    if (touchEnterCallback()) touchEnterCallback()(this);
    return true;
}

void UIAniBox::onBoxTouchEnded(eng::Touch* touch) {
    // The callback may remove the box; this reference keeps it alive until the method returns.
    eng::RefPtr<UIBase> keep(this);
    const bool inside = getTouchRect().containsPoint(convertToNodeSpace(touch->getLocation()));
    if (_boxTouchMode == AniTouchInside) {
        if (inside && touchEndCallback()) touchEndCallback()(this);
        return;
    }
    if (touchEndCallback()) touchEndCallback()(this);
    if (!inside && _outTapActionId >= 0) VelaActionDataManager::getInstance()->runActionByNode(this, _outTapActionId);
}

// --- UIButton -----------------------------------------------------------

bool UIButton::initWith(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!UIAniBox::initWith(form, element, commonValues(data))) return false;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    _pressActionId = layout.getInt(data, 3, -1);
    _releaseActionId = layout.getInt(data, 4, -1);
    _multiTouch = layout.getInt(data, 5) == 1;
    _clickActionId = layout.getInt(data, 7, -1);
    if (data.values.size() > 9) _pressStyle = layout.getInt(data, 9);
    const bool swallow = layout.getInt(data, 8) == 1;
    eng::EventDispatcher* dispatcher = getEventDispatcher();
    if (_multiTouch) {
        auto* listener = eng::EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<eng::Touch*>& touches, eng::Event*) {
            // One touch at a time owns the button; -1 means none. The enabled flag is tested for
            // new touches only, so a press under way can still finish.
            if (_trackedTouch != -1 || !_multiTouchEnabled) return;
            for (eng::Touch* t : touches) {
                if (touchBegan(t)) {
                    _trackedTouch = t->getId();
                    return;
                }
            }
        };
        auto tracked = [this](const std::vector<eng::Touch*>& touches) -> eng::Touch* {
            for (eng::Touch* t : touches) {
                if (t->getId() == _trackedTouch) return t;
            }
            return nullptr;
        };
        listener->onTouchesMoved = [this, tracked](const std::vector<eng::Touch*>& touches, eng::Event*) {
            if (eng::Touch* t = tracked(touches)) touchMoved(t);
        };
        listener->onTouchesEnded = [this, tracked](const std::vector<eng::Touch*>& touches, eng::Event*) {
            if (eng::Touch* t = tracked(touches)) {
                // Cleared first, because a callback in touchEnded may release the button, and the
                // guard there ends when it returns.
                _trackedTouch = -1;
                touchEnded(t);
            }
        };
        listener->onTouchesCancelled = [this, tracked](const std::vector<eng::Touch*>& touches, eng::Event*) {
            if (tracked(touches)) {
                _trackedTouch = -1;
                touchCancelled();
            }
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    } else {
        auto* listener = eng::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        listener->onTouchBegan = [this](eng::Touch* t, eng::Event*) { return touchBegan(t); };
        listener->onTouchMoved = [this](eng::Touch* t, eng::Event*) { touchMoved(t); };
        listener->onTouchEnded = [this](eng::Touch* t, eng::Event*) { touchEnded(t); };
        listener->onTouchCancelled = [this](eng::Touch*, eng::Event*) { touchCancelled(); };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
        setTouchListener(listener);
    }
    return true;
}

// UIButton schedules update once a callback that needs frames is set; until update runs, _frame
// and the hold timer stand still.
void UIButton::startUpdate() {
    scheduleUpdate();
}

void UIButton::setTouchingCallback(UITouchCallback callback) {
    UIAniBox::setTouchingCallback(std::move(callback));
    startUpdate();
}

void UIButton::setTouchDoubleCallback(UITouchCallback callback) {
    UIAniBox::setTouchDoubleCallback(std::move(callback));
    startUpdate();
}

void UIButton::setTouchAndHoldCallback(UITouchCallback callback, float seconds) {
    UIAniBox::setTouchAndHoldCallback(std::move(callback), seconds);
    startUpdate();
}

// The multi-touch listener is not given to setTouchListener, so this mode is switched by a flag
// checked when a touch begins.
void UIButton::setTouchEnable(bool enable) {
    if (_multiTouch) {
        _multiTouchEnabled = enable;
        return;
    }
    UIAniBox::setTouchEnable(enable);
}

bool UIButton::isTouchEnable() const { return _multiTouch ? _multiTouchEnabled : UIAniBox::isTouchEnable(); }

// First match wins: the action from the layout, the second animation slot, or a plain scale.
// releaseFeedback must test in the same order so that it undoes what this started.
void UIButton::pressFeedback() {
    if (_pressActionId != -1) {
        VelaActionDataManager::getInstance()->runActionByNode(this, _pressActionId);
    } else if (_pressStyle == 1 || _pressStyle == 2) {
        setAnimationIDByEditorAniID(EditorAniSecond, AniPlayStateLoop);
    } else {
        runAction(eng::ScaleTo::create(kPressSeconds, kPressScale));
    }
}

void UIButton::releaseFeedback() {
    if (_releaseActionId != -1) {
        VelaActionDataManager::getInstance()->runActionByNode(this, _releaseActionId);
    } else if (_pressStyle == 1 || _pressStyle == 2) {
        setAnimationIDByEditorAniID(EditorAniMain, AniPlayStateLoop);
    } else {
        runAction(eng::ScaleTo::create(kPressSeconds, 1.0f));
    }
}

bool UIButton::touchBegan(eng::Touch* touch) {
    if (!isShownUpward(this) || !getEnableUserTouch()) return false;
    if (!_multiTouch && touch->getId() != 0) return false;
    // stopAllActions below would cut off an enter or out action, so a press is refused while one
    // runs.
    if (getActionByTag(kEnterActionTag) || getActionByTag(kOutActionTag)) return false;
    if (!getTouchRectInWorldTransform().containsPoint(touch->getLocation())) return false;
    eng::RefPtr<UIBase> keep(this);
    _pressed = true;
    _pressOrigin = convertToWorldSpace(eng::Vec2());
    if (touchEnterCallback()) touchEnterCallback()(this);
    stopAllActions();
    pressFeedback();
    if (touchDoubleCallback()) {
        // The latch keeps a third quick tap from pairing with the second: in four quick presses
        // after a pause, the callback fires on the second and the fourth.
        if (_doubleLatch) {
            _doubleLatch = false;
        } else if (_frame - _lastPressFrame < kDoubleTapFrames) {
            touchDoubleCallback()(this);
            _doubleLatch = true;
        }
        _lastPressFrame = _frame;
    }
    return true;
}

// Leaving the rectangle ends the press for good: moving back in does not restore it, and
// touchEnded then finds _pressed false and does not click.
void UIButton::touchMoved(eng::Touch* touch) {
    if (!_pressed || getTouchRectInWorldTransform().containsPoint(touch->getLocation())) return;
    eng::RefPtr<UIBase> keep(this);
    stopAllActions();
    releaseFeedback();
    _pressed = false;
    if (touchCancelCallback()) touchCancelCallback()(this);
}

// A click needs three things in turn: the button has not travelled since the press, the finger is
// still on it, and the press was not ended before. Feedback is released before these tests, so it
// happens even when the click is dropped.
void UIButton::touchEnded(eng::Touch* touch) {
    eng::RefPtr<UIBase> keep(this);
    const bool wasPressed = _pressed;
    _pressed = false;
    if (wasPressed) releaseFeedback();
    if (!UIManager::getInstance()->isIgnoreScrollCheck()) {
        const eng::Vec2 origin = convertToWorldSpace(eng::Vec2());
        // The axes are tested separately against kScrollSlop; this catches a button carried along
        // by a scrolling parent.
        if (std::fabs(origin.x - _pressOrigin.x) >= kScrollSlop || std::fabs(origin.y - _pressOrigin.y) >= kScrollSlop) {
            if (touchCancelCallback()) touchCancelCallback()(this);
            return;
        }
    }
    if (!getTouchRectInWorldTransform().containsPoint(touch->getLocation())) {
        if (touchCancelCallback()) touchCancelCallback()(this);
        return;
    }
    if (!wasPressed) return;
    if (touchEndCallback()) touchEndCallback()(this);
    if (_clickActionId != -1) VelaActionDataManager::getInstance()->runActionByNode(this, _clickActionId);
}

// The callback is made even when no press is active, while the release feedback is not repeated.
void UIButton::touchCancelled() {
    eng::RefPtr<UIBase> keep(this);
    if (_pressed) releaseFeedback();
    _pressed = false;
    if (touchCancelCallback()) touchCancelCallback()(this);
}

void UIButton::update(float dt) {
    // Counted while unpressed as well, since double taps are measured from press to press.
    ++_frame;
    if (!_pressed) {
        _holdTimer = 0.0f;
        _holdFired = false;
        return;
    }
    if (touchingCallback()) touchingCallback()(this);
    _holdTimer += dt;
    // Fires once per press: with a hold time of 0.5 and steps of 0.016, on the 32nd frame at
    // 0.512. The flag is reset by the first update without a press.
    if (!_holdFired && touchAndHoldCallback() && _holdTimer >= getTouchAndHoldTime()) {
        _holdFired = true;
        touchAndHoldCallback()(this);
    }
}

} // namespace qk
