/*
 * Draws a horizontal slider from up to five textures and turns touches into a whole number between
 * 0 and a maximum. Textures come in through loadSkin, which retains them until they are replaced
 * or the slider is destroyed. A touch is mapped across the content width, and a changed value is
 * stored first and then reported to the callback. Drawing derives the progress strip and the ball
 * position from that same stored value.
 */
#include "eng/ui/Slider.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/EventListener.h"
#include "eng/Log.h"
#include "eng/Renderer.h"
#include "eng/SpriteFrame.h"
#include "eng/SpriteFrameCache.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"
#include "eng/Touch.h"

namespace eng {
namespace ui {

// Gives back the reference taken in loadSkin and clears what it filled in, so calling it again on
// an empty skin does no harm.
void Slider::Skin::release() {
    if (texture) texture->release();
    texture = nullptr;
    rect = Rect();
    frameName.clear();
}

Slider* Slider::create() {
    return finishCreate(new (std::nothrow) Slider(), [](Slider* s) { return s->init(); });
}

// The load results are ignored, so a texture that can't be loaded leaves that part undrawn but
// still yields a slider.
Slider* Slider::create(const std::string& barTexture, const std::string& normalBall, TextureResType type) {
    return finishCreate(new (std::nothrow) Slider(), [&](Slider* s) {
        if (!s->init()) return false;
        s->loadBarTexture(barTexture, type);
        s->loadSlidBallTextureNormal(normalBall, type);
        return true;
    });
}

bool Slider::init() {
    if (!Widget::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setTouchEnabled(true);
    return true;
}

Slider::~Slider() {
    for (Skin* s : {&_bar, &_progress, &_ballNormal, &_ballPressed, &_ballDisabled}) s->release();
}

// Returns true only when a new texture is in place. An empty name clears the skin on purpose,
// while a failed load logs a warning and leaves the previous skin as it was.
bool Slider::loadSkin(Skin& skin, const std::string& file, TextureResType type, const char* what) {
    if (file.empty()) {
        skin.release();
        return false;
    }
    Texture2D* texture = nullptr;
    Rect rect;
    if (type == TextureResType::SheetFrame) {
        if (SpriteFrame* frame = SpriteFrameCache::instance()->getSpriteFrameByName(file)) {
            texture = frame->getTexture();
            rect = Rect(Vec2::ZERO, frame->getOriginalSize());
        }
    } else if ((texture = Director::instance()->getTextureCache()->addImage(file))) {
        rect = Rect(Vec2::ZERO, texture->getContentSize());
    }
    if (!texture) {
        logAt(LogLevel::Warning, kLogTag, "slider: %s texture not loaded: %s", what, file.c_str());
        return false;
    }
    // Retain comes before release because the new texture may be the one the skin already holds;
    // the other order could drop its last reference.
    texture->retain();
    skin.release();
    skin.texture = texture;
    skin.rect = rect;
    if (type == TextureResType::SheetFrame) skin.frameName = file;
    return true;
}

void Slider::loadBarTexture(const std::string& file, TextureResType type) {
    // Calls the Node version so that _userSized stays false: each new bar may resize the slider
    // until someone calls setContentSize on it.
    if (loadSkin(_bar, file, type, "bar") && !_userSized) Node::setContentSize(_bar.rect.size);
}

void Slider::loadProgressBarTexture(const std::string& file, TextureResType type) {
    loadSkin(_progress, file, type, "progress");
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, TextureResType type) {
    loadSlidBallTextureNormal(normal, type);
    loadSlidBallTexturePressed(pressed, type);
    loadSlidBallTextureDisabled(disabled, type);
}

void Slider::loadSlidBallTextureNormal(const std::string& file, TextureResType type) {
    loadSkin(_ballNormal, file, type, "ball");
}

void Slider::loadSlidBallTexturePressed(const std::string& file, TextureResType type) {
    loadSkin(_ballPressed, file, type, "pressed ball");
}

void Slider::loadSlidBallTextureDisabled(const std::string& file, TextureResType type) {
    loadSkin(_ballDisabled, file, type, "disabled ball");
}

// Sends no event; PercentChanged comes from percentFromTouch.
void Slider::setPercent(int percent) { _percent = std::max(0, std::min(percent, _maxPercent)); }

// The maximum is at least 1 because draw divides by it. Setting the value again pulls it into the
// new range: 80 becomes 50 when the maximum drops to 50.
void Slider::setMaxPercent(int maxPercent) {
    _maxPercent = std::max(1, maxPercent);
    setPercent(_percent);
}

void Slider::setContentSize(const Size& size) {
    _userSized = true;
    Node::setContentSize(size);
}

// Rounds down: with width 200 and maximum 100, x = 51 gives 25.5 and so 25, while x = 260 gives
// 130, held to 100. The limits are applied before the cast, so a far-off x can't overflow the int.
int Slider::percentForLocalX(float x) const {
    const float width = getContentSize().width;
    // Returning the current value makes percentFromTouch see no change. The negated test also
    // catches a NaN width.
    if (!(width > 0) || !std::isfinite(x)) return _percent;
    const double p = std::floor(static_cast<double>(x) / width * _maxPercent);
    return static_cast<int>(std::max(0.0, std::min(p, static_cast<double>(_maxPercent))));
}

void Slider::emit(EventType type) {
    if (!_callback) return;
    // The handler may replace itself or drop the slider.
    Callback callback = _callback;
    callback(this, type);
}

bool Slider::onTouchBegan(Touch* touch, Event* event) {
    if (!_enabled) return false;
    // Keeps the slider alive to the end of the method, since percentFromTouch still uses it after
    // the BallDown handler may have dropped it.
    RefPtr<Slider> keep(this);
    if (!Widget::onTouchBegan(touch, event)) return false;
    _pressed = true;
    // BallDown goes out before the value follows the finger, so its handler can still read the old
    // percent.
    emit(EventType::BallDown);
    percentFromTouch(touch);
    return true;
}

void Slider::onTouchMoved(Touch* touch, Event* event) {
    RefPtr<Slider> keep(this);
    Widget::onTouchMoved(touch, event);
    if (touch) percentFromTouch(touch);
}

void Slider::onTouchEnded(Touch* touch, Event* event) {
    RefPtr<Slider> keep(this);
    Widget::onTouchEnded(touch, event);
    // Cleared before the event, so the handler finds the press already over.
    _pressed = false;
    emit(EventType::BallUp);
}

void Slider::onTouchCancelled(Touch* touch, Event* event) {
    RefPtr<Slider> keep(this);
    Widget::onTouchCancelled(touch, event);
    _pressed = false;
    emit(EventType::BallCancel);
}

// Moves that stay within one step send nothing. The new value is stored before the event so that
// the handler reads it.
void Slider::percentFromTouch(Touch* touch) {
    const int next = percentForLocalX(convertToNodeSpace(touch->getLocation()).x);
    if (next == _percent) return;
    _percent = next;
    emit(EventType::PercentChanged);
}

// Corners run from the minimum point along x, then up y, and back; the texels must follow the same
// order.
void Slider::addQuad(Renderer& renderer, const Mat4& transform, const Skin& skin, const Rect& r,
                     const char* part) const {
    DrawCommand c = DrawCommand::fromNode(DrawCommand::Kind::Quad, *this, transform);
    c.textureId = skin.texture->getId();
    c.textureKey = skin.texture->getKey();
    c.spriteFrameName = skin.frameName;
    c.corners = {transform.transformPoint(Vec2(r.minX(), r.minY())), transform.transformPoint(Vec2(r.maxX(), r.minY())),
                 transform.transformPoint(Vec2(r.maxX(), r.maxY())), transform.transformPoint(Vec2(r.minX(), r.maxY()))};
    c.details["part"] = part;
    c.details["percent"] = std::to_string(_percent);
    if (renderer.isRasterizing()) {
        c.picture.filled = true;
        Rect rect = skin.rect;
        if (rect.size.width <= 0 || rect.size.height <= 0) rect = Rect(Vec2(), skin.texture->getContentSize());
        TexturedQuad q;
        q.corners = c.corners;
        q.texels = frameTexels(rect, false, false, false);
        c.picture.quads.push_back(q);
    }
    renderer.addCommand(std::move(c));
}

void Slider::draw(Renderer& renderer, const Mat4& transform, uint32_t /*flags*/) {
    const Size& s = getContentSize();
    if (_bar.texture) addQuad(renderer, transform, _bar, Rect(0, 0, s.width, s.height), "bar");
    // With width 200 and 25 of 100, x is 50 and a ball 20 wide spans 40 to 60. At either end half
    // the ball hangs over the bar.
    const float x = s.width * static_cast<float>(_percent) / static_cast<float>(_maxPercent);
    // The whole progress texture is squeezed into the filled width, not cropped to it.
    if (_progress.texture) addQuad(renderer, transform, _progress, Rect(0, 0, x, s.height), "progress");
    // Disabled wins over pressed, and a state without its own texture falls back to the normal
    // ball.
    const Skin* ball = &_ballNormal;
    if (!_enabled && _ballDisabled.texture) ball = &_ballDisabled;
    else if (_pressed && _ballPressed.texture) ball = &_ballPressed;
    if (ball->texture) {
        const Size& b = ball->rect.size;
        addQuad(renderer, transform, *ball, Rect(x - b.width / 2, (s.height - b.height) / 2, b.width, b.height),
                "ball");
    }
}

} // namespace ui
} // namespace eng
