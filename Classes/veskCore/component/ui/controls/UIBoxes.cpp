/*
 * Builds four box controls from layout values: one clips its children, one places itself against
 * its parent or the screen, one tiles a picture and one stretches a nine-slice picture. Each
 * constructor runs initBox first, because the size it sets is read back by the code after it, and
 * stops there if it fails, leaving a box without content. Content is laid out about the box's own
 * origin, so coordinates run from minus half to plus half the size. The relative box is placed
 * later, since that needs a parent.
 */
#include "veskCore/component/ui/controls/UIBoxes.h"

#include <algorithm>
#include <cmath>

#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Layer.h"
#include "eng/Texture2D.h"
#include "eng/Touch.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"
#include "veskCore/component/ui/controls/UIControlTools.h"

namespace qk {

namespace {

// Strips blanks around a picture name. A name made of blanks alone becomes empty, which the
// constructors treat as no picture.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // Has to come before the substr, which throws when its start is npos.
    if (first == std::string::npos) return std::string();
    // For " a.png " the first non-blank is at 1 and the last at 5, so 5 characters are kept.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The point of a rectangle that a position type names, moved inward by half a size.
eng::Vec2 pointOf(int type, const eng::Rect& r, const eng::Size& half) {
    // Starts from the centre, so an edge type changes one axis and a centre or unknown type
    // changes none. y grows upward, hence top is maxY. In a rectangle from 0 to 400 with a half
    // width of 50, a right-hand type gives x = 350, which puts the box's right edge at 400.
    float x = r.midX();
    float y = r.midY();
    switch (type) {
    case UIBase::AnchorTopLeft: x = r.minX() + half.width, y = r.maxY() - half.height; break;
    case UIBase::AnchorBottomLeft: x = r.minX() + half.width, y = r.minY() + half.height; break;
    case UIBase::AnchorTopRight: x = r.maxX() - half.width, y = r.maxY() - half.height; break;
    case UIBase::AnchorBottomRight: x = r.maxX() - half.width, y = r.minY() + half.height; break;
    case UIBase::AnchorTopCenter: y = r.maxY() - half.height; break;
    case UIBase::AnchorBottomCenter: y = r.minY() + half.height; break;
    case UIBase::AnchorLeftCenter: x = r.minX() + half.width; break;
    case UIBase::AnchorRightCenter: x = r.maxX() - half.width; break;
    default: break;
    }
    return eng::Vec2(x, y);
}

} // namespace

// enterValue and outValue are positions in the control's value list, not action ids; they are
// passed in because the controls order their values differently. An id that the layout does not
// give becomes -1.
bool UIBoxBase::initBox(const std::string& form, const std::string& element, const UISourceControlData& data,
                        int enterValue, int outValue) {
    if (!initWith(form, element, data)) return false;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    setAnchorType(AnchorCenter);
    setContentSize(getLayoutRect().size);
    setEnterActionId(layout.getInt(data, static_cast<std::size_t>(enterValue), -1));
    setOutActionId(layout.getInt(data, static_cast<std::size_t>(outValue), -1));
    return true;
}

// --- UIClipBox -----------------------------------------------------------------

UIClipBox::UIClipBox(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!initBox(form, element, data, 2, 3)) return;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    _clip = eng::ClippingNode::create();
    // With no clip node, addElement falls back to the base class's way of adding children.
    if (!_clip) return;
    _clip->setAlphaThreshold(layout.getFloat(data, 0, 1.0f));
    _clip->setInverted(layout.getInt(data, 5) == 1);
    const std::string stencil = layout.getString(data, 4);
    if (eng::Sprite* picture = stencil.empty() ? nullptr : eng::Sprite::create(stencil)) _clip->setStencil(picture);
    if (const uint32_t colour = layout.getUInt(data, 1)) {
        const eng::Size& size = getContentSize();
        eng::LayerColor* layer = eng::LayerColor::create(colorFromARGB(colour), size.width, size.height);
        if (layer) {
            // Shifts the layer by half its size to centre it on the clip's origin: for a 200 x 100
            // box it goes to (-100, -50). Z order -1 puts it behind children of order 0 and up.
            layer->setPosition(eng::Vec2(-size.width / 2, -size.height / 2));
            _clip->addChild(layer, -1);
        }
    }
    addChild(_clip.get());
}

void UIClipBox::addElement(UIBase* control) {
    if (!_clip) {
        UIBoxBase::addElement(control);
        return;
    }
    if (!control || control->getParent()) return;
    addToChildrenList(control);
    // A control without a parent has its position read as a world position, then converted once
    // into the clip's space. The base position must be set with it, or it would still hold the
    // world value.
    const eng::Vec2 world = control->getPosition();
    _clip->addChild(control, control->getLayoutZOrder());
    const eng::Vec2 local = _clip->convertToNodeSpace(world);
    control->setPosition(local);
    control->setBasePosition(local);
}

// --- UIRelativeBox -------------------------------------------------------------

UIRelativeBox::UIRelativeBox(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!initBox(form, element, data, 0, 1)) return;
    _type = UIManager::getInstance()->getLayoutData().getInt(data, 2);
}

// Finds the target in world space, then converts it to the parent's space. The frame is the
// parent's rectangle if the parent is a control with a non-empty one, otherwise the visible
// screen. Without a parent nothing happens, so call it after the box has been added.
void UIRelativeBox::reLocate() {
    eng::Node* parent = getParent();
    if (!parent) return;
    const eng::Size half(getContentSize().width / 2, getContentSize().height / 2);
    eng::Director* director = eng::Director::instance();
    const eng::Rect screen(director->getVisibleOrigin(), director->getVisibleSize());
    auto* control = dynamic_cast<UIBase*>(parent);
    const eng::Rect parentRect = control ? control->getLayoutRect() : eng::Rect();
    eng::Vec2 world;
    if (parentRect.size.width > 0 && parentRect.size.height > 0) {
        // Just the size of the parent's layout rectangle is used. Its corner is worked out from
        // where the parent is now, so a parent that has moved is followed.
        const eng::Vec2 origin = parent->convertToWorldSpace(eng::Vec2(-parentRect.size.width / 2, -parentRect.size.height / 2));
        world = pointOf(_type, eng::Rect(origin, parentRect.size), half);
        world.x = std::clamp(world.x, screen.minX() + half.width, std::max(screen.minX(), screen.maxX() - half.width));
        world.y = std::clamp(world.y, screen.minY() + half.height, std::max(screen.minY(), screen.maxY() - half.height));
    } else {
        world = pointOf(_type, screen, half);
    }
    const eng::Vec2 local = parent->convertToNodeSpace(world);
    setPosition(local);
    setBasePosition(local);
    const float designHeight = director->getWinSize().height;
    // Layout rectangles measure y downward from the top, so world y is flipped. With a design
    // height of 768, world y 700 and half height 50, the result is 768 - 700 - 50 = 18.
    setLayoutRect(eng::Rect(world.x - half.width, designHeight - world.y - half.height, getContentSize().width,
                            getContentSize().height));
}

void UIRelativeBox::runEnterActionBy(const UIActionDecorator& decorator) {
    // Runs before the base call so that the enter action starts with the box already in its place
    // for the current parent and screen.
    reLocate();
    UIBoxBase::runEnterActionBy(decorator);
}

// --- UIBGSprite ----------------------------------------------------------------

eng::Texture2D::Wrap UIBGSprite::wrapOf(int value) {
    static const eng::Texture2D::Wrap table[] = {eng::Texture2D::Wrap::Repeat, eng::Texture2D::Wrap::MirroredRepeat,
                                                 eng::Texture2D::Wrap::ClampToEdge,
                                                 eng::Texture2D::Wrap::ClampToBorder};
    return value >= 0 && value <= 3 ? table[value] : eng::Texture2D::Wrap::Repeat;
}

UIBGSprite::UIBGSprite(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!initBox(form, element, data, 0, 3)) return;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    const std::string picture = trimmed(layout.getString(data, 2));
    _sprite = picture.empty() ? nullptr : eng::Sprite::create(picture);
    if (!_sprite || !_sprite->getTexture()) return;
    eng::Texture2D* texture = _sprite->getTexture();
    eng::Texture2D::TexParams params;
    params.minFilter = params.magFilter = eng::Texture2D::Filter::Linear;
    params.wrapS = wrapOf(layout.getInt(data, 3));
    params.wrapT = wrapOf(layout.getInt(data, 4));
    // Filter and wrap belong to the texture, not to the sprite, so another sprite sharing this
    // texture object is drawn with them too.
    texture->setTexParameters(params);
    const eng::Color4B border = colorFromARGB(layout.getUInt(data, 5));
    texture->setBorderColor(eng::Color4F(border.r / 255.0f, border.g / 255.0f, border.b / 255.0f, border.a / 255.0f));
    const eng::Size& size = getContentSize();
    const eng::Size texel = texture->getContentSize();
    // The rectangle is larger than the picture, and the wrap mode fills what lies outside. For a
    // width of 200 and a 64 wide picture it starts at -68 and ends at 132; its middle is 32, the
    // picture's own middle, so one copy sits centred.
    _sprite->setTextureRect(eng::Rect(-(size.width - texel.width) / 2, -(size.height - texel.height) / 2, size.width,
                                      size.height));
    addChild(_sprite.get());
}

// --- UIScale9SpriteBox ---------------------------------------------------------

UIScale9SpriteBox::UIScale9SpriteBox(const std::string& form, const std::string& element,
                                     const UISourceControlData& data) {
    if (!initBox(form, element, data, 0, 1)) return;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    const std::string picture = trimmed(layout.getString(data, 2));
    _sprite = picture.empty() ? nullptr : eng::ui::Scale9Sprite::create(picture);
    if (_sprite) {
        _sprite->setInsetLeft(layout.getFloat(data, 3));
        _sprite->setInsetRight(layout.getFloat(data, 4));
        _sprite->setInsetTop(layout.getFloat(data, 5));
        _sprite->setInsetBottom(layout.getFloat(data, 6));
        _sprite->setPreferredSize(getContentSize());
        addChild(_sprite.get());
    }
    if (const uint32_t colour = layout.getUInt(data, 7)) {
        if (eng::LayerColor* layer = eng::LayerColor::create(colorFromARGB(colour), 1, 1)) {
            // The layer must obey its anchor point here, so that scaling the 1 x 1 square spreads
            // it evenly, 5000 units to each side of the box's centre.
            layer->setIgnoreAnchorPointForPosition(false);
            layer->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
            layer->setScale(10000);
            addChild(layer, -1);
        }
    }
    _touchMode = layout.getInt(data, 8);
    _outTapAction = layout.getInt(data, 9, -1);
    // Any other mode leaves the box without a listener, so it takes no touches.
    if (_touchMode != TouchInside && _touchMode != TouchAnywhere) return;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](eng::Touch* touch, eng::Event*) {
        if (!isShownUpward(this)) return false;
        if (_touchMode == TouchInside && !contains(touch->getLocation())) return false;
        // The callback may drop the last reference to this box; the extra one keeps it alive until
        // the handler returns.
        eng::RefPtr<UIBase> keep(this);
        if (touchEnterCallback()) touchEnterCallback()(this);
        return true;
    };
    listener->onTouchEnded = [this](eng::Touch* touch, eng::Event*) {
        const bool inside = contains(touch->getLocation());
        // In TouchInside mode a finger lifted outside the box counts as cancelled, and the end
        // callback is not called.
        if (_touchMode == TouchInside && !inside) return;
        eng::RefPtr<UIBase> keep(this);
        if (touchEndCallback()) touchEndCallback()(this);
        if (_touchMode == TouchAnywhere && inside && _outTapAction >= 0) {
            VelaActionDataManager::getInstance()->runActionByNode(this, _outTapAction);
        }
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    setTouchListener(listener);
}

bool UIScale9SpriteBox::contains(const eng::Vec2& world) const {
    const eng::Vec2 at = convertToNodeSpace(world);
    const eng::Size& size = getContentSize();
    // The node's origin is its centre, so half the size is the limit on both sides, edges
    // included. In a 200 x 100 box (100, -50) is inside and (101, 0) is not.
    return std::abs(at.x) <= size.width / 2 && std::abs(at.y) <= size.height / 2;
}

} // namespace qk
