#pragma once

#include <functional>
#include <string>

#include "eng/ProgressTimer.h"
#include "eng/ui/LoadingBar.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/ui/controls/UICheckBox.h"

namespace vesk {

// The engine's loading bar in four directions: 0 fills left to right, 1 right
// to left, 2 top to bottom, 3 bottom to top. A vertical bar is the horizontal
// one turned by a quarter, its length along the control's height.
class LoadingBarExtend : public eng::ui::LoadingBar {
public:
    static LoadingBarExtend* create(const std::string& picture, eng::ui::TextureResType type, float percent);
    void setDirection(int direction);
    int getDirection() const { return _direction; }
    // The bar's size as the control sees it (width along x, height along y).
    void setBarSize(const eng::Size& size);

private:
    int _direction = 0;
    eng::Size _barSize;
};

// Control type 4 of the game: a main bar and an optional trailing bar that catches up over frames.
class LocalProgressBar : public qk::CreateT<LocalProgressBar, qk::UIProgressBar> {
public:
    LocalProgressBar() = default;
    LocalProgressBar(const std::string& form, const std::string& element, const qk::UISourceControlData& data) {
        initWith(form, element, data);
    }
    using qk::UIProgressBar::setPercent;
    void setPercent(float percent, bool immediate = false) override;
    void setDirection(int direction);
    void update(float dt) override;
    void setUpdateCallback(std::function<void(float)> callback) { _callback = std::move(callback); }

    LoadingBarExtend* getBaseBar() const { return _bar.get(); }
    LoadingBarExtend* getTrackBar() const { return _track.get(); }
    // Set instead of the loading bars when the control draws with progress timers.
    eng::ProgressTimer* getBaseTimer() const { return _barTimer.get(); }
    eng::ProgressTimer* getTrackTimer() const { return _trackTimer.get(); }
    float getPercent() const override { return _target; }
    float getTrackPercent() const;

protected:
    bool initWith(const std::string& form, const std::string& element, const qk::UISourceControlData& data);

private:
    LoadingBarExtend* makeBar(const std::string& picture, uint32_t colour, const eng::Vec2& at, int z);
    eng::ProgressTimer* makeTimer(const std::string& picture, uint32_t colour, const eng::Vec2& at, int z);
    bool hasTrack() const { return _track || _trackTimer; }
    void setTrackPercent(float percent);

    eng::RefPtr<LoadingBarExtend> _bar;
    eng::RefPtr<LoadingBarExtend> _track;
    eng::RefPtr<eng::ProgressTimer> _barTimer;
    eng::RefPtr<eng::ProgressTimer> _trackTimer;
    eng::RefPtr<qk::AniPlayer> _decoration;
    bool _frameNames = false;
    float _target = -1;
    float _trackStart = 0;
    int _remaining = 0;
    int _length = 0;
    std::function<void(float)> _callback;
};

} // namespace vesk
