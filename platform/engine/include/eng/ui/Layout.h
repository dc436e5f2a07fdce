#pragma once

#include "eng/Math.h"
#include "eng/ui/Widget.h"

namespace eng {
namespace ui {

// A widget container. It may clip its children to its content rectangle and
// may draw a solid background colour under them.
class Layout : public Widget {
public:
    enum class BackGroundColorType { None, Solid };
    // Absolute leaves the children where they are; Vertical stacks them from the top edge down,
    // each at the left edge; Horizontal lines them up from the left edge, each at the top edge.
    enum class Type { Absolute, Vertical, Horizontal };

    static Layout* create();

    virtual void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }
    bool isClippingEnabled() const { return _clippingEnabled; }

    void setBackGroundColorType(BackGroundColorType type) { _backGroundColorType = type; }
    BackGroundColorType getBackGroundColorType() const { return _backGroundColorType; }
    void setBackGroundColor(const Color3B& color) { _backGroundColor = color; }
    const Color3B& getBackGroundColor() const { return _backGroundColor; }
    void setBackGroundColorOpacity(uint8_t opacity) { _backGroundColorOpacity = opacity; }
    uint8_t getBackGroundColorOpacity() const { return _backGroundColorOpacity; }

    void setLayoutType(Type type) { _layoutType = type; }
    Type getLayoutType() const { return _layoutType; }
    // Places the children by the layout type, in child order, by their scaled content sizes.
    virtual void doLayout();

    void visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // The background, as a Rect command with the layout's own id.
    void draw(Renderer& renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Layout() = default;
    bool clipsChildren() const override { return _clippingEnabled; }

    Type _layoutType = Type::Absolute;
    bool _clippingEnabled = false;
    BackGroundColorType _backGroundColorType = BackGroundColorType::None;
    Color3B _backGroundColor = Color3B::White;
    uint8_t _backGroundColorOpacity = 255;
};

} // namespace ui
} // namespace eng
