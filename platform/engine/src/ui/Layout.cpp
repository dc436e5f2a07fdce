/*
 * Places children in a row or a column, clips them to its own rectangle on request and draws an
 * optional solid background. doLayout assigns positions in child order, while visit wraps the
 * whole subtree in a clip and draw emits just the background.
 */
#include "eng/ui/Layout.h"

#include <cmath>

#include "eng/Create.h"
#include "eng/Renderer.h"

namespace eng {
namespace ui {

Layout* Layout::create() {
    return finishCreate(new (std::nothrow) Layout(), [](Layout* l) { return l->init(); });
}

void Layout::doLayout() {
    if (_layoutType == Type::Absolute) return;
    float along = 0;
    for (Node* child : _children) {
        // Uses the scaled size, so an enlarged child takes up correspondingly more room.
        const Size size(child->getContentSize().width * std::fabs(child->getScaleX()),
                        child->getContentSize().height * std::fabs(child->getScaleY()));
        const Vec2 anchor = child->isIgnoreAnchorPointForPosition() ? Vec2() : child->getAnchorPoint();
        if (_layoutType == Type::Vertical) {
            // Advances first because y grows upwards and the child hangs below the previous one.
            // In a layout 100 high, a child 20 high with anchor 0.5 goes to y = 100 - 20 + 10 = 90
            // and covers 80 to 100.
            along += size.height;
            child->setPosition(Vec2(anchor.x * size.width, _contentSize.height - along + anchor.y * size.height));
        } else {
            child->setPosition(Vec2(along + anchor.x * size.width, _contentSize.height - size.height + anchor.y * size.height));
            along += size.width;
        }
    }
}

void Layout::visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    const Mat4 world = parentTransform * getNodeToParentTransform();
    // The push needs its matching pop after the subtree, and a hidden layout returns before
    // either.
    renderer.pushClip(ClipShape::rectangle(getId(), world, _contentSize));
    Widget::visit(renderer, parentTransform, parentFlags);
    renderer.popClip();
}

void Layout::draw(Renderer& renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    if (_backGroundColorType != BackGroundColorType::Solid) return;
    DrawCommand c = DrawCommand::fromNode(DrawCommand::Kind::Rect, *this, transform);
    c.color = _backGroundColor;
    // Adding 127 rounds to nearest: opacities 128 and 127 give 16256 / 255, stored as 64 instead
    // of 63.
    c.opacity = static_cast<uint8_t>((static_cast<unsigned>(_backGroundColorOpacity) * getDisplayedOpacity() + 127) / 255);
    renderer.addCommand(std::move(c));
}

} // namespace ui
} // namespace eng
