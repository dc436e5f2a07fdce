/*
 * Turns entries of action data into engine actions. Each builder makes one action type from
 * parameters read by position and, for composites and eases, from child actions that are already
 * built. The table near the end ties type numbers to builders, and init registers them with the
 * data manager. Builders that touch forms, sounds or music read their parameters at once but look
 * up their subject only when the step runs. A builder that lacks the children or points it needs
 * returns null.
 */
#include "veskCore/component/ui/action/VelaActionCreater.h"

#include <string>
#include <vector>

#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Director.h"
#include "eng/Scheduler.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

namespace qk {

namespace {

using Children = std::vector<eng::FiniteTimeAction*>;
using eng::FiniteTimeAction;

// The helpers below read one parameter by its index in the entry; a vector takes a single index,
// like a number.
VelaActionDataManager* data() { return VelaActionDataManager::getInstance(); }
float floatAt(const ActionData& d, std::size_t i) { return data()->getFloat(d, i); }
int intAt(const ActionData& d, std::size_t i) { return data()->getInt(d, i); }
eng::Vec2 vec2At(const ActionData& d, std::size_t i) { return data()->getVec2(d, i); }
std::string textAt(const ActionData& d, std::size_t i) { return data()->getString(d, i); }
// Keeps the low eight bits instead of clamping: 300 becomes 44 and -1 becomes 255.
uint8_t byteAt(const ActionData& d, std::size_t i) { return static_cast<uint8_t>(intAt(d, i) & 0xff); }

// Eases and endless repeats accept only interval actions, so an instant action is wrapped in a
// sequence of one.
eng::ActionInterval* asInterval(FiniteTimeAction* action) {
    if (!action) return nullptr;
    if (auto* interval = dynamic_cast<eng::ActionInterval*>(action)) return interval;
    return eng::Sequence::create(Children{action});
}

// Only the first child is eased and further ones are ignored. The elastic period is passed for
// every kind.
FiniteTimeAction* ease(eng::EaseKind kind, const Children& children) {
    eng::ActionInterval* inner = children.empty() ? nullptr : asInterval(children.front());
    return inner ? eng::createEase(kind, inner, eng::kDefaultElasticPeriod) : nullptr;
}

// Hands the step the node that runs the action; use call below when the target does not matter.
FiniteTimeAction* callOnTarget(std::function<void(eng::Node*)> function) { return eng::CallFuncN::create(function); }
FiniteTimeAction* call(std::function<void()> function) { return eng::CallFunc::create(function); }

// Forms leave through the main-thread queue: this runs inside an action step.
void removeLater(eng::Node* node) {
    if (!node) return;
    // Forgotten at once, so lookups made before the queued removal no longer return a form that is
    // on its way out. If it was the last pop-up, this also starts the backdrop's fade.
    if (auto* form = dynamic_cast<UIBase*>(node)) UIManager::getInstance()->forgetForm(form);
    // The node may be released before the queued job runs.
    eng::WeakRef<eng::Node> weak(node);
    eng::Director::instance()->getScheduler()->performInMainThread([weak]() {
        if (eng::Node* n = weak.get()) n->removeFromParent();
    });
}

// Builds the four spline types. The entry holds a fixed number of point places, and the unused
// ones are marked with -1.
FiniteTimeAction* spline(const ActionData& d, std::size_t first, std::size_t count, float tension, int kind) {
    eng::PointArray points;
    for (std::size_t i = first; i < first + count; ++i) {
        const eng::Vec2 p = vec2At(d, i);
        // One coordinate of exactly -1 is enough to drop a point, so (-1, 50) is skipped as well.
        if (p.x == -1 || p.y == -1) continue;
        points.push_back(p);
    }
    if (points.empty()) return nullptr;
    const float duration = floatAt(d, 0);
    // The kinds are the type numbers of the table below, so both must change together; 27 takes
    // the default branch.
    switch (kind) {
    case 24: return eng::CardinalSplineTo::create(duration, points, tension);
    case 25: return eng::CardinalSplineBy::create(duration, points, tension);
    case 26: return eng::CatmullRomTo::create(duration, points);
    default: return eng::CatmullRomBy::create(duration, points);
    }
}

// Runs an action entry on a named child. A missing form or child makes the step do nothing.
void runOnChild(UIBase* form, const std::string& element, int id) {
    if (!form) return;
    if (UIBase* child = form->getChildByName<UIBase>(element)) data()->runActionByNode(child, id);
}

using Creater = FiniteTimeAction* (*)(const ActionData&, const Children&);

// Null for no children, so the engine is never asked for an empty sequence.
FiniteTimeAction* sequence(const ActionData&, const Children& c) { return c.empty() ? nullptr : eng::Sequence::create(c); }
FiniteTimeAction* spawn(const ActionData&, const Children& c) { return c.empty() ? nullptr : eng::Spawn::create(c); }
FiniteTimeAction* repeatForever(const ActionData&, const Children& c) {
    // Repeats the first child only.
    eng::ActionInterval* inner = c.empty() ? nullptr : asInterval(c.front());
    return inner ? eng::RepeatForever::create(inner) : nullptr;
}
// A count of 0 or less runs once.
FiniteTimeAction* repeat(const ActionData& d, const Children& c) {
    if (c.empty()) return nullptr;
    const int times = intAt(d, 0);
    // The test comes before the cast because a negative count would turn into a huge unsigned
    // number: -1 would give over four billion repeats.
    return eng::Repeat::create(c.front(), times > 0 ? static_cast<unsigned>(times) : 1u);
}
// In the timed builders parameter 0 is the duration and the action's own values follow from 1.
FiniteTimeAction* moveTo(const ActionData& d, const Children&) { return eng::MoveTo::create(floatAt(d, 0), vec2At(d, 1)); }
FiniteTimeAction* moveBy(const ActionData& d, const Children&) { return eng::MoveBy::create(floatAt(d, 0), vec2At(d, 1)); }
FiniteTimeAction* scaleTo(const ActionData& d, const Children&) {
    return eng::ScaleTo::create(floatAt(d, 0), floatAt(d, 1), floatAt(d, 2));
}
FiniteTimeAction* scaleBy(const ActionData& d, const Children&) {
    return eng::ScaleBy::create(floatAt(d, 0), floatAt(d, 1), floatAt(d, 2));
}
FiniteTimeAction* rotateTo(const ActionData& d, const Children&) {
    return eng::RotateTo::create(floatAt(d, 0), data()->getVec3(d, 1));
}
FiniteTimeAction* rotateBy(const ActionData& d, const Children&) {
    return eng::RotateBy::create(floatAt(d, 0), data()->getVec3(d, 1));
}
FiniteTimeAction* skewTo(const ActionData& d, const Children&) {
    return eng::SkewTo::create(floatAt(d, 0), floatAt(d, 1), floatAt(d, 2));
}
FiniteTimeAction* skewBy(const ActionData& d, const Children&) {
    return eng::SkewBy::create(floatAt(d, 0), floatAt(d, 1), floatAt(d, 2));
}
FiniteTimeAction* jumpTo(const ActionData& d, const Children&) {
    // The position fills index 1 as a whole, so the next values sit at 2 and 3.
    return eng::JumpTo::create(floatAt(d, 0), vec2At(d, 1), floatAt(d, 2), intAt(d, 3));
}
FiniteTimeAction* jumpBy(const ActionData& d, const Children&) {
    return eng::JumpBy::create(floatAt(d, 0), vec2At(d, 1), floatAt(d, 2), intAt(d, 3));
}
// Shared by the To and By forms: two control points and then the end point, at indices 1 to 3.
eng::BezierConfig bezier(const ActionData& d) {
    eng::BezierConfig config;
    config.control1 = vec2At(d, 1);
    config.control2 = vec2At(d, 2);
    config.end = vec2At(d, 3);
    return config;
}
FiniteTimeAction* bezierTo(const ActionData& d, const Children&) { return eng::BezierTo::create(floatAt(d, 0), bezier(d)); }
FiniteTimeAction* bezierBy(const ActionData& d, const Children&) { return eng::BezierBy::create(floatAt(d, 0), bezier(d)); }
FiniteTimeAction* fadeIn(const ActionData& d, const Children&) { return eng::FadeIn::create(floatAt(d, 0)); }
FiniteTimeAction* fadeOut(const ActionData& d, const Children&) { return eng::FadeOut::create(floatAt(d, 0)); }
FiniteTimeAction* fadeTo(const ActionData& d, const Children&) { return eng::FadeTo::create(floatAt(d, 0), byteAt(d, 1)); }
FiniteTimeAction* tintTo(const ActionData& d, const Children&) {
    return eng::TintTo::create(floatAt(d, 0), byteAt(d, 1), byteAt(d, 2), byteAt(d, 3));
}
FiniteTimeAction* tintBy(const ActionData& d, const Children&) {
    // Tint offsets may be negative, so they are narrowed to signed 16 bits. The byte helper would
    // turn -40 into 216.
    return eng::TintBy::create(floatAt(d, 0), static_cast<int16_t>(intAt(d, 1)), static_cast<int16_t>(intAt(d, 2)),
                               static_cast<int16_t>(intAt(d, 3)));
}
// No blinks is a delay of the blink's duration.
FiniteTimeAction* blink(const ActionData& d, const Children&) {
    const int times = intAt(d, 1);
    if (times <= 0) return eng::DelayTime::create(floatAt(d, 0));
    return eng::Blink::create(floatAt(d, 0), times);
}
FiniteTimeAction* delay(const ActionData& d, const Children&) { return eng::DelayTime::create(floatAt(d, 0)); }
FiniteTimeAction* orbitCamera(const ActionData& d, const Children&) {
    return eng::OrbitCamera::create(floatAt(d, 0), floatAt(d, 1), floatAt(d, 2), floatAt(d, 3), floatAt(d, 4),
                                    floatAt(d, 5), floatAt(d, 6));
}
// The tension takes index 1, so the ten points fill 2 to 11.
FiniteTimeAction* cardinalTo(const ActionData& d, const Children&) { return spline(d, 2, 10, floatAt(d, 1), 24); }
FiniteTimeAction* cardinalBy(const ActionData& d, const Children&) { return spline(d, 2, 10, floatAt(d, 1), 25); }
// With no tension in the data the points fill 1 to 10; the 0 passed here is not used for these
// kinds.
FiniteTimeAction* catmullTo(const ActionData& d, const Children&) { return spline(d, 1, 10, 0, 26); }
FiniteTimeAction* catmullBy(const ActionData& d, const Children&) { return spline(d, 1, 10, 0, 27); }

// The ease kind is a template argument, so each instance is a plain function that fits the table's
// pointer type.
template <eng::EaseKind kind>
FiniteTimeAction* easeOf(const ActionData&, const Children& c) {
    return ease(kind, c);
}

FiniteTimeAction* customCall(const ActionData& d, const Children&) {
    // Read now and captured by value, since the step runs after the reference to the data has gone
    // out of scope. The builders below do the same.
    const int value = intAt(d, 0);
    return call([value]() { VelaActionCreater::getInstance()->callCustomActionFunction(value); });
}
FiniteTimeAction* runEntry(const ActionData& d, const Children&) {
    const int id = intAt(d, 0);
    // The other entry starts on the same target when this step is reached and runs as an action of
    // its own, so this step does not wait for it.
    return callOnTarget([id](eng::Node* target) { data()->runActionByNode(target, id); });
}
// Closes a main form of layer 0 by name.
FiniteTimeAction* closeForm(const ActionData& d, const Children&) {
    const std::string name = textAt(d, 0);
    return call([name]() {
        UIManager* manager = UIManager::getInstance();
        // The lookup has to come before the cache entry is erased, or the form could no longer be
        // found. If there is no such form, removeLater ignores the null.
        UIBase* form = manager->getFormByNameBase(name, 0);
        manager->removeExistFormFromMapByName(name, 0);
        removeLater(form);
    });
}
// Uses layer 0, the same layer closeForm searches.
FiniteTimeAction* showForm(const ActionData& d, const Children&) {
    const std::string name = textAt(d, 0);
    return call([name]() { UIManager::getInstance()->runWithFormByName(name, 0); });
}
FiniteTimeAction* removeOwnPopUp(const ActionData&, const Children&) {
    return callOnTarget([](eng::Node* target) {
        UIManager* manager = UIManager::getInstance();
        // The name comes from the control, so the action can sit on an element inside the pop-up
        // as well as on the form. A target that is not a control removes the top pop-up instead.
        if (auto* control = dynamic_cast<UIBase*>(target)) manager->removePopUpFormByName(control->getFormName());
        else manager->removePopUpForm();
    });
}
// Plays the out action of the target's pop-up, chosen as in removeOwnPopUp. This step itself does
// not take the form off the stack.
FiniteTimeAction* outOwnPopUp(const ActionData&, const Children&) {
    return callOnTarget([](eng::Node* target) {
        UIManager* manager = UIManager::getInstance();
        auto* control = dynamic_cast<UIBase*>(target);
        UIBase* form = control ? manager->getPopUpFormBase(control->getFormName()) : manager->getTopPopUpForm();
        if (form) form->runOutAction();
    });
}
FiniteTimeAction* popUp(const ActionData& d, const Children&) {
    const std::string name = textAt(d, 0);
    // Pop-ups opened from data never ask for the blur.
    return call([name]() { UIManager::getInstance()->popUpFormByName(name, false); });
}
FiniteTimeAction* hide(const ActionData&, const Children&) { return eng::Hide::create(); }
FiniteTimeAction* show(const ActionData&, const Children&) { return eng::Show::create(); }
FiniteTimeAction* playSound(const ActionData& d, const Children&) {
    const std::string name = textAt(d, 0);
    return callOnTarget([name](eng::Node* target) {
        // Visibility is checked when the step runs, so a control hidden earlier in the sequence
        // stays silent.
        if (target && target->isVisible()) SoundManager::getInstance()->playSound(name, false, 1.0f);
    });
}
// The target removes itself; the removal is queued, so the node is not taken out in the middle of
// its own action.
FiniteTimeAction* removeTarget(const ActionData&, const Children&) { return callOnTarget(removeLater); }
// Takes the pop-up's name from the data, so any target can close it.
FiniteTimeAction* removePopUp(const ActionData& d, const Children&) {
    const std::string name = textAt(d, 0);
    return call([name]() { UIManager::getInstance()->removePopUpFormByName(name); });
}
// Nothing happens if no pop-up of that name is open.
FiniteTimeAction* outPopUp(const ActionData& d, const Children&) {
    const std::string name = textAt(d, 0);
    return call([name]() {
        if (UIBase* form = UIManager::getInstance()->getPopUpFormBase(name)) form->runOutAction();
    });
}
FiniteTimeAction* playMusic(const ActionData& d, const Children&) {
    const std::string name = textAt(d, 0);
    return callOnTarget([name](eng::Node* target) {
        if (!target || !target->isVisible()) return;
        // An empty name stops the music; with an invisible target neither branch is reached.
        if (name.empty()) SoundManager::getInstance()->setMusicStop();
        else SoundManager::getInstance()->playMusic(name, true, 1.0f);
    });
}
FiniteTimeAction* userTouch(const ActionData& d, const Children&) {
    const int value = intAt(d, 0);
    return callOnTarget([value](eng::Node* target) {
        auto* control = dynamic_cast<UIBase*>(target);
        // Only 1 and 0 switch touch on and off. Another value, such as 2, leaves the control as it
        // is.
        if (control && (value == 0 || value == 1)) control->setEnableUserTouch(value == 1);
    });
}
// The first parameter selects where to look: 0 for a main form of layer 0, 1 for a pop-up. Other
// values do nothing.
FiniteTimeAction* runOnFormChild(const ActionData& d, const Children&) {
    const int where = intAt(d, 0);
    const std::string form = textAt(d, 1);
    const std::string element = textAt(d, 2);
    const int id = intAt(d, 3);
    return call([where, form, element, id]() {
        // Looked up when the step runs, so a sequence can open a pop-up in one step and animate
        // its child in the next.
        UIManager* manager = UIManager::getInstance();
        if (where == 0) runOnChild(manager->getFormByNameBase(form, 0), element, id);
        else if (where == 1) runOnChild(manager->getPopUpFormBase(form), element, id);
    });
}
FiniteTimeAction* runOnTargetChild(const ActionData& d, const Children&) {
    const std::string element = textAt(d, 0);
    const int id = intAt(d, 1);
    // A target that is not a control becomes null in the cast, and runOnChild ignores it.
    return callOnTarget([element, id](eng::Node* target) { runOnChild(dynamic_cast<UIBase*>(target), element, id); });
}

struct Entry {
    int type;
    Creater creater;
};

// The numbers are the action types found in the data, so changing one changes what existing
// entries do. The order of rows has no effect, since each is registered by its number, and 59 has
// no builder here.
const Entry kCreaters[] = {
    {0, sequence},
    {1, spawn},
    {2, repeatForever},
    {3, repeat},
    {4, moveTo},
    {5, moveBy},
    {6, scaleTo},
    {7, scaleBy},
    {8, rotateTo},
    {9, rotateBy},
    {10, skewTo},
    {11, skewBy},
    {12, jumpTo},
    {13, jumpBy},
    {14, bezierTo},
    {15, bezierBy},
    {16, fadeIn},
    {17, fadeOut},
    {18, fadeTo},
    {19, tintTo},
    {20, tintBy},
    {21, blink},
    {22, delay},
    {23, orbitCamera},
    {24, cardinalTo},
    {25, cardinalBy},
    {26, catmullTo},
    {27, catmullBy},
    {28, easeOf<eng::EaseKind::BounceIn>},
    {29, easeOf<eng::EaseKind::BounceOut>},
    {30, easeOf<eng::EaseKind::BounceInOut>},
    {31, easeOf<eng::EaseKind::BackIn>},
    {32, easeOf<eng::EaseKind::BackOut>},
    {33, easeOf<eng::EaseKind::BackInOut>},
    {34, easeOf<eng::EaseKind::ElasticIn>},
    {35, easeOf<eng::EaseKind::ElasticOut>},
    {36, easeOf<eng::EaseKind::ElasticInOut>},
    {37, easeOf<eng::EaseKind::ExponentialIn>},
    {38, easeOf<eng::EaseKind::ExponentialOut>},
    {39, easeOf<eng::EaseKind::ExponentialInOut>},
    {40, easeOf<eng::EaseKind::SineIn>},
    {41, easeOf<eng::EaseKind::SineOut>},
    {42, easeOf<eng::EaseKind::SineInOut>},
    {43, customCall},
    {44, runEntry},
    {45, closeForm},
    {46, showForm},
    {47, removeOwnPopUp},
    {48, outOwnPopUp},
    {49, popUp},
    {50, hide},
    {51, show},
    {52, playSound},
    {53, removeTarget},
    {54, removePopUp},
    {55, outPopUp},
    {56, playMusic},
    {57, userTouch},
    {58, runOnFormChild},
    {60, runOnTargetChild},
};

} // namespace

// Has to run before any entry is built into an action, since the data manager gets these builders
// from here.
void VelaActionCreater::init() {
    for (const Entry& entry : kCreaters) {
        const Creater creater = entry.creater;
        // The pointer is copied into the lambda, so the registered function does not refer to the
        // loop variable.
        data()->registActionCreaterFunc(entry.type, [creater](const ActionData& d, const Children& c) {
            return creater(d, c);
        });
    }
}

} // namespace qk
