/*
 * Collects vector shapes in node coordinates and turns them into one render command per draw. The
 * drawing calls build a Shape and hand it to addShape, which enforces the limits and keeps the
 * running point total. Shapes stay until clear, so every later draw emits them again. The command
 * carries a text description of each shape and the transformed corners of their bounds, while
 * fillPicture adds the geometry itself only for a rasterizing renderer.
 */
#include "eng/DrawNode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "eng/Create.h"
#include "eng/Log.h"
#include "eng/Renderer.h"

namespace eng {

namespace {

bool finitePoint(const Vec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

const char* shapeKindName(DrawNode::ShapeKind kind) {
    switch (kind) {
    case DrawNode::ShapeKind::Polygon: return "polygon";
    case DrawNode::ShapeKind::Line: return "line";
    case DrawNode::ShapeKind::Segment: return "segment";
    case DrawNode::ShapeKind::Dot: return "dot";
    case DrawNode::ShapeKind::Circle: return "circle";
    }
    return "?";
}

std::string colorBytes(const Color4F& c) {
    Color4B b(c);
    return std::to_string(b.r) + "," + std::to_string(b.g) + "," + std::to_string(b.b) + "," + std::to_string(b.a);
}

std::string num(float v) {
    // %g keeps at most six significant digits and drops trailing zeros, so 1.0f gives "1" and
    // 0.25f gives "0.25"; the longest such text fits the buffer.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// Spaces the points evenly from angle, in radians, without repeating the first at the end. Four
// segments with radius 10 around the origin give about (10,0), (0,10), (-10,0) and (0,-10).
// Callers must pass a nonzero segment count, since it is a divisor.
std::vector<Vec2> ring(const Vec2& center, float radius, float angle, unsigned segments, float sx, float sy) {
    std::vector<Vec2> out;
    out.reserve(segments);
    const float step = 2 * kPi / static_cast<float>(segments);
    for (unsigned i = 0; i < segments; ++i) {
        const float a = angle + step * static_cast<float>(i);
        out.emplace_back(center.x + radius * std::cos(a) * sx, center.y + radius * std::sin(a) * sy);
    }
    return out;
}

} // namespace

DrawNode* DrawNode::create() {
    return finishCreate(new (std::nothrow) DrawNode(), [](DrawNode* n) { return n->init(); });
}

// Every check comes before the first change to a member, so a refused shape leaves the node as it
// was.
bool DrawNode::addShape(Shape shape) {
    if (_shapes.size() >= kMaxShapes) {
        logAt(LogLevel::Warning, kLogTag, "draw node: more than %zu shapes refused", kMaxShapes);
        return false;
    }
    // An accepted shape has at least one point, which lets later code call points.front() without
    // a check.
    if (shape.points.empty() || shape.points.size() > kMaxPointsPerShape ||
        _pointCount + shape.points.size() > kMaxTotalPoints) {
        logAt(LogLevel::Warning, kLogTag, "draw node: shape of %zu points refused", shape.points.size());
        return false;
    }
    for (const Vec2& p : shape.points) {
        if (!finitePoint(p)) {
            logAt(LogLevel::Warning, kLogTag, "draw node: shape with a non-finite point refused");
            return false;
        }
    }
    if (!std::isfinite(shape.radius) || !std::isfinite(shape.borderWidth)) {
        logAt(LogLevel::Warning, kLogTag, "draw node: shape with a non-finite size refused");
        return false;
    }
    // The size must be added before the move below, which takes the points out of shape.
    _pointCount += shape.points.size();
    _shapes.push_back(std::move(shape));
    return true;
}

void DrawNode::drawSolidPoly(const Vec2* points, unsigned count, const Color4F& color) {
    // The count is tested here as well as in addShape because assign would already have read that
    // many points from the caller's array.
    if (!points || count == 0 || count > kMaxPointsPerShape) {
        logAt(LogLevel::Warning, kLogTag, "draw node: polygon of %u points refused", count);
        return;
    }
    Shape s;
    s.kind = ShapeKind::Polygon;
    s.points.assign(points, points + count);
    s.fill = color;
    addShape(std::move(s));
}

void DrawNode::drawPolygon(const Vec2* points, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    if (!points || count <= 0 || static_cast<std::size_t>(count) > kMaxPointsPerShape) {
        logAt(LogLevel::Warning, kLogTag, "draw node: polygon of %d points refused", count);
        return;
    }
    Shape s;
    s.kind = ShapeKind::Polygon;
    s.points.assign(points, points + count);
    s.fill = fillColor;
    // A negative width becomes 0. NaN passes through, as NaN < 0 is false, and addShape then
    // refuses the shape.
    s.borderWidth = std::max(borderWidth, 0.0f);
    s.border = borderColor;
    addShape(std::move(s));
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // The corners go round the edge, not across it: (0,0) and (10,5) give (0,0), (10,0), (10,5),
    // (0,5).
    const Vec2 pts[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    // The line width is copied into the shape, so a later setLineWidth affects new shapes only.
    drawPolygon(pts, 4, Color4F(0, 0, 0, 0), _lineWidth, color);
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    const Vec2 pts[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(pts, 4, color);
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    Shape s;
    s.kind = ShapeKind::Line;
    s.points = {origin, destination};
    s.borderWidth = _lineWidth;
    // A line keeps its colour in border, whereas a segment keeps it in fill; fillPicture picks the
    // stroke colour accordingly.
    s.border = color;
    addShape(std::move(s));
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    Shape s;
    s.kind = ShapeKind::Segment;
    s.points = {from, to};
    s.radius = std::max(radius, 0.0f);
    s.fill = color;
    addShape(std::move(s));
}

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    Shape s;
    s.kind = ShapeKind::Dot;
    s.points = {position};
    s.radius = std::max(radius, 0.0f);
    s.fill = color;
    addShape(std::move(s));
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                          const Color4F& color) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                          float scaleX, float scaleY, const Color4F& color) {
    // These values are tested before ring, which allocates by segments and divides by it. The
    // center is left to addShape, which sees it through the computed points.
    if (segments == 0 || segments > kMaxSegments || !std::isfinite(angle) || !std::isfinite(radius) ||
        !std::isfinite(scaleX) || !std::isfinite(scaleY)) {
        logAt(LogLevel::Warning, kLogTag, "draw node: circle of %u segments refused", segments);
        return;
    }
    Shape s;
    s.kind = ShapeKind::Circle;
    s.points = ring(center, radius, angle, segments, scaleX, scaleY);
    s.borderWidth = _lineWidth;
    s.border = color;
    // Copied out now because the move below takes the points away from s.
    const Vec2 first = s.points.front();
    // The line to the center is a separate shape, so it is skipped when the circle is refused and
    // may itself be refused when the limits are reached.
    if (!addShape(std::move(s))) return;
    if (drawLineToCenter) drawLine(first, center, color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments,
                               const Color4F& color) {
    if (segments == 0 || segments > kMaxSegments || !std::isfinite(angle) || !std::isfinite(radius)) {
        logAt(LogLevel::Warning, kLogTag, "draw node: circle of %u segments refused", segments);
        return;
    }
    Shape s;
    // Stored as a polygon, since the Circle kind is drawn as an outline without a fill.
    s.kind = ShapeKind::Polygon;
    s.points = ring(center, radius, angle, segments, 1, 1);
    s.fill = color;
    addShape(std::move(s));
}

void DrawNode::clear() {
    _shapes.clear();
    _pointCount = 0;
}

void DrawNode::setLineWidth(float width) {
    if (!std::isfinite(width) || width < 0) return;
    _lineWidth = width;
}

// Gives the closed shapes as point lists under the given transform, in the order they were drawn.
// A dot is expanded into a ring first, and shapes with fewer than three points are left out
// because they enclose no area.
std::vector<std::vector<Vec2>> DrawNode::worldPolygons(const Mat4& transform) const {
    std::vector<std::vector<Vec2>> out;
    for (const Shape& s : _shapes) {
        if (!s.closed()) continue;
        std::vector<Vec2> local =
            s.kind == ShapeKind::Dot ? ring(s.points.front(), s.radius, 0, kDotSegments, 1, 1) : s.points;
        if (local.size() < 3) continue;
        for (Vec2& p : local) p = transform.transformPoint(p);
        out.push_back(std::move(local));
    }
    return out;
}

void DrawNode::fillPicture(DrawCommand& c, const Mat4& transform) const {
    c.picture.filled = true;
    // Widths and radii are node lengths; the world's are the transform's mean scale of them.
    const float det = transform.at(0, 0) * transform.at(1, 1) - transform.at(0, 1) * transform.at(1, 0);
    // The square root of the area factor: scaling by 2 and 8 gives det 16 and scale 4, so a width
    // of 3 becomes 12. A mirroring transform has a negative det, hence fabs.
    const float scale = std::sqrt(std::fabs(det));
    for (const Shape& s : _shapes) {
        PictureShape p;
        switch (s.kind) {
        case ShapeKind::Polygon:
            p.points = s.points;
            p.closed = true;
            p.fill = s.fill;
            p.stroke = s.border;
            p.strokeWidth = s.borderWidth;
            break;
        case ShapeKind::Circle:
            p.points = s.points;
            p.closed = true;
            p.stroke = s.border;
            p.strokeWidth = s.borderWidth;
            break;
        case ShapeKind::Line:
            p.points = s.points;
            p.stroke = s.border;
            p.strokeWidth = s.borderWidth;
            break;
        // A segment is a thick stroke: radius 5 gives width 10, and the round caps extend it by
        // the radius at both ends.
        case ShapeKind::Segment:
            p.points = s.points;
            p.stroke = s.fill;
            p.strokeWidth = 2 * s.radius;
            p.roundCaps = true;
            break;
        case ShapeKind::Dot:
            // The ring is built before the transform is applied, so an uneven scale turns the dot
            // into an ellipse.
            p.points = ring(s.points.front(), s.radius, 0, kDotSegments, 1, 1);
            p.closed = true;
            p.fill = s.fill;
            break;
        }
        for (Vec2& pt : p.points) pt = transform.transformPoint(pt);
        p.strokeWidth *= scale;
        c.picture.shapes.push_back(std::move(p));
    }
}

void DrawNode::draw(Renderer& renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    if (_shapes.empty()) return;
    DrawCommand c = DrawCommand::fromNode(DrawCommand::Kind::Shapes, *this, transform);
    c.blend = _blend;
    // Corners: the shapes' local bounds, so the command covers what is drawn.
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The bounds start from the first point instead of from 0, which would stretch them to the
    // origin for shapes lying far from it.
    bool first = true;
    for (std::size_t i = 0; i < _shapes.size(); ++i) {
        const Shape& s = _shapes[i];
        // A dot has only its center as a point, so the radius must widen the bounds: center
        // (10,10) with radius 3 covers 7 to 13 on both axes.
        const float pad = s.radius;
        std::string text = shapeKindName(s.kind);
        text += " fill=" + colorBytes(s.fill);
        text += " border=" + num(s.borderWidth) + ":" + colorBytes(s.border);
        if (s.radius > 0) text += " radius=" + num(s.radius);
        text += " points=";
        for (std::size_t k = 0; k < s.points.size(); ++k) {
            const Vec2& p = s.points[k];
            if (first) {
                minX = p.x - pad;
                maxX = p.x + pad;
                minY = p.y - pad;
                maxY = p.y + pad;
                first = false;
            } else {
                minX = std::min(minX, p.x - pad);
                maxX = std::max(maxX, p.x + pad);
                minY = std::min(minY, p.y - pad);
                maxY = std::max(maxY, p.y + pad);
            }
            // The text lists transformed points, while the bounds above stay in node coordinates
            // until the corners are built.
            const Vec2 w = transform.transformPoint(p);
            if (k) text += " ";
            text += num(w.x) + "," + num(w.y);
        }
        c.details["shape" + std::to_string(i)] = std::move(text);
    }
    c.details["shapes"] = std::to_string(_shapes.size());
    if (renderer.isRasterizing()) fillPicture(c, transform);
    // The four corners are transformed one by one, so a rotated node gives a rotated box and not
    // an upright one.
    c.corners = {transform.transformPoint(Vec2(minX, minY)), transform.transformPoint(Vec2(maxX, minY)),
                 transform.transformPoint(Vec2(maxX, maxY)), transform.transformPoint(Vec2(minX, maxY))};
    renderer.addCommand(std::move(c));
}

} // namespace eng
