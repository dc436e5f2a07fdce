#pragma once

#include <string>

#include "eng/Math.h"
#include "eng/Node.h"

namespace eng {

class Texture2D;

namespace ui {

enum class TextureResType { Local, SheetFrame };

// A horizontal bar that shows percent / 100 of its length from one end.
// Headless it records one Quad whose corners are the visible part.
class LoadingBar : public Node {
public:
    enum class Direction { Left, Right };

    static LoadingBar* create();
    // A missing texture is logged and leaves the bar empty; it still draws nothing.
    static LoadingBar* create(const std::string& texture, TextureResType type = TextureResType::Local,
                              float percent = 0);
    bool init() override;

    // The content size becomes the texture's, unless scale9 is on and a size was set.
    void loadTexture(const std::string& texture, TextureResType type = TextureResType::Local);
    const std::string& getTextureFile() const { return _file; }
    Texture2D* getTexture() const { return _texture; }

    // Left fills from the left edge, Right from the right edge.
    void setDirection(Direction direction) { _direction = direction; }
    Direction getDirection() const { return _direction; }
    // Clamped to 0..100; NaN counts as 0.
    void setPercent(float percent);
    float getPercent() const { return _percent; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9; }
    void setCapInsets(const Rect& capInsets) { _capInsets = capInsets; }
    const Rect& getCapInsets() const { return _capInsets; }
    void setContentSize(const Size& size) override;

    // The visible part in the bar's own space.
    Rect visibleRect() const;

    void draw(Renderer& renderer, const Mat4& transform, uint32_t flags) override;

protected:
    LoadingBar() = default;
    ~LoadingBar() override;

    Texture2D* _texture = nullptr;
    std::string _file;
    std::string _frameName;
    Rect _textureRect;
    Direction _direction = Direction::Left;
    float _percent = 100;
    bool _scale9 = false;
    bool _userSized = false;
    Rect _capInsets;
};

} // namespace ui
} // namespace eng
