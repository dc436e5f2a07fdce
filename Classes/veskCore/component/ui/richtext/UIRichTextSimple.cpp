/*
 * Shows tagged text through an inner RichText, optionally inside a scrolling list view. The
 * constructors only record their arguments; init() builds the widgets from layout data or from
 * code, then sets the text and places it. Setting the text passes it through the language manager,
 * rebuilds and lays out the elements, and places them again, since the position depends on the
 * measured size. Two tags are turned into custom nodes here, and a picture that is not in the
 * texture cache is asked for through a shared fetch function and filled in when it arrives.
 */
#include "veskCore/component/ui/richtext/UIRichTextSimple.h"

#include <cstdlib>

#include "eng/Director.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"
#include "eng/ui/Layout.h"
#include "eng/ui/ListView.h"
#include "veskCore/component/MultiLanguageManager.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/ui/UIManager.h"

namespace qk {
namespace {

// One function shared by all controls of this class. As a local static it is built on the first
// call, so it can also be installed while other statics are being set up.
UIRichTextSimple::ImageFetch& imageFetch() {
    static UIRichTextSimple::ImageFetch fetch;
    return fetch;
}

std::string attribute(const RichAttributes& a, const std::string& key, const std::string& fallback = "") {
    auto it = a.find(key);
    return it == a.end() ? fallback : it->second;
}

// Reads the leading number: "12px" gives 12, while "px", an empty value and NaN give the fallback.
// The clamp turns 1e9 or infinity into 4096, which keeps the callers' casts to int in range.
float number(const RichAttributes& a, const std::string& key, float fallback) {
    const std::string text = attribute(a, key);
    if (text.empty()) return fallback;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || !(value == value)) return fallback;
    return std::max(-4096.f, std::min(4096.f, value));
}

// Stands in for a tag that cannot be built, so the tag handler still sets a non-null element.
RichElementPtr newLine() { return std::make_shared<RichElementNewLine>(0, eng::Color3B::White, 255); }

// A plain node of the content's size with the content at its centre.
RichElementPtr holderOf(eng::Node* content, const eng::Size& size) {
    eng::Node* holder = eng::Node::create();
    holder->setContentSize(size);
    holder->setCascadeOpacityEnabled(true);
    content->setPosition(eng::Vec2(size.width / 2, size.height / 2));
    holder->addChild(content);
    return std::make_shared<RichElementCustomNode>(0, eng::Color3B::White, 255, holder);
}

// Sizes the given axes; the other keeps the texture's.
void sizeSprite(eng::Sprite* sprite, int width, int height) {
    if (width < 0 && height < 0) return;
    // The wanted size becomes a scale: a 100 by 80 picture with width 50 and height -1 gets scales
    // 0.5 and 1. The tests for zero below keep an empty sprite from causing a division by zero.
    const eng::Size own = sprite->getContentSize();
    const eng::Size target(width >= 0 ? static_cast<float>(width) : own.width,
                           height >= 0 ? static_cast<float>(height) : own.height);
    if (own.width > 0) sprite->setScaleX(target.width / own.width);
    if (own.height > 0) sprite->setScaleY(target.height / own.height);
}

} // namespace

void UIRichTextSimple::setImageFetchFunction(ImageFetch fetch) { imageFetch() = std::move(fetch); }
bool UIRichTextSimple::hasImageFetchFunction() { return static_cast<bool>(imageFetch()); }

UIRichTextSimple::UIRichTextSimple(const std::string& form, const std::string& element,
                                   const UISourceControlData& data)
    : _source(Source::Layout), _form(form), _element(element), _data(data) {}

UIRichTextSimple::UIRichTextSimple(const std::string& text, const eng::Rect& rect, bool singleLine,
                                   float verticalSpace)
    : _source(Source::Code), _sourceText(text), _rect(rect), _singleLine(singleLine), _verticalSpace(verticalSpace) {}

UIRichTextSimple::~UIRichTextSimple() = default;

// A default-constructed control takes the last branch and has no rich text, which is why several
// methods test _richText for null.
bool UIRichTextSimple::init() {
    switch (_source) {
    case Source::Layout: return initFromLayout();
    case Source::Code: return initProgrammatic();
    default: return UIBase::init();
    }
}

bool UIRichTextSimple::initFromLayout() {
    if (!UIBase::initWith(_form, _element, _data)) return false;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    _rect = getLayoutRect();
    _width = static_cast<int>(_rect.size.width);
    _height = static_cast<int>(_rect.size.height);
    const int anchor = layout.getInt(_data, 0);
    const std::string text = layout.getString(_data, 3);
    // The single-line, spacing and scroll settings have to be read before build(), which uses them
    // to choose and set up the widgets.
    _singleLine = layout.getInt(_data, 4) == 1;
    const std::string face = layout.getString(_data, 5);
    const uint32_t packed = layout.getUInt(_data, 6, 0xffffff);
    const float size = layout.getFloat(_data, 7, 12.f);
    _verticalSpace = layout.getFloat(_data, 8, 0.f);
    _scrollable = layout.getInt(_data, 9) == 1;
    // Red, green and blue are packed from the high end, and the casts keep the low eight bits of
    // each shift: 0xff8000 gives 255, 128, 0. Bits above the 24 are dropped.
    const eng::Color3B color(static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 8),
                             static_cast<uint8_t>(packed));
    build(face, color, size > 0 ? size : 12.f);
    // setString() does nothing without a rich text, so build() comes first; the anchor comes last,
    // when the text has been measured.
    setString(text);
    setAnchorType(anchor);
    return true;
}

bool UIRichTextSimple::initProgrammatic() {
    if (!UIBase::init()) return false;
    setLayoutRect(_rect);
    _width = static_cast<int>(_rect.size.width);
    _height = static_cast<int>(_rect.size.height);
    setContentSize(_rect.size);
    build("", eng::Color3B::White, 12.f);
    const std::string text = _sourceText;
    setString(text);
    setAnchorType(AnchorCenter);
    return true;
}

void UIRichTextSimple::build(const std::string& fontFace, const eng::Color3B& color, float fontSize) {
    _richText = RichText::create();
    _richText->setContentSize(eng::Size(static_cast<float>(_width), static_cast<float>(_height)));
    if (!fontFace.empty()) _richText->setFontFace(fontFace);
    _richText->setFontSize(fontSize);
    _richText->setFontColor(RichText::stringWithColor3B(color));
    _richText->setVerticalSpace(_verticalSpace);
    _richText->setCascadeColorEnabled(true);
    _richText->setCascadeOpacityEnabled(true);
    registerTags();
    if (!_scrollable) {
        addChild(_richText.get());
        return;
    }
    _listView = eng::ui::ListView::create();
    _listView->setMagneticAllowedOutOfBoundary(false);
    _listView->setCascadeColorEnabled(true);
    _listView->setCascadeOpacityEnabled(true);
    _listView->setClippingEnabled(true);
    _listView->setDirection(_singleLine ? eng::ui::ScrollView::Direction::Horizontal
                                        : eng::ui::ScrollView::Direction::Vertical);
    _listView->setBounceEnabled(true);
    _listView->setScrollBarEnabled(true);
    _listView->setContentSize(eng::Size(static_cast<float>(_width), static_cast<float>(_height)));
    _listView->setPosition(eng::Vec2(-_width / 2.f, -_height / 2.f));
    // The list gets the rich text wrapped in a layout, whose size setAnchorType() later sets from
    // the laid-out text.
    _item = eng::ui::Layout::create();
    _item->addChild(_richText.get());
    _listView->pushBackCustomItem(_item.get());
    addChild(_listView.get());
}

void UIRichTextSimple::registerTags() {
    // Handlers act on this control only; the rich text lives no longer than it.
    _richText->setTagDescription("aniplayer", false, [this](const RichAttributes& a, RichElementPtr& element) {
        element = makeAniPlayer(a);
        return RichText::ValueMap{};
    });
    _richText->setTagDescription("netImage", false, [this](const RichAttributes& a, RichElementPtr& element) {
        element = makeNetImage(a);
        return RichText::ValueMap{};
    });
}

RichElementPtr UIRichTextSimple::makeAniPlayer(const RichAttributes& a) {
    const std::string name = attribute(a, "name");
    // The cast drops the fraction, so "2.7" is action 2; a missing action is -1 and ends in a line
    // break.
    const int action = static_cast<int>(number(a, "action", -1));
    if (action < 0 || name.empty()) return newLine();
    AniPlayer* player = AniPlayer::create(name, action, 0, true, 0, 0);
    if (!player) return newLine();
    const float scaleX = number(a, "scaleX", 1.f), scaleY = number(a, "scaleY", 1.f);
    const eng::Size box = player->getCollisionBox().size;
    const eng::Size size(box.width * scaleX, box.height * scaleY);
    player->setColor(RichText::color3BWithString(attribute(a, "color"), eng::Color3B::White));
    player->setContentSize(size);
    player->setScaleX(scaleX);
    player->setScaleY(scaleY);
    return holderOf(player, size);
}

RichElementPtr UIRichTextSimple::makeNetImage(const RichAttributes& a) {
    const std::string url = attribute(a, "url");
    if (url.empty()) return newLine();
    const int width = static_cast<int>(number(a, "width", -1));
    const int height = static_cast<int>(number(a, "height", -1));
    eng::TextureCache* cache = eng::Director::instance()->getTextureCache();
    eng::Sprite* sprite = nullptr;
    // The address is the cache key, so a picture already cached under it needs no fetch.
    if (eng::Texture2D* cached = cache->getTextureForKey(url)) {
        sprite = eng::Sprite::createWithTexture(cached);
    } else {
        const std::string placeholder = attribute(a, "default");
        eng::Texture2D* texture = placeholder.empty() ? nullptr : cache->addImage(placeholder);
        sprite = texture ? eng::Sprite::createWithTexture(texture) : eng::Sprite::create();
        if (imageFetch()) {
            // The strong reference keeps the sprite valid until the answer, even if a new text has
            // dropped its element meanwhile. The control is held only weakly, so a pending fetch
            // does not keep it alive.
            eng::RefPtr<eng::Sprite> held(sprite);
            eng::WeakRef<UIBase> self = getSelfWatcher();
            imageFetch()(url, [held, self, width, height](eng::Texture2D* arrived) {
                auto* control = static_cast<UIRichTextSimple*>(self.get());
                if (!arrived || !control) return;
                held->setTexture(arrived);
                held->setTextureRect(eng::Rect(eng::Vec2::ZERO, arrived->getContentSize()));
                sizeSprite(held.get(), width, height);
                // An axis left to the picture was laid out with the placeholder's size, so the
                // text is set again, which runs the tag handlers anew. getString() gives the text
                // as it was before the language manager.
                if (width < 0 || height < 0) control->setString(control->getString());
            });
        }
    }
    // Has to come before the bounding box is read for the holder, so that the scale counts in it.
    sizeSprite(sprite, width, height);
    return holderOf(sprite, sprite->getBoundingBox().size);
}

void UIRichTextSimple::parseAndLayout(const std::string& text) {
    const std::string shown = MultiLanguageManager::getInstance()->getString(text);
    // Emptied first, as appendXML() adds to the elements already there. The single-line choice is
    // made before formatText(), since it decides how the content is laid out.
    _richText->removeAllElement();
    _richText->appendXML(shown);
    _richText->ignoreContentAdaptWithSize(_singleLine);
    _richText->formatText();
}

void UIRichTextSimple::setString(const std::string& text) {
    if (!_richText) return;
    _sourceText = text;
    parseAndLayout(text);
    // A single line takes the size of its content; otherwise the control keeps its rectangle's
    // size, however long the text is.
    setContentSize(_singleLine ? _richText->getContentSize() : eng::Size(static_cast<float>(_width),
                                                                          static_cast<float>(_height)));
    setAnchorType(getAnchorType());
}

void UIRichTextSimple::setString(const std::string& text, bool relayout) {
    if (!relayout) {
        setString(text);
        return;
    }
    // Only the elements and their layout change on this path; getString(), the content size and
    // the placement stay as they were.
    if (_richText) parseAndLayout(text);
}

void UIRichTextSimple::setString(int number) { setString(std::to_string(number)); }

int UIRichTextSimple::getRenderElementsRowCount() const {
    return _richText ? _richText->getRenderElementsRowCount() : 0;
}

// Adds one spacing for each row to the text height: 60 with 3 rows and a spacing of 4 gives 72.
// Without a rich text the size is zero.
eng::Size UIRichTextSimple::getRealSize() {
    if (!_richText) return eng::Size::ZERO;
    const eng::Size text = _richText->getTextSize();
    _realSize = eng::Size(text.width, text.height + _verticalSpace * static_cast<float>(_richText->getRenderElementsRowCount()));
    return _realSize;
}

void UIRichTextSimple::setAnchorType(int type) {
    UIBase::setAnchorType(type);
    if (!_richText) return;
    const eng::Size real = getRealSize();
    const eng::Size size = getContentSize();
    if (!_scrollable) {
        // The rich text's rows hang down from its top edge.
        const float top = _richText->getContentSize().height;
        // With a control of 200 by 60 and top 60, the top-left type gives x = -100 and y = 30 - 60
        // = -30. The other types go by the real text size: 100 by 40 gives x = -50 and y = 20 - 60
        // = -40.
        if (type == AnchorTopLeft)
            _richText->setPosition(eng::Vec2(-size.width / 2, size.height / 2 - top));
        else
            _richText->setPosition(eng::Vec2(-real.width / 2, real.height / 2 - top));
    } else {
        // Comes first because the row count and text size read below are those of the last layout.
        _richText->formatText();
        const float extra = _verticalSpace * static_cast<float>(_richText->getRenderElementsRowCount());
        const eng::Size text = _richText->getTextSize();
        _item->setContentSize(eng::Size(text.width, text.height + extra));
        const float x = _singleLine ? text.width / 2 : _width / 2.f;
        _richText->setPosition(eng::Vec2(x - _width / 2.f, text.height + extra - _height / 2.f));
        _listView->forceDoLayout();
        _listView->setInnerContainerSize(eng::Size(static_cast<float>(_width), text.height + extra));
    }
    if (_source == Source::Layout) placeAtLayoutRect(_rect);
}

void UIRichTextSimple::setFontFace(const std::string& face) {
    if (_richText) _richText->setFontFace(face);
}

const std::vector<eng::RefPtr<eng::Sprite>>& UIRichTextSimple::getAllLetters() const {
    // Static, so the reference returned when there is no rich text stays valid after the call.
    static const std::vector<eng::RefPtr<eng::Sprite>> kNone;
    return _richText ? _richText->getAllLetters() : kNone;
}

} // namespace qk
