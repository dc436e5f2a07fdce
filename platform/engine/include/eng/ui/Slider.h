#pragma once

#include <functional>
#include <string>

#include "eng/Math.h"
#include "eng/ui/LoadingBar.h"
#include "eng/ui/Widget.h"

namespace eng {

class Texture2D;

namespace ui {

// A horizontal slider: bar, progress and ball. It claims touches that begin
// inside its content rectangle and swallows them. A touch sets
// percent = clamp(local x / width × maximum). Touch is on from the start. Headless it records three
// Quads: the bar, the progress part and the ball.
class Slider : public Widget {
public:
    enum class EventType { PercentChanged = 0, BallDown = 1, BallUp = 2, BallCancel = 3 };
    using Callback = std::function<void(Ref*, EventType)>;

    static Slider* create();
    static Slider* create(const std::string& barTexture, const std::string& normalBall,
                          TextureResType type = TextureResType::Local);
    bool init() override;

    // The content size follows the bar, unless one was set.
    void loadBarTexture(const std::string& file, TextureResType type = TextureResType::Local);
    void loadProgressBarTexture(const std::string& file, TextureResType type = TextureResType::Local);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed = "",
                              const std::string& disabled = "", TextureResType type = TextureResType::Local);
    void loadSlidBallTextureNormal(const std::string& file, TextureResType type = TextureResType::Local);
    void loadSlidBallTexturePressed(const std::string& file, TextureResType type = TextureResType::Local);
    void loadSlidBallTextureDisabled(const std::string& file, TextureResType type = TextureResType::Local);

    // Clamped to 0..max; no event.
    void setPercent(int percent);
    int getPercent() const { return _percent; }
    // At least 1; the percent is clamped again.
    void setMaxPercent(int maxPercent);
    int getMaxPercent() const { return _maxPercent; }

    void addEventListener(const Callback& callback) { _callback = callback; }

    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    bool isBallPressed() const { return _pressed; }
    void setContentSize(const Size& size) override;

    // Percent for a point in the slider's own space.
    int percentForLocalX(float x) const;

    void draw(Renderer& renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Slider() = default;
    ~Slider() override;

    struct Skin {
        Texture2D* texture = nullptr;
        Rect rect;
        std::string frameName;
        void release();
    };
    bool loadSkin(Skin& skin, const std::string& file, TextureResType type, const char* what);
    void addQuad(Renderer& renderer, const Mat4& transform, const Skin& skin, const Rect& local,
                 const char* part) const;

public:
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    void percentFromTouch(Touch* touch);
    void emit(EventType type);

    Skin _bar, _progress, _ballNormal, _ballPressed, _ballDisabled;
    int _percent = 0;
    int _maxPercent = 100;
    bool _userSized = false;
    bool _enabled = true;
    bool _pressed = false;
    Callback _callback;
};

} // namespace ui
} // namespace eng
