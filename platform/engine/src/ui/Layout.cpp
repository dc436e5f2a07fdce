#include "eng/ui/Layout.h"

#include "eng/Create.h"
#include "eng/Renderer.h"

namespace eng {
namespace ui {

Layout* Layout::create() {
    return finishCreate(new (std::nothrow) Layout(), [](Layout* l) { return l->init(); });
}

void Layout::visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    const Mat4 world = parentTransform * getNodeToParentTransform();
    renderer.pushClip(ClipShape::rectangle(getId(), world, _contentSize));
    Widget::visit(renderer, parentTransform, parentFlags);
    renderer.popClip();
}

void Layout::draw(Renderer& renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    if (_backGroundColorType != BackGroundColorType::Solid) return;
    DrawCommand c = DrawCommand::fromNode(DrawCommand::Kind::Rect, *this, transform);
    c.color = _backGroundColor;
    c.opacity = static_cast<uint8_t>((static_cast<unsigned>(_backGroundColorOpacity) * getDisplayedOpacity() + 127) / 255);
    renderer.addCommand(std::move(c));
}

} // namespace ui
} // namespace eng
