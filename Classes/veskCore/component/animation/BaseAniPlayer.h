/*
 * Defines the calls and shared state through which the rest of the program drives an animation
 * without knowing which player is behind it. Callers get an object from create, which may return
 * null, then choose action, frame, play state and direction through the virtual setters. Most
 * virtuals have harmless defaults, so a player overrides just what its data format supports. The
 * protected fields are written by the setters here and read by the derived players while they step
 * and draw.
 */
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "eng/Math.h"
#include "eng/Node.h"
#include "veskCore/component/AnimationID.h"

namespace eng {
class ProgramState;
}

namespace qk {

// In ClipAniPlayer, Loop wraps round at the end, Once stays on its last frame and reports the end
// a single time, and Hold never advances and runs the play-over function on every step.
enum AniPlayState { AniPlayStateLoop = 0, AniPlayStateOnce = 1, AniPlayStateHold = 2 };
// Backward also moves the starting point: ClipAniPlayer rewinds to the last frame instead of frame
// 0.
enum AniPlayType { AniPlayTypeForward = 0, AniPlayTypeBackward = 1 };

// The base of the two animation players; it also picks which one an
// animation gets, by which data file exists for it.
class BaseAniPlayer : public eng::Node {
public:
    enum PlayerType { PlayerTypeNone = 0, PlayerTypeClip = 1, PlayerTypeSpine = 2 };
    // The frame-clip player passes null, the skeleton player the track entry.
    using PlayOverFunction = std::function<void(void*)>;
    using EventNameListener = std::function<void(const std::string&)>;
    using I18nFunction = std::function<std::string(const std::string&)>;
    using Polygons = std::vector<std::vector<eng::Vec2>>;

    // A frame-clip player when "ANIMATION/<file>.actor" exists, else a
    // skeleton player when "ANIMATION/<file>.sp" does; otherwise null.
    static BaseAniPlayer* create(const AnimationID& id);
    static BaseAniPlayer* create(int classId, int actionId, int sequence, bool selfUpdate, int playState,
                                 int playType);
    static BaseAniPlayer* create(const std::string& fileName, int actionId, int sequence, bool selfUpdate,
                                 int playState, int playType);
    static int getPlayerType(const AnimationID& id);
    static int getPlayerTypeByFileName(const std::string& fileName);

    virtual int getPlayerType() const { return PlayerTypeNone; }
    virtual eng::ProgramState* getBaseGLProgramState() const { return nullptr; }
    // The base returns null, so a caller holding a BaseAniPlayer pointer must check the result.
    virtual BaseAniPlayer* clone(bool flag) const;
    virtual void reset() {}
    virtual void resetAnimation(const AnimationID& id);
    // With reset true ClipAniPlayer also rewinds to the starting frame of the current direction;
    // with false the current frame is kept. Either way the play-over mark is cleared.
    virtual void setPlayState(int state, bool reset = false);
    virtual void setPlayType(int type, bool reset = false);
    virtual void autoSetSequenceID() {}
    // Setting the action that is already playing does nothing in ClipAniPlayer unless force is
    // true, so repeated calls do not restart it.
    virtual void setActionID(int actionId, bool force = false, bool unused = false);
    virtual int getActionCount() const { return 0; }
    virtual int getSequenceCount() const { return 0; }
    virtual int getSequenceCount(int actionId) const;
    virtual void setSequenceID(int sequence);
    // ClipAniPlayer answers -1 for an image without a replacement, since 0 is a usable suit index.
    virtual int getSuitChangeID(int image) const;
    // In ClipAniPlayer a negative suit removes the replacement.
    virtual void setSuitChange(int image, int suit);
    virtual void clearSuitChangeData() {}
    virtual void setFlippedX(bool flipped);
    virtual void breakTrack(int trackIndex);
    virtual void setEnablePlaySound(bool enable) { _soundEnabled = enable; }
    virtual void setSelfUpdate(bool selfUpdate);
    virtual bool isKeyFrameDataNeedToDeal() const { return false; }
    virtual int getKeyFrameBaseData(int type) const;
    virtual int getKeyFrameBaseData(int actionId, int frame, int type) const;
    virtual int getKeyFrameCustomData(int key) const;
    virtual int getKeyFrameCustomData(int actionId, int frame, int key) const;
    virtual eng::Rect getKeyFrameCustomZoneData(int key) const;
    virtual eng::Rect getKeyFrameCustomZoneData(int actionId, int frame, int key) const;
    virtual bool isKeyFrameBaseDataExist(int type) const;
    virtual bool isKeyFrameBaseDataExist(int actionId, int frame, int type) const;
    virtual bool isKeyFrameCustomDataExist(int key) const;
    virtual bool isKeyFrameCustomDataExist(int actionId, int frame, int key) const;
    virtual bool isKeyFrameCustomZoneDataExist(int key) const;
    virtual bool isKeyFrameCustomZoneDataExist(int actionId, int frame, int key) const;
    virtual eng::Rect getAttackBox() const { return eng::Rect(); }
    virtual eng::Rect getCollisionBox() const { return eng::Rect(); }
    // Lengthens the current frame only: ClipAniPlayer adds it to that frame's duration and sets it
    // back to 0 when the frame's time is up.
    virtual void setExDuration(int n) { _exDuration = n; }
    virtual void setShowColAtkBoxRect(bool show, bool force = false);
    // The colour counts when the zone is first shown; ClipAniPlayer ignores it for a key that is
    // already on display.
    virtual void setShowCustomZoneBox(int key, bool show, const eng::Color4F& colour);
    virtual void setPlayOverFunction(PlayOverFunction function) { _playOverFunction = std::move(function); }
    virtual void setEventNameListener(EventNameListener listener);
    virtual void setCustomBlendFunc(const eng::BlendFunc& blend);
    virtual void setPlayRate(float rate) { _playRate = rate; }
    virtual float getPlayRate() const { return _playRate; }
    // The skeleton player takes a skin name with it.
    virtual void setI18nFunc(I18nFunction function, const std::string& skinName = "");
    virtual Polygons getCollisionPolygons(const std::string& attachmentName) const;

    int getActionID() const { return _actionId; }
    int getPlayState() const { return _playState; }
    bool isPlayOver() const { return _playOver; }
    bool isFlippedX() const { return _flippedX; }
    bool isSelfUpdate() const { return _selfUpdate; }
    // Replaces the whole map rather than merging into it.
    void setSuitChangeMap(const std::map<int, int>& suits) { _suits = suits; }
    const std::map<int, int>& getSuitChangeMap() const { return _suits; }

protected:
    // Protected, so that players come from the create functions and not from a bare constructor.
    BaseAniPlayer() = default;

    // Runs the play-over function (copied first: it may replace itself).
    void callPlayOver(void* argument);

    bool _selfUpdate = true;
    bool _flippedX = false;
    // Raised by setFlippedX on a real change, for derived classes that need to react to a turn.
    bool _flipChanged = false;
    bool _soundEnabled = true;
    int _actionId = 0;
    int _playState = AniPlayStateLoop;
    // True once the end was reported. ClipAniPlayer clears it whenever the action, frame, state or
    // direction is set, which lets the end be reported again.
    bool _playOver = false;
    int _exDuration = 0;
    PlayOverFunction _playOverFunction;
    bool _customBlend = false;
    // Used by ClipAniPlayer only while _customBlend is true, and even then not for images listed
    // as additive.
    eng::BlendFunc _blend = eng::BlendFunc::AlphaPremultiplied;
    float _playRate = 1.0f;
    I18nFunction _i18n;
    std::map<int, int> _suits; // image -> suit
};

} // namespace qk
