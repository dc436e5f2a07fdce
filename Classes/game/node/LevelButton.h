/*
 * Declares the map node for one level, which pairs a level number and a map list index with a
 * state and the skeletons and controls that show it. Its parts are raw pointers that start null,
 * so code that reads them through the getters has to allow for null, as the map's text dump does
 * for stars, base and badge. The effect methods take a completion callback, which lets a caller
 * run them one after another. Construction is protected, so outside code obtains a button through
 * create().
 */
#pragma once

#include <functional>
#include <string>

#include "eng/Node.h"

namespace qk {
class Spine;
class UIBase;
} // namespace qk

// One level on the map: base, number, stars, current badge and tutorial
// icon; a tap on an open level opens the pre-level form.
class LevelButton : public eng::Node {
public:
    // The values are fixed because the state travels as a plain int through switchState and
    // getState. An int outside 0 to 2 compiles without complaint, so readers need a default case.
    enum State { Locked = 0, Current = 1, Passed = 2 };
    static constexpr const char* kStarActionKey = "StarAction";
    static constexpr const char* kUnlockKey = "UnlockAni";
    static constexpr const char* kUnlockOverKey = "CheckUnlockEffectOver";
    static constexpr const char* kPreLevelForm = "standby";

    static LevelButton* create();

    void setLevel(int level, int mapListIndex);
    void initNormal();
    // Forwards to initNormal, so a change there also changes what unlocking does.
    void unlock() { initNormal(); }
    void switchState(int state);
    // The dialogue badge: shown for a level with a story scene, read once its conversation is over.
    void updateDialogueBadge();
    virtual void _showUI(bool open);
    virtual void _showStarUI(bool shown);
    void updateTeachIcon();

    void runUnlockEffect(bool stars, bool base, std::function<void()> callback);
    void playUnlockEffect(std::function<void()> callback);
    void resetState();
    void resetNextBtnState();
    void showDialogueOverEffect(std::function<void()> callback);

    void runLandmarkAction(bool run, std::function<void()> callback);
    void runStarAction(bool run, std::function<void()> callback);
    void showPrevPropGift(std::function<void()> callback);
    void showFirstWinForm(std::function<void()> callback);
    void playBubbleBlinkEffect(std::function<void()> callback);
    void playLandmarkUnlockEffect(std::function<void()> callback);
    void showLevelTex();
    void showStarBlinkAction();
    // The tap rule of "bt1".
    void onTap();

    int getLevel() const { return _level; }
    int getMapListIndex() const { return _mapListIndex; }
    int getState() const { return _state; }
    bool isUnlockRunning() const { return _unlockRunning; }
    // Null as long as no control has been set, like the skeleton getters below.
    qk::UIBase* getControl() const { return _control; }
    qk::UIBase* find(const std::string& element) const;
    qk::Spine* getBase() const { return _base; }
    qk::Spine* getStars() const { return _stars; }
    qk::Spine* getDialogueBadge() const { return _dialogue; }

protected:
    LevelButton() = default;
    bool init() override;

private:
    int starsOf() const;
    void afterStarsAndBase(std::function<void()> callback);

    qk::UIBase* _control = nullptr;
    std::string _layoutName = "map_list";
    std::string _controlName = "or21";
    int _level = 0;
    int _mapListIndex = 0;
    // Held as int rather than State; a new button counts as Locked until told otherwise.
    int _state = Locked;
    bool _unlockRunning = false;
    qk::UIBase* _teachHolder = nullptr; // "or33"
    qk::UIBase* _teachBadge = nullptr;  // "or34"
    qk::Spine* _base = nullptr;
    qk::Spine* _stars = nullptr;
    qk::Spine* _dialogue = nullptr;
    qk::UIBase* _number = nullptr;       // "tb1"
    qk::UIBase* _tap = nullptr;          // "bt1"
    qk::UIBase* _unlockHolder = nullptr; // "or26"
    qk::UIBase* _currentBadge = nullptr; // "or25"
    qk::UIBase* _starHolder = nullptr;   // "or16"
    qk::UIBase* _baseHolder = nullptr;   // "or7"
    qk::UIBase* _dialogueHolder = nullptr; // "or20"
    // These flags start false, so a fresh button has no effect marked as done.
    bool _starDone = false;
    bool _baseDone = false;
    bool _levelEffectDone = false;
    // The starting delay of 0.75 lies inside the 0.2 to 3.0 range given by the next two fields;
    // keep min below max when tuning them.
    float _starBlinkDelay = 0.75f;
    float _starBlinkMin = 0.2f;
    float _starBlinkMax = 3.0f;
};
