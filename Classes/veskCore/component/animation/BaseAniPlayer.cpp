/*
 * Picks the player for an animation and supplies the neutral behaviour a player falls back on when
 * it does not override a call. Both longer create overloads test which data file exists, then pass
 * their arguments unchanged to ClipAniPlayer or SpineAniPlayer, which build the object. The rest
 * is a row of stubs that do nothing or return an empty result, followed by the few setters that
 * keep shared state for derived classes to read when they draw.
 */
#include "veskCore/component/animation/BaseAniPlayer.h"

#include "eng/FileUtils.h"
#include "veskCore/component/GlobleConfig.h"
#include "veskCore/component/animation/ClipAniPlayer.h"
#include "veskCore/component/animation/SpineAniPlayer.h"
#include "veskCore/component/editorData/SceneCommonDataManager.h"

namespace qk {

namespace {

// Marks a missing zone. ClipAniPlayer::drawBoxes skips a zone whose origin is (-1, -1), so this
// value and that test must stay in step.
const eng::Rect kNoZone(-1, -1, -1, -1);

} // namespace

// The clip file is tested first, so a name that has both data files gets the clip player. Each
// call asks the file system again; nothing is remembered here.
int BaseAniPlayer::getPlayerTypeByFileName(const std::string& fileName) {
    const GlobleConfig* config = GlobleConfig::getInstance();
    eng::FileUtils* files = eng::FileUtils::instance();
    if (files->exists(config->getAnimationDataPath(fileName))) return PlayerTypeClip;
    if (files->exists(config->getSpineAnimationDataPath(fileName))) return PlayerTypeSpine;
    return PlayerTypeNone;
}

int BaseAniPlayer::getPlayerType(const AnimationID& id) {
    return getPlayerTypeByFileName(SceneCommonDataManager::getInstance()->getAniFileNameByClassID(id.classId));
}

BaseAniPlayer* BaseAniPlayer::create(const AnimationID& id) {
    return create(id.classId, id.actionId, id.sequence, id.selfUpdate, id.playState, id.playType);
}

// The file name serves only to choose the type. The class id itself goes on to the chosen player,
// which finds its data from it.
BaseAniPlayer* BaseAniPlayer::create(int classId, int actionId, int sequence, bool selfUpdate, int playState,
                                     int playType) {
    const std::string& fileName = SceneCommonDataManager::getInstance()->getAniFileNameByClassID(classId);
    switch (getPlayerTypeByFileName(fileName)) {
    case PlayerTypeClip: return ClipAniPlayer::create(classId, actionId, sequence, selfUpdate, playState, playType);
    case PlayerTypeSpine:
        return SpineAniPlayer::create(classId, actionId, sequence, selfUpdate, playState, playType);
    // With neither data file there is no player, so callers must be ready for null.
    default: return nullptr;
    }
}

BaseAniPlayer* BaseAniPlayer::create(const std::string& fileName, int actionId, int sequence, bool selfUpdate,
                                     int playState, int playType) {
    switch (getPlayerTypeByFileName(fileName)) {
    case PlayerTypeClip: return ClipAniPlayer::create(fileName, actionId, sequence, selfUpdate, playState, playType);
    case PlayerTypeSpine:
        return SpineAniPlayer::create(fileName, actionId, sequence, selfUpdate, playState, playType);
    default: return nullptr;
    }
}

BaseAniPlayer* BaseAniPlayer::clone(bool) const { return nullptr; }
void BaseAniPlayer::resetAnimation(const AnimationID&) {}
void BaseAniPlayer::setPlayState(int, bool) {}
void BaseAniPlayer::setPlayType(int, bool) {}
void BaseAniPlayer::setActionID(int, bool, bool) {}
int BaseAniPlayer::getSequenceCount(int) const { return 0; }
void BaseAniPlayer::setSequenceID(int) {}
int BaseAniPlayer::getSuitChangeID(int) const { return 0; }
void BaseAniPlayer::setSuitChange(int, int) {}
void BaseAniPlayer::breakTrack(int) {}
int BaseAniPlayer::getKeyFrameBaseData(int) const { return 0; }
int BaseAniPlayer::getKeyFrameBaseData(int, int, int) const { return 0; }
int BaseAniPlayer::getKeyFrameCustomData(int) const { return 0; }
int BaseAniPlayer::getKeyFrameCustomData(int, int, int) const { return 0; }
eng::Rect BaseAniPlayer::getKeyFrameCustomZoneData(int) const { return kNoZone; }
eng::Rect BaseAniPlayer::getKeyFrameCustomZoneData(int, int, int) const { return kNoZone; }
bool BaseAniPlayer::isKeyFrameBaseDataExist(int) const { return false; }
bool BaseAniPlayer::isKeyFrameBaseDataExist(int, int, int) const { return false; }
bool BaseAniPlayer::isKeyFrameCustomDataExist(int) const { return false; }
bool BaseAniPlayer::isKeyFrameCustomDataExist(int, int, int) const { return false; }
bool BaseAniPlayer::isKeyFrameCustomZoneDataExist(int) const { return false; }
bool BaseAniPlayer::isKeyFrameCustomZoneDataExist(int, int, int) const { return false; }
void BaseAniPlayer::setShowColAtkBoxRect(bool, bool) {}
void BaseAniPlayer::setShowCustomZoneBox(int, bool, const eng::Color4F&) {}
void BaseAniPlayer::setEventNameListener(EventNameListener) {}
BaseAniPlayer::Polygons BaseAniPlayer::getCollisionPolygons(const std::string&) const { return {}; }

void BaseAniPlayer::setFlippedX(bool flipped) {
    // The flag goes up only on a real change and stays up when the same value is set again. The
    // comparison has to come before the assignment below.
    if (flipped != _flippedX) _flipChanged = true;
    _flippedX = flipped;
}

// Switches the scheduled update along with the flag. What the flag means is up to the derived
// class: ClipAniPlayer steps in visit when it is true and in update when it is false.
void BaseAniPlayer::setSelfUpdate(bool selfUpdate) {
    _selfUpdate = selfUpdate;
    if (selfUpdate) {
        scheduleUpdate();
    } else {
        unscheduleUpdate();
    }
}

void BaseAniPlayer::setCustomBlendFunc(const eng::BlendFunc& blend) {
    // A separate flag is needed because _blend always holds a usable value and so cannot itself
    // say that none was chosen.
    _customBlend = true;
    _blend = blend;
}

// The skin name is ignored at this level; only the function is kept, replacing the one set before.
void BaseAniPlayer::setI18nFunc(I18nFunction function, const std::string&) { _i18n = std::move(function); }

void BaseAniPlayer::callPlayOver(void* argument) {
    // Without the copy, a callback that calls setPlayOverFunction would destroy the function
    // object while it is still running.
    const PlayOverFunction function = _playOverFunction;
    if (function) function(argument);
}

} // namespace qk
