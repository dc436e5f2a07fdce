/*
 * Keeps one sprite per map area and cross-fades between them, one change at a time. Requests enter
 * a short queue, or a separate held list while the panel is on hold, and a scheduled tick takes
 * the next one when no fade is running. showEffect starts the fade and fadeOver ends it, makes the
 * target the current picture and tells the listener. _fading is what keeps two changes from
 * overlapping, so it must be cleared on the way out of each fade.
 */
#include "game/node/BackgroundPanel.h"

#include <algorithm>
#include <new>

#include "app/runData/RunDataManager.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Sprite.h"
#include "profile/GameData.h"

namespace {

const std::map<int, vesk::MapBGData>& areaRecords() {
    // Stands in when the records are absent, so the returned reference stays valid after the call
    // and callers can just test for an empty map.
    static const std::map<int, vesk::MapBGData> kNone;
    const auto* records = vesk::RunDataManager::getInstance()->getRunData<vesk::RDMapBackGround>();
    return records ? records->getAllData() : kNone;
}

} // namespace

BackgroundPanel* BackgroundPanel::create(const vesk::MapBGData& data) {
    return eng::finishCreate(new (std::nothrow) BackgroundPanel(), [&](BackgroundPanel* p) { return p->initWithData(data); });
}

bool BackgroundPanel::initWithData(const vesk::MapBGData& data) {
    if (!eng::Node::init()) return false;
    _currentData = data;
    const auto& areas = areaRecords();
    // Walks the indexes 0 to size - 1 rather than the map itself, because _pictures is addressed
    // by area id. All start hidden; the one for data.id is shown after the loop.
    for (int i = 0; i < static_cast<int>(areas.size()); ++i) {
        auto it = areas.find(i);
        eng::Sprite* picture = it == areas.end() ? nullptr : eng::Sprite::create(it->second.image);
        // A missing picture keeps its place, so indexes stay area indexes.
        if (!picture) picture = eng::Sprite::create();
        if (!picture) return false;
        picture->setOpacity(0);
        picture->setVisible(false);
        addChild(picture, _pictureZOrder);
        _pictures.push_back(picture);
    }
    _currentIndex = data.id;
    if (eng::Sprite* shown = getPicture(_currentIndex)) {
        shown->setVisible(true);
        shown->setOpacity(255);
    }
    setPercentVertical(_currentIndex, _percent);
    showGradualChangeEffect();
    return true;
}

eng::Sprite* BackgroundPanel::getPicture(int index) const {
    if (index < 0 || index >= static_cast<int>(_pictures.size())) return nullptr;
    return _pictures[static_cast<std::size_t>(index)];
}

eng::Size BackgroundPanel::getPictureSize() const {
    const eng::Sprite* shown = getPicture(_currentIndex);
    return shown ? shown->getContentSize() : eng::Size();
}

// Percent 50 centres the picture and 0 and 100 move it by the full slack either way. A picture
// 2000 high in a visible height of 1600 has a slack of 200, so 0 gives y 200, 25 gives 100 and 100
// gives -200.
void BackgroundPanel::setPercentVertical(int index, float percent) {
    _percent = percent;
    eng::Sprite* picture = getPicture(index);
    if (!picture) return;
    const float visibleHeight = eng::Director::instance()->getVisibleSize().height;
    const float slack = picture->getContentSize().height / 2 - visibleHeight / 2;
    picture->setPositionY((percent - 50) / -50 * slack);
}

void BackgroundPanel::addBackgroundToQueue(const vesk::MapBGData& data) {
    if (_hold) {
        _held.push_back(data);
        return;
    }
    // Dropped only when nothing is waiting. With a change queued the panel will have moved on by
    // then, so a request for the present area still counts.
    if (data == _currentData && _queue.empty()) return;
    // Keeps the newest requests: with A and B waiting, C pushes out A and leaves B and C, while
    // another B leaves A and B.
    if (_queue.size() > 1) {
        if (_queue.back() == data) _queue.pop_back();
        else _queue.pop_front();
    }
    if (_queue.empty() || _queue.back() != data) _queue.push_back(data);
}

void BackgroundPanel::setChangeOverListener(std::function<void()> listener, bool once) {
    _changeOver = std::move(listener);
    _once = once;
}

void BackgroundPanel::showGradualChangeEffect() {
    unschedule(kTickKey);
    schedule([this](float) { tick(); }, kTickSeconds, kTickKey);
}

void BackgroundPanel::tick() {
    // After a hold ends, one held request per tick moves to the queue, the latest first.
    if (!_hold && !_held.empty()) {
        _queue.push_back(_held.back());
        _held.pop_back();
    }
    if (_fading || _queue.empty()) return;
    _fading = true;
    // _currentData changes as the fade starts but _currentIndex only when it ends, so during a
    // fade the data already describes the target while the index still names the old picture.
    _currentData = _queue.front();
    _queue.pop_front();
    _targetIndex = _currentData.id;
    GameData::getInstance()->setCurrentBackgroundId(_targetIndex);
    if (eng::Sprite* target = getPicture(_targetIndex)) {
        target->setOpacity(0);
        target->setVisible(true);
    }
    showEffect(_fadeDuration);
}

// When both indexes name the same picture it stays opaque and nothing fades, yet the delay and
// fadeOver still run, so the listener is told in that case too.
void BackgroundPanel::showEffect(float seconds) {
    eng::Sprite* current = getPicture(_currentIndex);
    eng::Sprite* target = getPicture(_targetIndex);
    if (current && current != target) {
        current->setOpacity(255);
        current->runAction(eng::FadeOut::create(seconds));
    }
    if (target) {
        target->setOpacity(current == target ? 255 : 0);
        if (current != target) target->runAction(eng::FadeIn::create(seconds));
    }
    runAction(eng::Sequence::create(eng::DelayTime::create(seconds), eng::CallFunc::create([this] { fadeOver(); }),
                                    nullptr));
}

void BackgroundPanel::fadeOver() {
    eng::Sprite* current = getPicture(_currentIndex);
    eng::Sprite* target = getPicture(_targetIndex);
    if (target) target->setOpacity(255);
    if (current && current != target) {
        // Stops the fade-out before the final values are set, so a last step of it can't overwrite
        // them.
        current->stopAllActions();
        current->setOpacity(0);
        current->setVisible(false);
    }
    _currentIndex = _targetIndex;
    if (_changeOver) {
        // Copied first: the listener may set the next one.
        std::function<void()> listener = _changeOver;
        // Cleared before the call, since clearing afterwards would wipe a listener set from inside
        // it.
        if (_once) _changeOver = nullptr;
        listener();
    }
    // Cleared after the listener returns, so requests it makes are queued and begin on a later
    // tick.
    _fading = false;
}

void BackgroundPanel::changeBackGroundToIndex(int index, std::function<void()> callback) {
    const auto& areas = areaRecords();
    if (areas.empty()) {
        if (callback) callback();
        return;
    }
    // With six areas, index 9 becomes 5 and -1 becomes 0.
    index = std::max(0, std::min(index, static_cast<int>(areas.size()) - 1));
    auto it = areas.find(index);
    if (it == areas.end()) {
        if (callback) callback();
        return;
    }
    // The area shown with nothing queued queues nothing, so no fade would end it.
    const bool nothingToFade = !_hold && !_fading && _queue.empty() && _held.empty() && it->second == _currentData;
    // nothingToFade had to be worked out before this call, which changes the queues it tests.
    addBackgroundToQueue(it->second);
    setPercentVertical(index, 0);
    if (nothingToFade) {
        if (callback) callback();
        return;
    }
    setChangeOverListener(std::move(callback), true);
}
