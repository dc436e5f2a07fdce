#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "eng/Event.h"
#include "eng/Math.h"
#include "eng/Ref.h"

namespace eng {

class Touch;

enum class FitPolicy { FixedWidth, FixedHeight, None };

struct SurfaceAttributes {
    int red = 5, green = 6, blue = 5, alpha = 0, depth = 16, stencil = 0, multisampling = 0;
    bool operator==(const SurfaceAttributes& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha && depth == o.depth &&
               stencil == o.stencil && multisampling == o.multisampling;
    }
};

// The surface the game draws on, and the door for touches and keys.
class RenderView : public Ref {
public:
    // Takes the frame size the host gave (Platform::setFrameSize).
    static RenderView* create(const std::string& name);

    const std::string& getName() const { return _name; }
    const Size& getFrameSize() const { return _frameSize; }
    void setFrameSizeForTests(const Size& size);

    void setDesignResolution(float width, float height, FitPolicy policy);
    // The design size after the fit.
    const Size& getDesignResolution() const { return _designSize; }
    const Size& getRequestedDesignResolution() const { return _requestedDesignSize; }
    FitPolicy getFitPolicy() const { return _policy; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    Rect getViewport() const { return Rect(Vec2(), _frameSize); }
    Size getVisibleSize() const { return _designSize; }
    Vec2 getVisibleOrigin() const { return Vec2(); }

    static void setSurfaceAttributes(const SurfaceAttributes& attributes);
    static SurfaceAttributes getSurfaceAttributes();
    // Puts the process-wide surface attributes back to their default.
    static void resetForTests();

    // View points: frame pixels from the top left, y down.
    Vec2 viewToScene(const Vec2& viewPoint) const;
    Vec2 sceneToView(const Vec2& scenePoint) const;

    // Dispatched synchronously. A began for an id already down, or a move or
    // end for an id that is not down, is ignored.
    void handleTouchesBegin(int count, const intptr_t ids[], const float xs[], const float ys[]);
    void handleTouchesMove(int count, const intptr_t ids[], const float xs[], const float ys[]);
    void handleTouchesEnd(int count, const intptr_t ids[], const float xs[], const float ys[]);
    void handleTouchesCancel(int count, const intptr_t ids[], const float xs[], const float ys[]);
    void injectTouch(TouchPhase phase, intptr_t id, const Vec2& scenePoint);
    void handleKey(KeyCode code, bool pressed);

    // Ends every touch that is down with a cancel.
    void cancelAllTouches();
    std::size_t touchesDownForTests() const { return _touches.size(); }

private:
    RenderView() = default;
    ~RenderView() override;
    void handleTouches(TouchPhase phase, int count, const intptr_t ids[], const float xs[], const float ys[]);
    void handleTouchPoints(TouchPhase phase, int count, const intptr_t ids[], const Vec2 views[], const Vec2 scenes[]);
    int lowestFreeTouchId() const;

    std::string _name;
    Size _frameSize;
    Size _designSize;
    Size _requestedDesignSize;
    FitPolicy _policy = FitPolicy::None;
    float _scaleX = 1, _scaleY = 1;
    std::map<intptr_t, Touch*> _touches;
};

} // namespace eng
