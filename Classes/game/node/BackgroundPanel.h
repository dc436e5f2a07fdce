#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "app/runData/RDMapRecords.h"
#include "eng/Node.h"

namespace eng {
class Sprite;
}

// One full-screen picture per map area behind the chapter map: the shown one
// slides with the scroll position, a change of area cross-fades.
class BackgroundPanel : public eng::Node {
public:
    static constexpr const char* kTickKey = "ShowGradualChangeEffect";
    static constexpr float kTickSeconds = 0.0167f;

    static BackgroundPanel* create(const vesk::MapBGData& data);

    void addBackgroundToQueue(const vesk::MapBGData& data);
    void setPercentVertical(int index, float percent);
    void setChangeOverListener(std::function<void()> listener, bool once);
    void showGradualChangeEffect();
    void showEffect(float seconds);
    // The shown picture's size; zero without one.
    eng::Size getPictureSize() const;

    // The panel side of the controller's background change by index.
    void changeBackGroundToIndex(int index, std::function<void()> callback);

    void setHold(bool hold) { _hold = hold; }
    bool isHold() const { return _hold; }
    bool isFading() const { return _fading; }
    float getPercent() const { return _percent; }
    int getCurrentIndex() const { return _currentIndex; }
    int getTargetIndex() const { return _targetIndex; }
    const vesk::MapBGData& getCurrentData() const { return _currentData; }
    const std::deque<vesk::MapBGData>& getQueue() const { return _queue; }
    const std::vector<vesk::MapBGData>& getHeld() const { return _held; }
    std::size_t getPictureCount() const { return _pictures.size(); }
    eng::Sprite* getPicture(int index) const;

protected:
    BackgroundPanel() = default;
    bool initWithData(const vesk::MapBGData& data);

private:
    void tick();
    void fadeOver();

    vesk::MapBGData _currentData;
    std::deque<vesk::MapBGData> _queue;
    std::vector<vesk::MapBGData> _held;
    bool _fading = false;
    int _pictureZOrder = 10;
    std::function<void()> _changeOver;
    bool _once = true;
    float _percent = 0;
    int _currentIndex = 0;
    int _targetIndex = 0;
    std::vector<eng::Sprite*> _pictures; // children
    float _fadeDuration = 0.7f;
    bool _hold = false;
};
