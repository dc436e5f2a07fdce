/*
 * Declares the score bar and the floating score label. The bar separates the score aimed at from
 * the one shown: setScore moves the first, and update, called each frame, brings the second after
 * it. The star positions and the step are derived in init from the three star scores.
 */
#pragma once

#include <array>
#include <functional>
#include <string>

#include "eng/Node.h"
#include "eng/Math.h"

namespace qk {
class UIBase;
class UILabelBase;
}
namespace vesk {
class LocalProgressBar;
}

// The in-level score bar: grows toward a new score a step a frame and lights
// each of its three stars once on the way.
class NewScoreProgress : public eng::Node {
public:
    // Frames to fill the whole bar from zero; a float, so that small scores still give a
    // fractional step.
    static constexpr float kGrowthFrames = 300.f;

    static NewScoreProgress* create(int one, int two, int three);
    bool init(int one, int two, int three);

    void setStarPos();
    void setScore(int score);
    void update(float dt) override;
    // Lights the stars whose score is at or below value; repeated calls do not light one twice.
    void judgeStarState(float value);

    float getShownScore() const { return _shown; }
    int getTargetScore() const { return _target; }
    bool isGrowing() const { return _growing; }
    float getPercent() const;
    // 1, 2, 3 unlit; 11, 22, 33 lit.
    int getStarTag(int k) const;
    eng::Node* getStar(int k) const;
    qk::UIBase* getScoreLabel() const { return _label; }

private:
    // Scores for one, two and three stars; the third is also the full length of the bar.
    int _scores[3] = {0, 0, 0};
    eng::Size _barSize;
    float _barLeft = 0;
    float _starY = -3.f;
    qk::UIBase* _control = nullptr;
    vesk::LocalProgressBar* _bar = nullptr;
    qk::UIBase* _label = nullptr;
    std::array<qk::UIBase*, 3> _unlit{};
    std::array<qk::UIBase*, 3> _stars{};
    // Last goal taken by the bar, which may differ from the number on the label.
    int _target = 0;
    // Points added per frame; 0 makes update jump to the goal.
    float _step = 0;
    float _shown = 0;
    bool _growing = false;
};

// The floating score where points were made.
class ScoreLabel : public eng::Node {
public:
    static ScoreLabel* create(int kind, int colour);
    bool init(int kind, int colour);

    static eng::Color4B getColorbyItemType(int kind, int colour);
    void setString(const std::string& text);
    // The node removes itself when a finite enter action ends. The callback may be empty and runs
    // before that action starts.
    void show(float delay, const std::function<void()>& callback);

    qk::UIBase* getLabel() const { return _label; }
    const eng::Color4B& getOutline() const { return _outline; }

private:
    qk::UIBase* _label = nullptr;
    eng::Color4B _outline;
};
