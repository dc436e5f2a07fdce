#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "eng/Math.h"
#include "eng/Node.h"
#include "eng/Particles.h"

namespace eng {

struct DrawCommand;

// Vector shapes kept in node space and drawn as one Shapes command in world
// space. Each shape is a detail "shape<i>" of the command:
// "<kind> fill=r,g,b,a border=w:r,g,b,a points=x,y x,y ..." (colours as bytes).
class DrawNode : public Node, public BlendProtocol {
public:
    enum class ShapeKind { Polygon, Line, Segment, Dot, Circle };

    struct Shape {
        ShapeKind kind = ShapeKind::Polygon;
        // Polygons and circles: the outline, closed. Lines and segments: the two ends. Dots: the centre.
        std::vector<Vec2> points;
        Color4F fill = Color4F(0, 0, 0, 0);
        float borderWidth = 0;
        Color4F border = Color4F(0, 0, 0, 0);
        float radius = 0; // dots and segments
        // Closed shapes count as area for a clipping stencil.
        bool closed() const {
            return kind == ShapeKind::Polygon || kind == ShapeKind::Dot || kind == ShapeKind::Circle;
        }
    };

    static constexpr std::size_t kMaxPointsPerShape = 65536;
    static constexpr std::size_t kMaxShapes = 100000;
    static constexpr std::size_t kMaxTotalPoints = 1000000;
    static constexpr unsigned kMaxSegments = 4096;
    // Dots become polygons of this many sides when they act as a stencil.
    static constexpr unsigned kDotSegments = 32;

    static DrawNode* create();

    void drawSolidPoly(const Vec2* points, unsigned count, const Color4F& color);
    void drawPolygon(const Vec2* points, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    // Outline of the axis-aligned rectangle with these opposite corners, in the line width.
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // A line with round ends of the given radius.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawDot(const Vec2& position, float radius, const Color4F& color);
    // An outline of `segments` sides starting at `angle` radians.
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, const Color4F& color);
    void clear();

    // Outline width of later lines, rectangles and circles.
    void setLineWidth(float width);
    float getLineWidth() const { return _lineWidth; }

    const std::vector<Shape>& getShapes() const { return _shapes; }
    // The closed shapes as world polygons under the transform (dots as kDotSegments-gons).
    std::vector<std::vector<Vec2>> worldPolygons(const Mat4& transform) const;

    void setBlendFunc(const BlendFunc& blend) override { _blend = blend; }
    const BlendFunc& getBlendFunc() const override { return _blend; }

    void draw(Renderer& renderer, const Mat4& transform, uint32_t flags) override;

protected:
    DrawNode() = default;

    bool addShape(Shape shape);
    // The shapes in world space, for a rasterizer's picture.
    void fillPicture(DrawCommand& c, const Mat4& transform) const;

    std::vector<Shape> _shapes;
    std::size_t _pointCount = 0;
    float _lineWidth = 1;
    BlendFunc _blend = BlendFunc::AlphaPremultiplied;
};

} // namespace eng
