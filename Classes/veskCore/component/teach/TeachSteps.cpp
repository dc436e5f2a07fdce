/*
 * Builds what a tutorial step shows and registers five step types: 0 a tap in a rectangle, 1 a
 * drag from one rectangle to another, and 2 to 4 that work on the dark cover alone. Each type
 * reads its settings by position through StepValues, puts up its holes, text box and hand on
 * entry, then judges touches and frames. The parts carry tags, by which a finished step finds them
 * and plays them out before posting the next step. The cover is not among them and stays for later
 * steps. The layer's lock flag carries a touch's verdict from its start to its end.
 */
#include "veskCore/component/teach/TeachSteps.h"

#include <algorithm>

#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/ClippingNode.h"
#include "eng/Director.h"
#include "eng/Event.h"
#include "eng/Layer.h"
#include "eng/RenderView.h"
#include "eng/Sprite.h"
#include "eng/Touch.h"
#include "eng/ui/Scale9Sprite.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/teach/TeachDataManager.h"
#include "veskCore/component/teach/TeachManager.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"
#include "veskCore/component/ui/richtext/UIRichTextSimple.h"

namespace qk {
namespace teach {

namespace {

const TeachDataManager& data() { return *TeachDataManager::getInstance(); }

// Rejects a missing image and one with an empty side. addHole divides by these sizes, so its shape
// has to pass this first.
bool loads(const eng::Node* node) {
    return node && node->getContentSize().width > 0 && node->getContentSize().height > 0;
}

// Puts an empty node at a scene point, converted into the parent's own space. Actions run on this
// holder, so they do not disturb the scale or offset of what is inside, and the cascade flags let
// a fade on it reach the children. The tag is how leaveAll finds it later.
eng::Node* holderAt(eng::Node* parent, const eng::Vec2& scenePoint, int tag) {
    eng::Node* holder = eng::Node::create();
    holder->setCascadeColorEnabled(true);
    holder->setCascadeOpacityEnabled(true);
    holder->setPosition(parent->convertToNodeSpace(scenePoint));
    parent->addChild(holder, 0, tag);
    return holder;
}

AniPlayer* makeAnimation(const std::pair<int, int>& animation) {
    // The pair for a missing value is (-1, -1), so a step without an animation setting ends here.
    if (animation.first < 0 || animation.second < 0) return nullptr;
    const std::string& file = UIManager::getInstance()->getLayoutData().getAniFileNameByUIAniID(animation.first);
    if (file.empty() || file == "unknownFile") return nullptr;
    AniPlayer* player = AniPlayer::create(file, animation.second, 0, true, 0, 0);
    if (!player) return nullptr;
    player->setCascadeColorEnabled(true);
    player->setCascadeOpacityEnabled(true);
    return player;
}

void leave(eng::Node* node, int exitAction) {
    // Clearing the tag at once takes the node out of tag lookups while its exit action is still
    // playing. Parts of the next step can use the same tag without being mistaken for it.
    node->setTag(-1);
    eng::WeakRef<eng::Node> weak(node);
    auto remove = [weak] {
        if (eng::Node* gone = weak.get()) gone->removeFromParent();
    };
    bool ran = false;
    // The hook gets the action about to run and may replace it. A timed action is followed by
    // RemoveSelf, so the node goes when the action ends; any other kind is run as it is and cannot
    // tell when it is done. The flag is captured by reference, so the hook must run before this
    // call returns.
    VelaActionDataManager::getInstance()->runActionByNodeBy(node, exitAction, [&ran](eng::Action* a) -> eng::Action* {
        auto* timed = dynamic_cast<eng::FiniteTimeAction*>(a);
        if (!timed) return a;
        ran = true;
        return eng::Sequence::create(timed, eng::RemoveSelf::create());
    });
    // With no timed exit action the node is still removed, but in a later job, so that a callback
    // now running is not left with a destroyed node. The weak handle covers a node that is gone by
    // then.
    if (!ran) Tools::pushFunctionToVelaThread(remove);
}

void leaveAll(eng::Node* parent, int tag, int exitAction) {
    while (eng::Node* node = parent->getChildByTag(tag)) leave(node, exitAction);
}

} // namespace

int StepValues::integer(int v) const { return data().getTeachIntDataBy(t, s, v); }
// Only 1 switches a setting on. A missing value reads as -1 and so counts as off, as does 0.
bool StepValues::on(int v) const { return data().getTeachListDataBy(t, s, v) == 1; }
// A missing action reads as -1, while integer gives 0 for a missing number.
int StepValues::action(int v) const { return data().getTeachActionDataBy(t, s, v); }
const std::string& StepValues::text(int v) const { return data().getTeachStringDataBy(t, s, v); }
float StepValues::decimal(int v) const { return data().getTeachFloatDataBy(t, s, v); }
const eng::Rect& StepValues::rect(int v) const { return data().getTeachRectDataBy(t, s, v); }
const eng::Vec2& StepValues::vec(int v) const { return data().getTeachVec2DataBy(t, s, v); }
const std::pair<int, int>& StepValues::ani(int v) const { return data().getTeachAniDataBy(t, s, v); }

eng::Rect sceneRectOf(const eng::Rect& topLeft) {
    // The data measures y downwards from the top, so the lower edge is maxY, and that corner is
    // the one converted to become the origin. A rectangle at y 100 with height 50 passes 150, not
    // 100.
    const eng::Vec2 bottomLeft = Tools::ConvertPointFromGL(eng::Vec2(topLeft.origin.x, topLeft.maxY()));
    return eng::Rect(bottomLeft.x, bottomLeft.y, topLeft.size.width, topLeft.size.height);
}

eng::Rect squareAt(const eng::Vec2& centre, const eng::Size& size) {
    // A centre of (100, 100) with size 40 by 20 gives the origin (80, 90).
    return eng::Rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
}

void lock(UITeachLayerBase* layer, bool locked, bool swallow) {
    // The two settings are separate: locked tells the step's own code to ignore the touch, swallow
    // decides whether nodes beneath the layer also receive it.
    layer->setTouchCallBackLocked(locked);
    layer->setSwallowTouches(swallow);
}

void setAlphaThreshold(UITeachLayerBase* layer, float threshold) {
    if (eng::ClippingNode* clip = layer->getClippingNode()) clip->setAlphaThreshold(threshold);
}

eng::LayerColor* findCover(UITeachLayerBase* layer) {
    eng::ClippingNode* clip = layer->getClippingNode();
    return clip ? dynamic_cast<eng::LayerColor*>(clip->getChildByTag(UITeachLayerBase::kCoverTag)) : nullptr;
}

eng::LayerColor* showCover(UITeachLayerBase* layer, int opacity) {
    // An existing cover is reused, so calling this in successive steps changes the opacity and
    // does not stack covers.
    eng::LayerColor* cover = findCover(layer);
    if (!cover && layer->getClippingNode()) {
        cover = eng::LayerColor::create(eng::Color4B(0, 0, 0, 255));
        if (cover) layer->getClippingNode()->addChild(cover, 0, UITeachLayerBase::kCoverTag);
    }
    // Only the low 8 bits are kept: 255 is fully dark, and 256 would wrap to 0.
    if (cover) cover->setOpacity(static_cast<uint8_t>(opacity & 0xff));
    return cover;
}

// Runs the action with a follow-up and returns whether a timed one was found. On false the
// follow-up will never be called, so the caller has to do its work itself, even though an untimed
// action may still be running.
bool runActionThen(eng::Node* node, int action, std::function<void()> then) {
    bool ran = false;
    VelaActionDataManager::getInstance()->runActionByNodeBy(node, action, [&](eng::Action* a) -> eng::Action* {
        auto* timed = dynamic_cast<eng::FiniteTimeAction*>(a);
        if (!timed) return a;
        ran = true;
        return then ? eng::Sequence::create(timed, eng::CallFunc::create(then)) : a;
    });
    return ran;
}

void addHole(UITeachLayerBase* layer, const std::string& image, const eng::Rect& target, int tag, int startAction,
             bool touchOffDuringStart) {
    eng::Node* stencil = layer->getStencilNode();
    eng::Sprite* shape = image.empty() ? nullptr : eng::Sprite::create(image);
    if (!stencil || !loads(shape)) return;
    // Stretches the image to the target, each axis on its own: an image 50 wide for a target 200
    // wide is scaled by 4. The scale is set on the shape and the start action runs on the holder,
    // so the action cannot undo the fit.
    shape->setScale(target.size.width / shape->getContentSize().width,
                    target.size.height / shape->getContentSize().height);
    eng::Node* holder = holderAt(stencil, eng::Vec2(target.midX(), target.midY()), tag);
    holder->addChild(shape);
    if (!touchOffDuringStart) {
        VelaActionDataManager::getInstance()->runActionByNode(holder, startAction);
        return;
    }
    eng::WeakRef<UITeachLayerBase> weak(layer);
    // Touches are switched off before the action starts and come back when it ends. The weak
    // handle is needed because the layer may be gone by then.
    layer->setTouchEnable(false);
    const bool ran = runActionThen(holder, startAction, [weak] {
        if (UITeachLayerBase* l = weak.get()) l->setTouchEnable(true);
    });
    // Nothing will call back in this case, so touches must be restored here or the layer would
    // stay deaf.
    if (!ran) layer->setTouchEnable(true);
}

void addTextBox(UITeachLayerBase* layer, const TextBox& box) {
    // Without text the whole box is left out, including its background, animation and skip image.
    if (box.text.empty()) return;
    eng::Node* holder = holderAt(layer, box.centre, UITeachLayerBase::kTextBoxTag);
    UIRichTextSimple* rich = UIRichTextSimple::create(box.text, box.area, false, box.lineSpacing);
    if (rich) {
        rich->setPosition(box.textAt);
        holder->addChild(rich);
    }
    if (!box.background.empty()) {
        // Both inset coordinates must be non-zero to count: (0, 12) is treated as not given and
        // passes Rect::ZERO.
        const bool insets = box.capOrigin.x != 0 && box.capOrigin.y != 0;
        eng::ui::Scale9Sprite* back = eng::ui::Scale9Sprite::create(
            box.background, insets ? eng::Rect(box.capOrigin.x, box.capOrigin.y, box.capSize.x, box.capSize.y)
                                   : eng::Rect::ZERO);
        if (loads(back)) {
            // The background is sized from the laid-out text, so the text has to be created first.
            // Text of 200 by 40 with a margin of (10, 5) gives 220 by 50, as the margin applies on
            // both sides.
            const eng::Size text = rich ? rich->getRealSize() : eng::Size();
            back->setContentSize(
                eng::Size(text.width + 2 * box.margin.x, text.height + 2 * box.margin.y));
            back->setCascadeColorEnabled(true);
            back->setCascadeOpacityEnabled(true);
            // The negative order draws the background behind the text, although it is added later.
            holder->addChild(back, -1);
        }
    }
    if (AniPlayer* player = makeAnimation(box.animation)) {
        // The animation gets a node of its own, so its action runs apart from the start action of
        // the whole box.
        eng::Node* inner = eng::Node::create();
        inner->setCascadeColorEnabled(true);
        inner->setCascadeOpacityEnabled(true);
        inner->addChild(player);
        holder->addChild(inner);
        VelaActionDataManager::getInstance()->runActionByNode(inner, box.animationAction);
    }
    if (!box.skipImage.empty()) {
        eng::Sprite* skip = eng::Sprite::create(box.skipImage);
        if (loads(skip)) {
            skip->setPosition(box.skipAt);
            // onSkip looks the sprite up by this name, so the two must stay the same.
            skip->setName("skip");
            holder->addChild(skip);
        }
    }
    VelaActionDataManager::getInstance()->runActionByNode(holder, box.startAction);
}

eng::Node* addHand(UITeachLayerBase* layer, const std::pair<int, int>& animation, const eng::Vec2& at,
                   int startAction) {
    AniPlayer* player = makeAnimation(animation);
    // No hand is added when the animation cannot be made; travel accepts the null result.
    if (!player) return nullptr;
    eng::Node* holder = holderAt(layer, at, UITeachLayerBase::kHandTag);
    holder->addChild(player);
    VelaActionDataManager::getInstance()->runActionByNode(holder, startAction);
    return holder;
}

void travel(eng::Node* hand, const eng::Vec2& from, const eng::Vec2& to, float seconds) {
    if (!hand || !hand->getParent()) return;
    // MoveTo works in the space of the node's parent, so both scene points are converted there.
    const eng::Vec2 a = hand->getParent()->convertToNodeSpace(from);
    const eng::Vec2 b = hand->getParent()->convertToNodeSpace(to);
    // Each round glides to the target in the given time and then jumps back within 0.01 seconds.
    // The first round starts from wherever the hand already is, so it should be placed at the
    // start point beforehand.
    hand->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::MoveTo::create(seconds, b), eng::MoveTo::create(0.01f, a))));
}

void dismiss(UITeachLayerBase* layer, const Exits& exits) {
    if (eng::Node* stencil = layer->getStencilNode()) {
        leaveAll(stencil, UITeachLayerBase::kHoleTag, exits.hole);
        leaveAll(stencil, UITeachLayerBase::kSecondHoleTag, exits.secondHole);
    }
    leaveAll(layer, UITeachLayerBase::kTextBoxTag, exits.textBox);
    leaveAll(layer, UITeachLayerBase::kHandTag, exits.hand);
    // A hole may be leaving before the start action that would have switched touches back on has
    // finished, so they are switched on here in any case.
    layer->setTouchEnable(true);
}

void complete(UITeachLayerBase* layer, const StepValues& step, const Exits& exits) {
    // Exit actions only begin here and may still be playing when the next step enters. The step's
    // own indexes go with the post, so completing the same step twice advances once.
    dismiss(layer, exits);
    TeachManager::getInstance()->postNextTeachData(layer, step.t, step.s);
}

void injectTap(const eng::Vec2& scenePoint) {
    eng::RenderView* view = eng::Director::instance()->getRenderView();
    if (!view) return;
    // The press goes in now and the release in a later job with the same touch id, so the two
    // arrive as a pair in the right order. The point is copied into the job, and the view is held
    // weakly in case it is gone.
    view->injectTouch(eng::TouchPhase::Began, 0, scenePoint);
    eng::WeakRef<eng::RenderView> weak(view);
    Tools::pushFunctionToVelaThread([weak, scenePoint] {
        if (eng::RenderView* v = weak.get()) v->injectTouch(eng::TouchPhase::Ended, 0, scenePoint);
    });
}

void registerStepType(int type, const StepCallbacks& calls) {
    TeachSourceTypeCallBackData data;
    // An unset callback must not overwrite the default, because the manager calls all of them
    // without checking and an empty std::function throws when called.
    if (calls.enter) data.onEnter_ = calls.enter;
    if (calls.began) data.onTouchBeganCallBack_ = calls.began;
    if (calls.moved) data.onTouchMovedCallBack_ = calls.moved;
    if (calls.ended) data.onTouchEndedCallBack_ = calls.ended;
    if (calls.update) data.onUpdateCallBack_ = calls.update;
    TeachManager::getInstance()->registerTeachSourceTypeCallBack(type, std::move(data));
}

bool onSkip(UITeachLayerBase* layer, eng::Touch* touch) {
    eng::Node* box = layer->getChildByTag(UITeachLayerBase::kTextBoxTag);
    eng::Node* skip = box ? box->getChildByName("skip") : nullptr;
    if (!skip) return false;
    // Width and height come from the bounding box, which includes the sprite's scale, while the
    // corner is its local origin taken to world space. The box's own position is relative to the
    // parent and cannot be compared with a touch.
    const eng::Rect bounds = skip->getBoundingBox();
    const eng::Vec2 origin = skip->convertToWorldSpace(eng::Vec2());
    if (!eng::Rect(origin.x, origin.y, bounds.size.width, bounds.size.height).containsPoint(touch->getLocation()))
        return false;
    // Skipping ends the whole tutorial, not just this step.
    TeachManager::getInstance()->setTeachEnd();
    return true;
}

} // namespace teach

namespace {

using teach::Exits;
using teach::StepValues;

constexpr int kBlockedFrames = 60;

eng::Rect rectOf(const StepValues& v, int value) { return teach::sceneRectOf(v.rect(value)); }
eng::Vec2 centreOf(const eng::Rect& r) { return eng::Vec2(r.midX(), r.midY()); }

// Core types 0 and 1 share the text box of design-point rectangles.
void addCoreTextBox(UITeachLayerBase* layer, const StepValues& v, int first) {
    // Reads nine settings in a row from the given position: the switch, text, area, background,
    // two inset values, margin, line spacing and start action. Type 0 starts at 13 and so uses 13
    // to 21; type 1 starts at 21 and uses 21 to 29. The action for leaving is the next one, 22 or
    // 30, and is read with the other exits.
    if (!v.on(first)) return;
    teach::TextBox box;
    box.text = v.text(first + 1);
    box.area = v.rect(first + 2);
    box.centre = centreOf(teach::sceneRectOf(box.area));
    box.background = v.text(first + 3);
    box.capOrigin = v.vec(first + 4);
    box.capSize = v.vec(first + 5);
    box.margin = v.vec(first + 6);
    box.lineSpacing = v.decimal(first + 7);
    box.startAction = v.action(first + 8);
    teach::addTextBox(layer, box);
}

// ---- 0: tap inside a rectangle ----

Exits tapExits(const StepValues& v) { return {v.action(6), -1, v.action(22), v.action(10)}; }

void tapEnter(UITeachLayerBase* layer, int t, int s) {
    const StepValues v{t, s};
    // Locked until a touch begins inside the rectangle, so nothing passes through before then.
    teach::lock(layer, true, true);
    teach::setAlphaThreshold(layer, v.decimal(4));
    const eng::Rect r = rectOf(v, 0);
    if (v.on(1)) {
        teach::showCover(layer, v.integer(2));
        teach::addHole(layer, v.text(3), r, UITeachLayerBase::kHoleTag, v.action(5), false);
    }
    addCoreTextBox(layer, v, 13);
    // The hand is shown whether or not the cover is on, at the centre of the target plus an
    // offset.
    teach::addHand(layer, v.ani(7), centreOf(r) + v.vec(8), v.action(9));
}

bool tapBegan(UITeachLayerBase* layer, eng::Touch* touch, eng::Event* event, int t, int s) {
    // Touches are refused up to and including step frame 60, so the first that can count comes at
    // frame 61. Stopping propagation keeps a refused touch from other listeners too.
    if (layer->getStepFrames() <= kBlockedFrames) {
        event->stopPropagation();
        return false;
    }
    const StepValues v{t, s};
    // A touch inside unlocks the step, and with value 23 on it also reaches what lies beneath. A
    // touch outside is still claimed, so it is swallowed and its end comes to tapEnded.
    if (rectOf(v, 0).containsPoint(touch->getLocation())) teach::lock(layer, false, !v.on(23));
    else teach::lock(layer, true, true);
    return true;
}

void tapEnded(UITeachLayerBase* layer, eng::Touch* touch, eng::Event*, int t, int s) {
    const StepValues v{t, s};
    // A tap needs both ends inside: the lock remembers a touch that began outside, and the
    // position test catches one that slid out.
    if (!rectOf(v, 0).containsPoint(touch->getLocation()) || layer->isTouchCallBackLocked()) {
        teach::lock(layer, true, true);
        return;
    }
    teach::lock(layer, false, !v.on(23));
    // With value 11 at 90, a tap at frame 70 is let through but does not finish the step; the user
    // has to tap again.
    if (layer->getStepFrames() >= v.integer(11)) teach::complete(layer, v, tapExits(v));
}

void tapUpdate(UITeachLayerBase* layer, int t, int s, float) {
    const StepValues v{t, s};
    const int after = v.integer(12);
    // Value 12 ends the step by itself after that many frames; 0 or a missing value turns this
    // off. The count rises by one per update, so the equality holds once per step.
    if (after <= 0 || after != layer->getStepFrames()) return;
    // When touches are meant to reach what lies beneath, a tap is injected at the centre so that
    // it takes the normal touch path. Otherwise the step is completed directly.
    if (v.on(23)) teach::injectTap(centreOf(rectOf(v, 0)));
    else teach::complete(layer, v, tapExits(v));
}

// ---- 1: drag from A to B ----

Exits dragExits(const StepValues& v) { return {v.action(9), v.action(12), v.action(30), v.action(18)}; }

void dragEnter(UITeachLayerBase* layer, int t, int s) {
    const StepValues v{t, s};
    teach::lock(layer, true, true);
    teach::setAlphaThreshold(layer, v.decimal(6));
    // Value 2 is where the drag starts and value 3 where it should arrive; each gets its own hole
    // and tag, so they can leave with different actions.
    const eng::Rect a = rectOf(v, 2);
    const eng::Rect b = rectOf(v, 3);
    if (v.on(4)) {
        teach::showCover(layer, v.integer(5));
        teach::addHole(layer, v.text(7), a, UITeachLayerBase::kHoleTag, v.action(8), false);
        teach::addHole(layer, v.text(10), b, UITeachLayerBase::kSecondHoleTag, v.action(11), false);
    }
    addCoreTextBox(layer, v, 21);
    const eng::Vec2 offset = v.vec(16);
    eng::Node* hand = teach::addHand(layer, v.ani(13), centreOf(a) + offset, v.action(17));
    // The same offset is used at both ends, so the hand moves parallel to the line between the two
    // centres, starting where it was placed.
    if (v.on(14)) teach::travel(hand, centreOf(a) + offset, centreOf(b) + offset, v.decimal(15));
}

bool dragBegan(UITeachLayerBase* layer, eng::Touch* touch, eng::Event*, int t, int s) {
    const StepValues v{t, s};
    // The drag is open only from the frame in value 19 on and when it starts in the first
    // rectangle. An open drag is not swallowed, so the node beneath can follow it.
    const bool open = layer->getStepFrames() >= v.integer(19) && rectOf(v, 2).containsPoint(touch->getLocation());
    teach::lock(layer, !open, !open);
    return true;
}

void dragMoved(UITeachLayerBase* layer, eng::Touch* touch, eng::Event*, int t, int s) {
    const StepValues v{t, s};
    if (layer->getStepFrames() < v.integer(19)) {
        layer->setSwallowTouches(true);
        return;
    }
    const eng::Vec2 at = touch->getLocation();
    const bool inB = rectOf(v, 3).containsPoint(at);
    // With value 1 on, straying outside both rectangles locks the drag. Moving back does not
    // unlock it, since that happens only when a new touch begins.
    if (v.on(1) && !rectOf(v, 2).containsPoint(at) && !inB) teach::lock(layer, true, true);
    // With value 0 off, the step ends as soon as the open drag enters the target, without waiting
    // for the finger to lift.
    if (!v.on(0) && inB && !layer->isTouchCallBackLocked()) {
        teach::complete(layer, v, dragExits(v));
        // The touch is still down, so the lock keeps its later moves and its end from completing
        // the step again.
        layer->setTouchCallBackLocked(true);
    }
    // Runs even after the lock above has asked for swallowing, so the moves go on to the node
    // beneath.
    layer->setSwallowTouches(false);
}

void dragEnded(UITeachLayerBase* layer, eng::Touch*, eng::Event*, int t, int s) {
    const StepValues v{t, s};
    if (layer->getStepFrames() < v.integer(19)) {
        layer->setSwallowTouches(true);
        return;
    }
    layer->setSwallowTouches(false);
    // A drag that failed leaves the step as it was, to be tried again.
    if (!layer->isTouchCallBackLocked()) teach::complete(layer, v, dragExits(v));
}

// ---- 2 to 4: the cover alone ----

bool claimAll(UITeachLayerBase*, eng::Touch*, eng::Event*, int, int) { return true; }

void advance(UITeachLayerBase* layer, const StepValues& v) {
    TeachManager::getInstance()->postNextTeachData(layer, v.t, v.s);
}

// Runs the action on the cover, then advances; advances at once without either.
void coverThenAdvance(UITeachLayerBase* layer, const StepValues& v, eng::LayerColor* cover, int action) {
    // The action may outlast the layer, so the callback holds it weakly; the step indexes are
    // copied into the callback. The step therefore advances when the action ends, not when it
    // starts.
    eng::WeakRef<UITeachLayerBase> weak(layer);
    const bool ran = cover && teach::runActionThen(cover, action, [weak, v] {
        if (UITeachLayerBase* l = weak.get()) advance(l, v);
    });
    if (!ran) advance(layer, v);
}

void waitEnter(UITeachLayerBase* layer, int t, int s) {
    const StepValues v{t, s};
    teach::lock(layer, true, true);
    // The result is ignored on purpose of the timing: the wait is counted in frames from the start
    // of the step, whether or not this action has finished.
    if (eng::LayerColor* cover = teach::findCover(layer)) teach::runActionThen(cover, v.action(1), nullptr);
}

void waitUpdate(UITeachLayerBase* layer, int t, int s, float) {
    const StepValues v{t, s};
    // Negative and missing waits count as 0 and match on the first update. The equality lets this
    // fire once, so the closing action is not restarted in each frame.
    if (layer->getStepFrames() != std::max(0, v.integer(0))) return;
    coverThenAdvance(layer, v, teach::findCover(layer), v.action(2));
}

void coverActionEnter(UITeachLayerBase* layer, int t, int s) {
    const StepValues v{t, s};
    teach::lock(layer, true, true);
    // Works on a cover left by an earlier step. If there is none, the step advances at once and
    // shows nothing.
    coverThenAdvance(layer, v, teach::findCover(layer), v.action(0));
}

void coverInEnter(UITeachLayerBase* layer, int t, int s) {
    const StepValues v{t, s};
    teach::lock(layer, true, true);
    eng::LayerColor* cover = teach::findCover(layer);
    // A new cover starts fully opaque, and the action decides how it appears; one that is already
    // there keeps its opacity.
    if (!cover) cover = teach::showCover(layer, 255);
    coverThenAdvance(layer, v, cover, v.action(0));
}

} // namespace

void registerUIDefaultTeachType() {
    // The entries are in the order enter, began, moved, ended, update, and nullptr keeps the
    // default. The numbers are the source types that steps name in the loaded data. A step whose
    // type has no registration is passed over, so this has to run before a tutorial that uses
    // these types starts.
    teach::registerStepType(0, {tapEnter, tapBegan, nullptr, tapEnded, tapUpdate});
    teach::registerStepType(1, {dragEnter, dragBegan, dragMoved, dragEnded, nullptr});
    teach::registerStepType(2, {waitEnter, claimAll, nullptr, nullptr, waitUpdate});
    teach::registerStepType(3, {coverActionEnter, claimAll, nullptr, nullptr, nullptr});
    teach::registerStepType(4, {coverInEnter, claimAll, nullptr, nullptr, nullptr});
}

} // namespace qk
