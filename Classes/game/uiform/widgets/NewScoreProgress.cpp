/*
 * Runs the in-level score bar with its three stars, and the floating score labels. setScore sets a
 * goal and update moves the shown value toward it frame by frame, lighting stars as their scores
 * are passed. A star's tag records whether it has been lit, so the check can run on each step. A
 * floating label plays its enter action and then removes itself.
 */
#include "game/uiform/widgets/NewScoreProgress.h"

#include <algorithm>

#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Create.h"
#include "game/uiform/Control/LocalProgressBar.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "veskCore/component/ui/controls/UILabel.h"

namespace {
constexpr const char* kForm = "battleui";
constexpr float kStarShowDelay = 0.8f;
} // namespace

NewScoreProgress* NewScoreProgress::create(int one, int two, int three) {
    return eng::finishCreate(new NewScoreProgress(), [&](NewScoreProgress* p) { return p->init(one, two, three); });
}

bool NewScoreProgress::init(int one, int two, int three) {
    if (!eng::Node::init()) return false;
    _control = widgets::createControl(kForm, "or19");
    if (!_control) return false;
    addChild(_control);
    _control->setPosition(eng::Vec2(0, 0));
    _bar = widgets::child<vesk::LocalProgressBar>(_control, "or20");
    _label = widgets::child(_control, "tb4");
    widgets::setText(_label, 0);
    if (_bar) _barSize = _bar->getContentSize();
    // Positions on the bar are measured from its middle, so the left end is minus half the width.
    _barLeft = -_barSize.width / 2;
    _scores[0] = one;
    _scores[1] = two;
    _scores[2] = three;
    // No growth toward a three-star score of 0 or less: the bar is full.
    _step = three > 0 ? three / kGrowthFrames : 0;
    if (three <= 0 && _bar) _bar->setPercent(100.f, true);
    setStarPos();
    scheduleUpdate();
    return true;
}

// Puts each star where its score falls on the bar. With a width of 300 and scores of 1000, 2000
// and 3000, they stand at -50, 50 and 150.
void NewScoreProgress::setStarPos() {
    if (!_bar) return;
    const int three = _scores[2];
    for (int k = 0; k < 3; ++k) {
        qk::UIBase* copy = widgets::createControl(kForm, "or64");
        if (!copy) continue;
        // The third star is fixed at the right end. A three-star score of 0 or less puts all of
        // them there and avoids the division.
        const float x = k == 2 || three <= 0 ? _barSize.width / 2 : _barLeft + _barSize.width * _scores[k] / three;
        copy->setPosition(eng::Vec2(x, _starY));
        _bar->addChild(copy, 1);
        _unlit[std::size_t(k)] = widgets::child(copy, "or16");
        qk::UIBase* star = widgets::child(copy, "or17");
        // Without the inner star the whole copy takes its place, so tag and lighting still have a
        // node to work on.
        if (!star) star = copy;
        // Tags 1 to 3 mean not yet lit; judgeStarState relies on this.
        star->setTag(k + 1);
        _stars[std::size_t(k)] = star;
    }
}

// The number changes at once, the bar follows in update. Once a goal has passed the three-star
// score the bar takes no new one, while the label still does.
void NewScoreProgress::setScore(int score) {
    widgets::setText(_label, score);
    if (_target > _scores[2]) return;
    const int previous = _target;
    _target = score;
    // A growth under way keeps its shown value and merely gets a further goal; otherwise it starts
    // from the last goal.
    if (!_growing) {
        _growing = true;
        _shown = float(previous);
    }
}

void NewScoreProgress::update(float) {
    if (!_growing) return;
    // No step means no usable three-star score: jump to the goal and judge the stars once, without
    // dividing by that score.
    if (_step <= 0) {
        _growing = false;
        _shown = float(_target);
        judgeStarState(_shown);
        return;
    }
    // With 3000 for three stars the step is 10. Toward a goal of 100 the value runs 10, 20 and on
    // to 100; the next step, 110, ends the growth and sets the value back to 100.
    _shown += _step;
    judgeStarState(_shown);
    if (_shown <= float(_target)) {
        // Capped because the last accepted goal may lie above the three-star score.
        if (_bar) _bar->setPercent(std::min(100.f, _shown * 100.f / float(_scores[2])));
    } else {
        _shown = float(_target);
        _growing = false;
    }
}

void NewScoreProgress::judgeStarState(float value) {
    for (int k = 1; k <= 3; ++k) {
        qk::UIBase* star = _stars[std::size_t(k - 1)];
        // Skips stars that are absent, not reached yet or already lit, the last told by a changed
        // tag.
        if (!star || float(_scores[k - 1]) > value || star->getTag() != k) continue;
        // The unlit picture goes away only when the particle that covers the change was made.
        if (widgets::addParticle(star->getParent(), "blq_guanqia_xing", star->getPosition(), -1)) {
            widgets::setVisible(_unlit[std::size_t(k - 1)], false);
        }
        // Changed now and not after the delay, because the next frames judge again and would light
        // the star a second time. Star 2 goes from 2 to 22.
        star->setTag(11 * k);
        // Keeps the star alive until the delayed call.
        eng::RefPtr<qk::UIBase> keep(star);
        star->runAction(eng::Sequence::create(eng::DelayTime::create(kStarShowDelay), eng::CallFunc::create([keep] {
                                                  keep->setVisible(true);
                                                  widgets::playSound("sounds/battle_star_get.mp3");
                                              })));
    }
}

float NewScoreProgress::getPercent() const { return _bar ? _bar->getPercent() : 0.f; }

// Gives 0 for a number outside 1 to 3 or a star that was not made.
int NewScoreProgress::getStarTag(int k) const {
    return k >= 1 && k <= 3 && _stars[std::size_t(k - 1)] ? _stars[std::size_t(k - 1)]->getTag() : 0;
}

eng::Node* NewScoreProgress::getStar(int k) const { return k >= 1 && k <= 3 ? _stars[std::size_t(k - 1)] : nullptr; }

ScoreLabel* ScoreLabel::create(int kind, int colour) {
    return eng::finishCreate(new ScoreLabel(), [&](ScoreLabel* p) { return p->init(kind, colour); });
}

bool ScoreLabel::init(int kind, int colour) {
    if (!eng::Node::init()) return false;
    _label = widgets::createControl(kForm, "tb5");
    if (!_label) return false;
    addChild(_label);
    _outline = getColorbyItemType(kind, colour);
    // The outline applies to TTF labels; for others the colour is merely stored.
    if (auto* ttf = dynamic_cast<qk::UILabelTTF*>(_label)) ttf->setOutlineColor(_outline);
    return true;
}

// Kind 1 with a colour from 1 to 6 takes its table entry, so colour 3 gives the third one. Any
// other pair gets the default at the end.
eng::Color4B ScoreLabel::getColorbyItemType(int kind, int colour) {
    static const eng::Color4B kColours[] = {{47, 162, 243, 255}, {47, 232, 53, 255}, {255, 78, 0, 255},
                                            {157, 60, 255, 255}, {246, 80, 80, 255}, {255, 180, 0, 255}};
    if (kind == 1 && colour >= 1 && colour <= 6) return kColours[colour - 1];
    return {238, 207, 133, 255};
}

void ScoreLabel::setString(const std::string& text) { widgets::setText(_label, text); }

// After the delay it calls back, then starts the label's enter action with the removal of this
// node appended. The references keep node and label alive until then.
void ScoreLabel::show(float delay, const std::function<void()>& callback) {
    if (!_label) return;
    eng::RefPtr<ScoreLabel> self(this);
    eng::RefPtr<qk::UIBase> label(_label);
    _label->runAction(eng::Sequence::create(
        eng::DelayTime::create(delay), eng::CallFunc::create([self, label, callback] {
            if (callback) callback();
            label->runEnterActionBy([self](eng::Action* action) -> eng::Action* {
                // A missing enter action is replaced by a short pause, so the node is still
                // removed.
                auto* body = action ? dynamic_cast<eng::FiniteTimeAction*>(action) : eng::DelayTime::create(0.1f);
                // An action without a finite length cannot be put in a sequence, so it is returned
                // as it is and no removal follows.
                if (!body) return action;
                return eng::Sequence::create(body, eng::CallFunc::create([self] { self->removeFromParent(); }));
            });
        })));
}
