#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardActionRunner.h"

namespace testsupport {

// Plays the board view's part for the logic before the real view exists:
// each view frame it starts the waiting actions of the lists it plays
// (state 1 to 2), writes the phase words a script asks for and finishes them
// (phase "over" or state 3). It never erases an action and never runs a
// completion callback: the logic's runner does both.
//
// Frames are counted per action from the view frame that started it (0).
// By default an action is finished within its frame budget: types whose
// runner handler waits for a word get it ("step" first where the handler
// acts on it), the others get state 3.
class ScriptedBoardView {
public:
    struct Script {
        bool start = true;
        // View frames to wait before starting the action.
        int startDelay = 0;
        // Running frame -> phase word written in that view step.
        std::map<int, std::string> words;
        // Running frame at which the view sets state 3; -1: never.
        int finishFrame = -1;

        static Script never() {
            Script s;
            s.start = false;
            return s;
        }
        // Started, then left alone: only the budget ends it.
        static Script idle() { return Script(); }
        static Script over(int frame) { return Script().word(frame, GameBoardActionDataSet::PHASE_OVER); }
        static Script finish(int frame) {
            Script s;
            s.finishFrame = frame;
            return s;
        }
        Script& word(int frame, const std::string& text) {
            words[frame] = text;
            return *this;
        }
        Script& finishAt(int frame) {
            finishFrame = frame;
            return *this;
        }
        Script& delay(int frames) {
            startDelay = frames;
            return *this;
        }
    };

    // One phase word or state change the view made.
    struct Event {
        int32_t type = 0;
        int frame = 0;
        std::string what;  // a phase word, "start" or "finish"
    };

    explicit ScriptedBoardView(GameBoardActionArray& actions) : _actions(actions) { _lists.insert(ActionListGeneral); }

    // Plays another list too (the general list is always played).
    void playList(int index) { _lists.insert(index); }

    void setScript(int32_t type, Script script) { _byType[type] = std::move(script); }
    // Used for types without a script of their own; unset means the defaults.
    void setDefaultScript(Script script) {
        _fallback = std::move(script);
        _hasFallback = true;
    }

    // One view frame over every played list.
    void step() {
        ++_viewFrame;
        for (int index : _lists) {
            stepList(_actions.list(index));
        }
    }

    // n frames of the real order: the logic's step, then the view's.
    void runFrames(int n, const std::function<void()>& logicStep) {
        for (int i = 0; i < n; ++i) {
            if (logicStep) logicStep();
            step();
        }
    }

    const std::vector<Event>& events() const { return _events; }
    // The words and state changes made for one type, in order.
    std::vector<std::string> eventsOf(int32_t type) const {
        std::vector<std::string> out;
        for (const Event& e : _events) {
            if (e.type == type) out.push_back(e.what);
        }
        return out;
    }
    void clearEvents() { _events.clear(); }
    int viewFrame() const { return _viewFrame; }

    // The default script of a type, as the real view would play it.
    static Script defaultScript(int32_t type, int32_t budget) {
        // One frame in, or at once when the budget leaves no frame.
        const int at = budget >= 1 ? 1 : 0;
        switch (type) {
        case BoardActionGreyFurballBomb:
        case BoardActionGreyFurballMatch:
            return Script::never();
        case BoardActionItemTransform:
        case BoardActionItemColor:
            return Script().word(at, GameBoardActionDataSet::PHASE_STEP)
                .word(budget >= 2 ? 2 : at + 1, GameBoardActionDataSet::PHASE_OVER);
        case BoardActionUndo:
            return Script().word(at, GameBoardActionDataSet::PHASE_STEP);
        case BoardActionExploreStep:
            return Script().word(at, GameBoardActionDataSet::PHASE_STAND);
        default:
            break;
        }
        if (waitsForOver(type)) {
            return Script::over(at);
        }
        return Script::finish(at);
    }

    // Types whose runner handler acts on "over".
    static bool waitsForOver(int32_t type) { return GameBoardActionRunner::waitsForOver(type); }

private:
    struct Progress {
        int waited = 0;
        int frame = -1;  // running frame; -1 before the start
    };

    const Script& scriptFor(const GameBoardActionDataSet& action) {
        auto it = _byType.find(int32_t(action.type));
        if (it != _byType.end()) return it->second;
        if (_hasFallback) return _fallback;
        auto made = _defaults.find(&action);
        if (made == _defaults.end()) {
            made = _defaults.emplace(&action, defaultScript(int32_t(action.type), action.budget)).first;
        }
        return made->second;
    }

    void stepList(GameBoardActionList& list) {
        // Walk a copy, checking each action is still alive before touching it.
        std::vector<std::pair<GameBoardActionDataSet*, std::weak_ptr<const void>>> walk;
        for (auto& slot : list) {
            if (slot) walk.emplace_back(slot.get(), slot->lifetime());
        }
        forgetDead();
        for (auto& entry : walk) {
            if (entry.second.expired()) continue;
            stepAction(*entry.first);
        }
    }

    void stepAction(GameBoardActionDataSet& action) {
        const Script& script = scriptFor(action);
        Progress& p = _progress[&action].second;
        _progress[&action].first = action.lifetime();
        if (action.state == ActionStateWaiting) {
            if (!script.start) return;
            if (p.waited < script.startDelay) {
                ++p.waited;
                return;
            }
            action.state = ActionStateRunning;
            p.frame = 0;
            record(action, p.frame, "start");
        } else if (action.state == ActionStateRunning && p.frame >= 0) {
            ++p.frame;
        } else {
            return;
        }
        auto w = script.words.find(p.frame);
        if (w != script.words.end()) {
            action.phase = w->second;
            record(action, p.frame, w->second);
        }
        if (script.finishFrame >= 0 && p.frame == script.finishFrame) {
            action.state = ActionStateFinished;
            record(action, p.frame, "finish");
        }
    }

    // Addresses of deleted actions may be reused; drop their progress.
    void forgetDead() {
        for (auto it = _progress.begin(); it != _progress.end();) {
            if (it->second.first.expired()) {
                _defaults.erase(it->first);
                it = _progress.erase(it);
            } else {
                ++it;
            }
        }
    }

    void record(const GameBoardActionDataSet& action, int frame, const std::string& what) {
        _events.push_back(Event{int32_t(action.type), frame, what});
    }

    GameBoardActionArray& _actions;
    std::set<int> _lists;
    std::map<int32_t, Script> _byType;
    Script _fallback;
    bool _hasFallback = false;
    std::map<const GameBoardActionDataSet*, Script> _defaults;
    std::map<const GameBoardActionDataSet*, std::pair<std::weak_ptr<const void>, Progress>> _progress;
    std::vector<Event> _events;
    int _viewFrame = 0;
};

}  // namespace testsupport
