#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "eng/Math.h"

namespace eng {
class Event;
class LayerColor;
class Node;
class Touch;
} // namespace eng

namespace qk {

class UITeachLayerBase;

// Registers the core source types 0 to 4.
void registerUIDefaultTeachType();

// What the steps of every source type build on the tutorial layer.
namespace teach {

// The values of one step, read with the getter of each kind.
struct StepValues {
    int t = -1;
    int s = -1;
    int integer(int v) const;
    bool on(int v) const;
    int action(int v) const;
    const std::string& text(int v) const;
    float decimal(int v) const;
    const eng::Rect& rect(int v) const;
    const eng::Vec2& vec(int v) const;
    const std::pair<int, int>& ani(int v) const;
};

// A rectangle of design points from the top left as a scene rectangle.
eng::Rect sceneRectOf(const eng::Rect& topLeft);
eng::Rect squareAt(const eng::Vec2& centre, const eng::Size& size);

void lock(UITeachLayerBase* layer, bool locked, bool swallow);
void setAlphaThreshold(UITeachLayerBase* layer, float threshold);
eng::LayerColor* findCover(UITeachLayerBase* layer);
eng::LayerColor* showCover(UITeachLayerBase* layer, int opacity);

// Runs the action with that id on the node, then `then`; false when the id names no action.
bool runActionThen(eng::Node* node, int action, std::function<void()> then);

// A hole over a scene rectangle; skipped when the image does not load.
// With touchOffDuringStart, the layer takes no touches while the start action runs.
void addHole(UITeachLayerBase* layer, const std::string& image, const eng::Rect& target, int tag, int startAction,
             bool touchOffDuringStart);

struct TextBox {
    std::string text;
    eng::Vec2 centre; // scene point of the box
    eng::Rect area;   // the rich text's rectangle
    std::string background;
    eng::Vec2 capOrigin, capSize, margin;
    float lineSpacing = 0;
    int startAction = -1;
    eng::Vec2 textAt;   // the rich text inside the box
    std::pair<int, int> animation{-1, -1};
    int animationAction = -1;
    std::string skipImage;
    eng::Vec2 skipAt;
};
void addTextBox(UITeachLayerBase* layer, const TextBox& box);

// The hand at a scene point; null when no animation is named or it does not load.
eng::Node* addHand(UITeachLayerBase* layer, const std::pair<int, int>& animation, const eng::Vec2& at,
                   int startAction);
// Back and forth between two scene points for ever.
void travel(eng::Node* hand, const eng::Vec2& from, const eng::Vec2& to, float seconds);

struct Exits {
    int hole = -1;
    int secondHole = -1;
    int textBox = -1;
    int hand = -1;
};
// Every live decoration leaves through its exit action, or on the next turn.
void dismiss(UITeachLayerBase* layer, const Exits& exits);
void complete(UITeachLayerBase* layer, const StepValues& step, const Exits& exits);

// The callbacks of a step type; a null one keeps the runner's default.
struct StepCallbacks {
    void (*enter)(UITeachLayerBase*, int, int);
    bool (*began)(UITeachLayerBase*, eng::Touch*, eng::Event*, int, int);
    void (*moved)(UITeachLayerBase*, eng::Touch*, eng::Event*, int, int);
    void (*ended)(UITeachLayerBase*, eng::Touch*, eng::Event*, int, int);
    void (*update)(UITeachLayerBase*, int, int, float);
};
void registerStepType(int type, const StepCallbacks& calls);

// Touch id 0 down at a scene point now, up there on the next turn.
void injectTap(const eng::Vec2& scenePoint);
// The touch ended on the text box's skip button.
bool onSkip(UITeachLayerBase* layer, eng::Touch* touch);

} // namespace teach
} // namespace qk
