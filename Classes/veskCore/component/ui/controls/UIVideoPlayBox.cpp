/*
 * Plays a video inside a layout control and keeps a list of the live boxes so that all can be
 * paused and resumed together. playVideo stores the source and starts the player; the player's
 * events come back to completed() or the failure callback. A box enters the list only once it has
 * a player, so the pause and resume loops use _player without a check.
 */
#include "veskCore/component/ui/controls/UIVideoPlayBox.h"

#include <algorithm>
#include <vector>

#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

namespace qk {

namespace {

std::vector<UIVideoPlayBox*>& liveBoxes() {
    // Holds plain pointers without owning the boxes, so the destructor has to take each box out.
    static std::vector<UIVideoPlayBox*> boxes;
    return boxes;
}

} // namespace

UIVideoPlayBox::UIVideoPlayBox(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!initBox(form, element, data, 3, 4)) return;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    _player = eng::ui::VideoPlayer::create();
    if (!_player) return;
    _player->setContentSize(getContentSize());
    _player->addEventListener([this](eng::Ref*, eng::ui::VideoPlayer::EventType type) {
        if (type == eng::ui::VideoPlayer::EventType::Completed) completed();
        if (type == eng::ui::VideoPlayer::EventType::Error && _failed) {
            // The callback may drop the last reference to this box; keep holds it until the call
            // has returned.
            eng::RefPtr<UIBase> keep(this);
            _failed(this);
        }
    });
    addChild(_player.get());
    _loop = layout.getInt(data, 2) == 1;
    _firstDoneAction = layout.getInt(data, 5, -1);
    // Listed before playback starts, so a box that plays from its layout is already known to the
    // pause call.
    UIVideoPlayBoxCache::add(this);
    const std::string source = layout.getString(data, 1);
    if (!source.empty()) playVideo(layout.getInt(data, 0), source);
}

UIVideoPlayBox::~UIVideoPlayBox() { UIVideoPlayBoxCache::remove(this); }

void UIVideoPlayBox::playVideo(int sourceType, const std::string& source, const CompletedFunc& done) {
    if (!_player) return;
    _sourceType = sourceType;
    _source = source;
    _done = done;
    setSource();
    _player->play();
}

void UIVideoPlayBox::setSource() {
    if (_sourceType == SourceAddress) {
        _player->setURL(_source);
    } else {
        _player->setFileName(_source);
    }
}

void UIVideoPlayBox::completed() {
    // The action and the callback below may both release the box, and the code after them still
    // uses its members.
    eng::RefPtr<UIBase> keep(this);
    if (!_doneOnce) {
        // Set before the action runs, so the action is started for the first completion only,
        // however often the video loops.
        _doneOnce = true;
        if (_firstDoneAction >= 0) VelaActionDataManager::getInstance()->runActionByNode(this, _firstDoneAction);
    }
    if (_done) _done(this);
    if (_loop) {
        // A loop sets the source again, returns to the start and then plays.
        setSource();
        _player->seekTo(0);
        _player->play();
    } else {
        _player->stop();
    }
}

void UIVideoPlayBoxCache::add(UIVideoPlayBox* box) { liveBoxes().push_back(box); }

void UIVideoPlayBoxCache::remove(UIVideoPlayBox* box) {
    auto& boxes = liveBoxes();
    // Erasing a box that is not listed does nothing, which covers a box without a player and one
    // removed earlier by clear().
    boxes.erase(std::remove(boxes.begin(), boxes.end(), box), boxes.end());
}

void UIVideoPlayBoxCache::pauseAllVideoBoxPlayingStatus() {
    for (UIVideoPlayBox* box : liveBoxes()) {
        // Notes whether the box was playing at this moment, so that resuming leaves a box that was
        // idle alone.
        box->_pausedByCache = box->_player->isPlaying();
        if (box->_pausedByCache) box->_player->pause();
    }
}

void UIVideoPlayBoxCache::resumeAllVideoBoxStatus() {
    for (UIVideoPlayBox* box : liveBoxes()) {
        if (box->_pausedByCache) box->_player->resume();
        box->_pausedByCache = false;
    }
}

void UIVideoPlayBoxCache::clear() { liveBoxes().clear(); }

std::size_t UIVideoPlayBoxCache::size() { return liveBoxes().size(); }

} // namespace qk
