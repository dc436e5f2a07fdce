/*
 * Turns tagged text into a flat list of elements and lays these out as rows of labels, sprites and
 * custom nodes. Parsing resolves font, colour, effects and link of every run at once from a stack
 * of attribute maps, so an element keeps the defaults that held when its text was appended.
 * Changes to the elements or the layout settings set a dirty flag; formatText then throws the old
 * rows away, sorts the elements into new ones and hands over to formatRenderers for positions.
 * Wrapping depends on the content width, while the unwrapped mode derives the content size from
 * the text instead.
 */
#include "veskCore/component/ui/richtext/RichText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/FileUtils.h"
#include "eng/Label.h"
#include "eng/Log.h"
#include "eng/Sprite.h"
#include "eng/Touch.h"

namespace qk {
namespace {

// These keys serve both _defaults and the attribute maps that appendXML stacks. Vertical space and
// wrap mode are read at layout time, the others while text is parsed.
const char* const KEY_VERTICAL_SPACE = "KEY_VERTICAL_SPACE";
const char* const KEY_WRAP_MODE = "KEY_WRAP_MODE";
const char* const KEY_FONT_COLOR_STRING = "KEY_FONT_COLOR_STRING";
const char* const KEY_FONT_SIZE = "KEY_FONT_SIZE";
const char* const KEY_FONT_SMALL = "KEY_FONT_SMALL";
const char* const KEY_FONT_BIG = "KEY_FONT_BIG";
const char* const KEY_FONT_FACE = "KEY_FONT_FACE";
const char* const KEY_TEXT_BOLD = "KEY_TEXT_BOLD";
const char* const KEY_TEXT_ITALIC = "KEY_TEXT_ITALIC";
const char* const KEY_TEXT_LINE = "KEY_TEXT_LINE";
// Underline and strikethrough are values of one key, so they exclude each other: a del tag inside
// a u tag replaces the underline for its content.
const char* const VALUE_TEXT_LINE_NONE = "VALUE_TEXT_LINE_NONE";
const char* const VALUE_TEXT_LINE_DEL = "VALUE_TEXT_LINE_DEL";
const char* const VALUE_TEXT_LINE_UNDER = "VALUE_TEXT_LINE_UNDER";
const char* const KEY_TEXT_STYLE = "KEY_TEXT_STYLE";
// As with the line values, one key holds the style, so a run has at most one of outline, shadow
// and glow.
const char* const VALUE_TEXT_STYLE_NONE = "VALUE_TEXT_STYLE_NONE";
const char* const VALUE_TEXT_STYLE_OUTLINE = "VALUE_TEXT_STYLE_OUTLINE";
const char* const VALUE_TEXT_STYLE_SHADOW = "VALUE_TEXT_STYLE_SHADOW";
const char* const VALUE_TEXT_STYLE_GLOW = "VALUE_TEXT_STYLE_GLOW";
const char* const KEY_TEXT_OUTLINE_COLOR = "KEY_TEXT_OUTLINE_COLOR";
const char* const KEY_TEXT_OUTLINE_SIZE = "KEY_TEXT_OUTLINE_SIZE";
const char* const KEY_TEXT_SHADOW_COLOR = "KEY_TEXT_SHADOW_COLOR";
const char* const KEY_TEXT_SHADOW_OFFSET_WIDTH = "KEY_TEXT_SHADOW_OFFSET_WIDTH";
const char* const KEY_TEXT_SHADOW_OFFSET_HEIGHT = "KEY_TEXT_SHADOW_OFFSET_HEIGHT";
const char* const KEY_TEXT_SHADOW_BLUR_RADIUS = "KEY_TEXT_SHADOW_BLUR_RADIUS";
const char* const KEY_TEXT_GLOW_COLOR = "KEY_TEXT_GLOW_COLOR";
// A non-empty value makes the enclosed text and images clickable.
const char* const KEY_URL = "KEY_URL";
// The anchor keys live in _defaults and describe links; the a tag copies them onto the plain text
// keys for its content.
const char* const KEY_ANCHOR_FONT_COLOR_STRING = "KEY_ANCHOR_FONT_COLOR_STRING";
const char* const KEY_ANCHOR_TEXT_BOLD = "KEY_ANCHOR_TEXT_BOLD";
const char* const KEY_ANCHOR_TEXT_ITALIC = "KEY_ANCHOR_TEXT_ITALIC";
const char* const KEY_ANCHOR_TEXT_LINE = "KEY_ANCHOR_TEXT_LINE";
const char* const KEY_ANCHOR_TEXT_STYLE = "KEY_ANCHOR_TEXT_STYLE";
const char* const KEY_ANCHOR_TEXT_OUTLINE_COLOR = "KEY_ANCHOR_TEXT_OUTLINE_COLOR";
const char* const KEY_ANCHOR_TEXT_OUTLINE_SIZE = "KEY_ANCHOR_TEXT_OUTLINE_SIZE";
const char* const KEY_ANCHOR_TEXT_SHADOW_COLOR = "KEY_ANCHOR_TEXT_SHADOW_COLOR";
const char* const KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH = "KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH";
const char* const KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT = "KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT";
const char* const KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS = "KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS";
const char* const KEY_ANCHOR_TEXT_GLOW_COLOR = "KEY_ANCHOR_TEXT_GLOW_COLOR";

// Used when the defaults hold no scale of their own, which is the case after init. The two cancel
// out: size 12 becomes 9.6 in small, and a big tag inside brings it back to 12.
constexpr float kSmallScale = 0.8f;
constexpr float kBigScale = 1.25f;
constexpr float kMaxFontSize = 1024.f;

using ValueMap = RichText::ValueMap;

// The fallback stands in for a missing key only; a key stored with an empty value gives the empty
// string.
std::string get(const ValueMap& map, const std::string& key, const std::string& fallback = "") {
    auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

// Reads a leading number and ignores what follows, so "12px" gives 12. Empty text, text without a
// number and NaN give the fallback.
float toFloat(const std::string& text, float fallback) {
    if (text.empty()) return fallback;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // NaN is the one value unequal to itself; it has to go here because the clamp below would not
    // reliably remove it.
    if (end == text.c_str() || !(value == value)) return fallback;
    // The bound also tames "inf" and keeps the result within int range, which the casts to int in
    // appendXML rely on.
    return std::max(-1e6f, std::min(1e6f, value));
}

// Keeps six significant digits, so 12 becomes "12" and 1234567 becomes "1.23457e+06", a form
// toFloat can read back.
std::string fromFloat(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

// The comparison is exact: "True" and "yes" count as false.
bool isTrue(const std::string& text) { return text == "true" || text == "1"; }

// Code point starts of UTF-8 text, with the end as the last entry.
std::vector<std::size_t> codePointStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    // Bytes of the form 10xxxxxx continue a code point and are skipped. A stray one at the very
    // beginning still counts as a start, so entry 0 is 0 for any non-empty text.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 || starts.empty()) starts.push_back(i);
    // With the end included, entry n is the byte length of the first n code points: "aé" gives 0,
    // 1, 3. Empty text gives a single 0, hence a count of zero.
    starts.push_back(text.size());
    return starts;
}

bool isWhitespaceAt(const std::string& text, std::size_t byte) {
    // The bounds test lets callers pass the end of the text, which is no whitespace.
    return byte < text.size() && (text[byte] == ' ' || text[byte] == '\t' || text[byte] == '\n');
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The channels of "#rgb", "#rrggbb" or "#rrggbbaa"; false for anything else.
bool parseColor(const std::string& text, uint8_t channels[4]) {
    // The hash is not counted; the inner test keeps empty text from wrapping around to a huge
    // unsigned number.
    const std::size_t digits = text.size() - (text.empty() ? 0 : 1);
    if (text.empty() || text[0] != '#' || (digits != 3 && digits != 6 && digits != 8)) return false;
    // All digits are checked before the first channel is written, so on failure the array is
    // untouched and callers must not read it.
    for (std::size_t i = 1; i < text.size(); ++i)
        if (hexDigit(text[i]) < 0) return false;
    // Opaque unless an eight-digit form overwrites it below.
    channels[3] = 255;
    if (digits == 3) {
        // Multiplying by 17 doubles the digit, as f times 17 is 255: "#0f8" gives 0, 255, 136.
        for (int c = 0; c < 3; ++c) channels[c] = static_cast<uint8_t>(hexDigit(text[1 + c]) * 17);
        return true;
    }
    // Two digits make a channel, three or four channels in all: "#11223380" gives 17, 34, 51 and
    // an alpha of 128.
    for (std::size_t c = 0; c < digits / 2; ++c)
        channels[c] = static_cast<uint8_t>(hexDigit(text[1 + 2 * c]) * 16 + hexDigit(text[2 + 2 * c]));
    return true;
}

} // namespace

RichText* RichText::create() {
    return eng::finishCreate(new (std::nothrow) RichText(), [](RichText* r) { return r->init(); });
}

RichText* RichText::createWithXML(const std::string& xml, const ValueMap& defaults, const OpenUrlHandler& handler) {
    return eng::finishCreate(new (std::nothrow) RichText(),
                             [&](RichText* r) { return r->initWithXML(xml, defaults, handler); });
}

RichText::~RichText() = default;

bool RichText::init() {
    if (!Widget::init()) return false;
    // Replaces the whole map, so custom defaults have to be set after init. The small and big
    // scales are left out on purpose of their fallbacks in appendXML.
    _defaults = {{KEY_VERTICAL_SPACE, "0"},
                 {KEY_WRAP_MODE, "0"},
                 {KEY_FONT_COLOR_STRING, "#ffffff"},
                 {KEY_FONT_SIZE, "12"},
                 {KEY_FONT_FACE, "Verdana"},
                 {KEY_ANCHOR_FONT_COLOR_STRING, "#0000FF"},
                 {KEY_ANCHOR_TEXT_BOLD, "false"},
                 {KEY_ANCHOR_TEXT_ITALIC, "false"},
                 {KEY_ANCHOR_TEXT_LINE, VALUE_TEXT_LINE_NONE},
                 {KEY_ANCHOR_TEXT_STYLE, VALUE_TEXT_STYLE_NONE}};
    return true;
}

bool RichText::initWithXML(const std::string& xml, const ValueMap& defaults, const OpenUrlHandler& handler) {
    // Empty text counts as failure here, although appendXML on an existing object may add nothing.
    if (!init() || xml.empty()) return false;
    // Must come between init, which resets the map, and appendXML, which bakes the defaults into
    // the elements.
    setDefaults(defaults);
    _openUrlHandler = handler;
    appendXML(xml);
    return true;
}

// Writes to a new string in one pass, so the ampersands it adds are not escaped again: a&b becomes
// a&amp;b.
std::string RichText::escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

void RichText::setDefaults(const ValueMap& defaults) {
    // Merges entry by entry; keys the caller leaves out keep their values. Elements that already
    // exist keep their fonts and colours, and pick up just the wrap mode and vertical space at the
    // next layout.
    for (const auto& entry : defaults) _defaults[entry.first] = entry.second;
    _formatTextDirty = true;
}

void RichText::pushBackElement(const RichElementPtr& element) {
    // Null elements and those beyond the limit are dropped without notice; the parser relies on
    // this too, as it appends through here.
    if (!element || _elements.size() >= kMaxElements) return;
    _elements.push_back(element);
    _formatTextDirty = true;
}

void RichText::insertElement(const RichElementPtr& element, int index) {
    if (!element || _elements.size() >= kMaxElements) return;
    // Out-of-range positions are clamped: with four elements, -3 inserts at the front and 99 at
    // the end. The sign is tested before the cast, which would turn a negative index into a huge
    // one.
    const std::size_t at = index < 0 ? 0 : std::min(static_cast<std::size_t>(index), _elements.size());
    _elements.insert(_elements.begin() + static_cast<std::ptrdiff_t>(at), element);
    _formatTextDirty = true;
}

void RichText::removeElement(int index) {
    // An index outside the list is ignored and does not cause a new layout.
    if (index < 0 || static_cast<std::size_t>(index) >= _elements.size()) return;
    _elements.erase(_elements.begin() + index);
    _formatTextDirty = true;
}

void RichText::removeElement(const RichElementPtr& element) {
    // Compares pointers, not contents, and removes the first match; an element that was added
    // twice stays once.
    auto it = std::find(_elements.begin(), _elements.end(), element);
    if (it == _elements.end()) return;
    _elements.erase(it);
    _formatTextDirty = true;
}

void RichText::removeAllElement() {
    // The renderers of the old rows stay until formatText runs again.
    _elements.clear();
    _formatTextDirty = true;
}

float RichText::defaultFloat(const std::string& key, float fallback) const {
    // A missing key reads as empty text, so it gives the fallback just as unreadable text does.
    return toFloat(get(_defaults, key), fallback);
}
bool RichText::defaultBool(const std::string& key) const { return isTrue(get(_defaults, key)); }
std::string RichText::defaultString(const std::string& key, const std::string& fallback) const {
    return get(_defaults, key, fallback);
}

void RichText::setWrapMode(WrapMode mode) {
    _defaults[KEY_WRAP_MODE] = mode == WRAP_PER_CHAR ? "1" : "0";
    _formatTextDirty = true;
}
RichText::WrapMode RichText::getWrapMode() const {
    // Anything other than "1" means wrapping by word, including "true" set through setDefaults.
    return defaultString(KEY_WRAP_MODE, "0") == "1" ? WRAP_PER_CHAR : WRAP_PER_WORD;
}
void RichText::setVerticalSpace(float space) {
    _defaults[KEY_VERTICAL_SPACE] = fromFloat(space);
    _formatTextDirty = true;
}
float RichText::getVerticalSpace() const { return defaultFloat(KEY_VERTICAL_SPACE, 0); }
// The font setters leave the dirty flag alone because elements carry their own resolved values: a
// new colour, size or face applies to text appended afterwards.
void RichText::setFontColor(const std::string& color) { _defaults[KEY_FONT_COLOR_STRING] = color; }
std::string RichText::getFontColor() const { return defaultString(KEY_FONT_COLOR_STRING, "#ffffff"); }
eng::Color3B RichText::getFontColor3B() const { return color3BWithString(getFontColor()); }
void RichText::setFontSize(float size) { _defaults[KEY_FONT_SIZE] = fromFloat(size); }
float RichText::getFontSize() const { return defaultFloat(KEY_FONT_SIZE, 12); }
void RichText::setFontFace(const std::string& face) { _defaults[KEY_FONT_FACE] = face; }
std::string RichText::getFontFace() const { return defaultString(KEY_FONT_FACE, "Verdana"); }
// The anchor settings likewise take effect for links parsed later, not for those already in the
// list.
void RichText::setAnchorFontColor(const std::string& color) { _defaults[KEY_ANCHOR_FONT_COLOR_STRING] = color; }
std::string RichText::getAnchorFontColor() const { return defaultString(KEY_ANCHOR_FONT_COLOR_STRING, "#0000FF"); }
void RichText::setAnchorTextBold(bool enable) { _defaults[KEY_ANCHOR_TEXT_BOLD] = enable ? "true" : "false"; }
bool RichText::isAnchorTextBoldEnabled() const { return defaultBool(KEY_ANCHOR_TEXT_BOLD); }
void RichText::setAnchorTextItalic(bool enable) { _defaults[KEY_ANCHOR_TEXT_ITALIC] = enable ? "true" : "false"; }
bool RichText::isAnchorTextItalicEnabled() const { return defaultBool(KEY_ANCHOR_TEXT_ITALIC); }
// Turning strikethrough on displaces an underline, as both share one key. Turning it off clears
// the key only while it holds strikethrough, so an underline set in the meantime survives.
void RichText::setAnchorTextDel(bool enable) {
    if (enable) _defaults[KEY_ANCHOR_TEXT_LINE] = VALUE_TEXT_LINE_DEL;
    else if (isAnchorTextDelEnabled()) _defaults[KEY_ANCHOR_TEXT_LINE] = VALUE_TEXT_LINE_NONE;
}
bool RichText::isAnchorTextDelEnabled() const { return defaultString(KEY_ANCHOR_TEXT_LINE, "") == VALUE_TEXT_LINE_DEL; }
void RichText::setAnchorTextUnderline(bool enable) {
    if (enable) _defaults[KEY_ANCHOR_TEXT_LINE] = VALUE_TEXT_LINE_UNDER;
    else if (isAnchorTextUnderlineEnabled()) _defaults[KEY_ANCHOR_TEXT_LINE] = VALUE_TEXT_LINE_NONE;
}
bool RichText::isAnchorTextUnderlineEnabled() const {
    return defaultString(KEY_ANCHOR_TEXT_LINE, "") == VALUE_TEXT_LINE_UNDER;
}
// Enabling replaces another style. Disabling acts only if outline is the current style, and leaves
// colour and size stored, where they have no effect without the style.
void RichText::setAnchorTextOutline(bool enable, const eng::Color3B& color, int size) {
    if (enable) {
        _defaults[KEY_ANCHOR_TEXT_STYLE] = VALUE_TEXT_STYLE_OUTLINE;
        _defaults[KEY_ANCHOR_TEXT_OUTLINE_COLOR] = stringWithColor3B(color);
        _defaults[KEY_ANCHOR_TEXT_OUTLINE_SIZE] = std::to_string(size);
    } else if (isAnchorTextOutlineEnabled()) {
        _defaults[KEY_ANCHOR_TEXT_STYLE] = VALUE_TEXT_STYLE_NONE;
    }
}
bool RichText::isAnchorTextOutlineEnabled() const {
    return defaultString(KEY_ANCHOR_TEXT_STYLE, "") == VALUE_TEXT_STYLE_OUTLINE;
}
// The offset and radius are stored as text like every other default and turned back into numbers
// when a run is built.
void RichText::setAnchorTextShadow(bool enable, const eng::Color3B& color, const eng::Size& offset, int blurRadius) {
    if (enable) {
        _defaults[KEY_ANCHOR_TEXT_STYLE] = VALUE_TEXT_STYLE_SHADOW;
        _defaults[KEY_ANCHOR_TEXT_SHADOW_COLOR] = stringWithColor3B(color);
        _defaults[KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH] = fromFloat(offset.width);
        _defaults[KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT] = fromFloat(offset.height);
        _defaults[KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS] = std::to_string(blurRadius);
    } else if (isAnchorTextShadowEnabled()) {
        _defaults[KEY_ANCHOR_TEXT_STYLE] = VALUE_TEXT_STYLE_NONE;
    }
}
bool RichText::isAnchorTextShadowEnabled() const {
    return defaultString(KEY_ANCHOR_TEXT_STYLE, "") == VALUE_TEXT_STYLE_SHADOW;
}
void RichText::setAnchorTextGlow(bool enable, const eng::Color3B& color) {
    if (enable) {
        _defaults[KEY_ANCHOR_TEXT_STYLE] = VALUE_TEXT_STYLE_GLOW;
        _defaults[KEY_ANCHOR_TEXT_GLOW_COLOR] = stringWithColor3B(color);
    } else if (isAnchorTextGlowEnabled()) {
        _defaults[KEY_ANCHOR_TEXT_STYLE] = VALUE_TEXT_STYLE_NONE;
    }
}
bool RichText::isAnchorTextGlowEnabled() const {
    return defaultString(KEY_ANCHOR_TEXT_STYLE, "") == VALUE_TEXT_STYLE_GLOW;
}

// A second registration for a tag replaces the first. The handler runs during parsing, so it has
// to be set before appendXML. Built-in names are matched first, so one registered as "b" is not
// reached.
void RichText::setTagDescription(const std::string& tag, bool isFontElement, VisitEnterHandler handler) {
    _customTags[tag] = TagBehavior{isFontElement, std::move(handler)};
}
void RichText::removeTagDescription(const std::string& tag) { _customTags.erase(tag); }

void RichText::openUrl(const std::string& url) {
    // The handler is looked up when a link is used, so replacing it also affects links already
    // laid out.
    if (_openUrlHandler) _openUrlHandler(url);
}

void RichText::ignoreContentAdaptWithSize(bool ignore) {
    // The old value is compared before the base class receives the new one; the two modes build
    // different rows, so a change needs a full layout.
    if (ignore != _ignoreContentAdaptWithSize) _formatTextDirty = true;
    Widget::ignoreContentAdaptWithSize(ignore);
}

// --- Tagged text -----------------------------------------------------------

void RichText::appendXML(const std::string& xml) {
    struct Open {
        std::string tag;
        ValueMap attributes;
    };
    std::vector<Open> stack;
    // The bottom entry holds the defaults and has no tag. Each entry is a complete merged map, so
    // the top alone describes the current style and closing a tag needs no undoing.
    stack.push_back({"", {{KEY_FONT_FACE, getFontFace()},
                          {KEY_FONT_SIZE, fromFloat(getFontSize())},
                          {KEY_FONT_COLOR_STRING, getFontColor()}}});
    // The reference points into the stack and is invalid after a push; users of it must finish
    // first.
    auto top = [&stack]() -> const ValueMap& { return stack.back().attributes; };
    auto push = [&](const std::string& tag, ValueMap changes) {
        // Tags nested deeper than the limit add no style, and their text takes that of the
        // enclosing tag.
        if (stack.size() >= kMaxDepth) return;
        ValueMap merged = top();
        for (auto& c : changes) merged[c.first] = std::move(c.second);
        stack.push_back({tag, std::move(merged)});
    };
    auto topSize = [&] { return toFloat(get(top(), KEY_FONT_SIZE), getFontSize()); };
    auto sizeValue = [](float size) { return fromFloat(std::max(0.f, std::min(kMaxFontSize, size))); };

    RichTextParser::Handler handler;
    handler.startTag = [&](const std::string& name, const RichAttributes& a) {
        if (name == "br") {
            pushBackElement(std::make_shared<RichElementNewLine>(0, eng::Color3B::White, 255));
        } else if (name == "img") {
            // Colour, opacity and link come from the enclosing tags, so an image inside an a tag
            // is clickable.
            const ValueMap& t = top();
            const std::string color = get(t, KEY_FONT_COLOR_STRING);
            auto image = std::make_shared<RichElementImage>(0, color3BWithString(color, getFontColor3B()),
                                                            opacityWithString(color), get(a, "src"), get(t, KEY_URL));
            // A negative size means that the image keeps its own; formatText scales just the sides
            // that are given.
            image->width = static_cast<int>(toFloat(get(a, "width"), -1));
            image->height = static_cast<int>(toFloat(get(a, "height"), -1));
            pushBackElement(image);
        } else if (name == "font") {
            // Only attributes that are present go into the map, the others are inherited.
            ValueMap c;
            if (a.count("face")) c[KEY_FONT_FACE] = get(a, "face");
            // An unreadable size keeps the enclosing one.
            if (a.count("size")) c[KEY_FONT_SIZE] = sizeValue(toFloat(get(a, "size"), topSize()));
            // Stored unchecked: a malformed colour shows up later as the default font colour, not
            // that of the enclosing tag.
            if (a.count("color")) c[KEY_FONT_COLOR_STRING] = get(a, "color");
            push(name, std::move(c));
        } else if (name == "b") {
            push(name, {{KEY_TEXT_BOLD, "true"}});
        } else if (name == "i") {
            push(name, {{KEY_TEXT_ITALIC, "true"}});
        } else if (name == "u") {
            push(name, {{KEY_TEXT_LINE, VALUE_TEXT_LINE_UNDER}});
        } else if (name == "del") {
            push(name, {{KEY_TEXT_LINE, VALUE_TEXT_LINE_DEL}});
        } else if (name == "small") {
            // Scales the current size, so nesting multiplies: 12 becomes 9.6 and then 7.68.
            push(name, {{KEY_FONT_SIZE, sizeValue(topSize() * defaultFloat(KEY_FONT_SMALL, kSmallScale))}});
        } else if (name == "big") {
            push(name, {{KEY_FONT_SIZE, sizeValue(topSize() * defaultFloat(KEY_FONT_BIG, kBigScale))}});
        } else if (name == "a") {
            // A link sets line, style, bold and italic afresh from the anchor defaults, so a b tag
            // around it does not make it bold. Face and size are not set here and carry over.
            ValueMap c{{KEY_URL, get(a, "href")},
                       {KEY_FONT_COLOR_STRING, getAnchorFontColor()},
                       {KEY_TEXT_BOLD, defaultString(KEY_ANCHOR_TEXT_BOLD, "false")},
                       {KEY_TEXT_ITALIC, defaultString(KEY_ANCHOR_TEXT_ITALIC, "false")},
                       {KEY_TEXT_LINE, defaultString(KEY_ANCHOR_TEXT_LINE, VALUE_TEXT_LINE_NONE)},
                       {KEY_TEXT_STYLE, defaultString(KEY_ANCHOR_TEXT_STYLE, VALUE_TEXT_STYLE_NONE)}};
            const char* const copied[][2] = {
                {KEY_ANCHOR_TEXT_OUTLINE_COLOR, KEY_TEXT_OUTLINE_COLOR},
                {KEY_ANCHOR_TEXT_OUTLINE_SIZE, KEY_TEXT_OUTLINE_SIZE},
                {KEY_ANCHOR_TEXT_SHADOW_COLOR, KEY_TEXT_SHADOW_COLOR},
                {KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH, KEY_TEXT_SHADOW_OFFSET_WIDTH},
                {KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT, KEY_TEXT_SHADOW_OFFSET_HEIGHT},
                {KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS, KEY_TEXT_SHADOW_BLUR_RADIUS},
                {KEY_ANCHOR_TEXT_GLOW_COLOR, KEY_TEXT_GLOW_COLOR}};
            // Effect details without an anchor default are skipped so that the surrounding values
            // remain in force.
            for (const auto& pair : copied)
                if (_defaults.count(pair[0])) c[pair[1]] = get(_defaults, pair[0]);
            push(name, std::move(c));
        } else if (name == "outline") {
            push(name, {{KEY_TEXT_STYLE, VALUE_TEXT_STYLE_OUTLINE},
                        {KEY_TEXT_OUTLINE_COLOR, get(a, "color", "#ffffff")},
                        {KEY_TEXT_OUTLINE_SIZE, get(a, "size", "-1")}});
        } else if (name == "shadow") {
            push(name, {{KEY_TEXT_STYLE, VALUE_TEXT_STYLE_SHADOW},
                        {KEY_TEXT_SHADOW_COLOR, get(a, "color", "#000000")},
                        {KEY_TEXT_SHADOW_OFFSET_WIDTH, get(a, "offsetWidth", "2")},
                        {KEY_TEXT_SHADOW_OFFSET_HEIGHT, get(a, "offsetHeight", "-2")},
                        {KEY_TEXT_SHADOW_BLUR_RADIUS, get(a, "blurRadius", "0")}});
        } else if (name == "glow") {
            push(name, {{KEY_TEXT_STYLE, VALUE_TEXT_STYLE_GLOW}, {KEY_TEXT_GLOW_COLOR, get(a, "color", "#ffffff")}});
        } else {
            auto custom = _customTags.find(name);
            // Unknown tags are passed over, while their text still appears in the current style.
            if (custom == _customTags.end() || !custom->second.handler) return;
            RichElementPtr element;
            // The handler may supply an element, style changes or both. The element comes before
            // the tag's content; the changes count only for tags registered as font elements,
            // since only these are put on the stack.
            ValueMap changes = custom->second.handler(a, element);
            if (element) pushBackElement(element);
            if (custom->second.isFontElement) push(name, std::move(changes));
        }
    };
    handler.endTag = [&](const std::string& name) {
        // Looks for the innermost open tag of this name and closes everything opened inside it as
        // well: with b and i open, the end of b ends both. An end tag without a match changes
        // nothing. Stopping above index 0 keeps the defaults in place.
        for (std::size_t i = stack.size(); i-- > 1;) {
            if (stack[i].tag != name) continue;
            stack.resize(i);
            return;
        }
    };
    handler.text = [&](const std::string& text) {
        // From here on the run is independent of the stack and the defaults, as each value is
        // copied into its element.
        const ValueMap& t = top();
        uint32_t flags = 0;
        if (isTrue(get(t, KEY_TEXT_ITALIC))) flags |= RichElementText::ITALICS_FLAG;
        if (isTrue(get(t, KEY_TEXT_BOLD))) flags |= RichElementText::BOLD_FLAG;
        const std::string line = get(t, KEY_TEXT_LINE);
        if (line == VALUE_TEXT_LINE_UNDER) flags |= RichElementText::UNDERLINE_FLAG;
        if (line == VALUE_TEXT_LINE_DEL) flags |= RichElementText::STRIKETHROUGH_FLAG;
        const std::string url = get(t, KEY_URL);
        if (!url.empty()) flags |= RichElementText::URL_FLAG;
        const std::string style = get(t, KEY_TEXT_STYLE);
        if (style == VALUE_TEXT_STYLE_OUTLINE) flags |= RichElementText::OUTLINE_FLAG;
        if (style == VALUE_TEXT_STYLE_SHADOW) flags |= RichElementText::SHADOW_FLAG;
        if (style == VALUE_TEXT_STYLE_GLOW) flags |= RichElementText::GLOW_FLAG;
        const std::string color = get(t, KEY_FONT_COLOR_STRING);
        auto element = std::make_shared<RichElementText>(
            0, color3BWithString(color, getFontColor3B()), opacityWithString(color), text,
            get(t, KEY_FONT_FACE, getFontFace()), toFloat(get(t, KEY_FONT_SIZE), getFontSize()), flags, url);
        // Effect values are filled in whether or not they apply; makeLabel looks at them only when
        // the matching flag is set.
        element->outlineColor = color3BWithString(get(t, KEY_TEXT_OUTLINE_COLOR, "#ffffff"));
        element->outlineSize = static_cast<int>(toFloat(get(t, KEY_TEXT_OUTLINE_SIZE), -1));
        element->shadowColor = color3BWithString(get(t, KEY_TEXT_SHADOW_COLOR, "#000000"), eng::Color3B::Black);
        element->shadowOffset = eng::Size(toFloat(get(t, KEY_TEXT_SHADOW_OFFSET_WIDTH), 2),
                                          toFloat(get(t, KEY_TEXT_SHADOW_OFFSET_HEIGHT), -2));
        element->shadowBlurRadius = static_cast<int>(toFloat(get(t, KEY_TEXT_SHADOW_BLUR_RADIUS), 0));
        element->glowColor = color3BWithString(get(t, KEY_TEXT_GLOW_COLOR, "#ffffff"));
        pushBackElement(element);
    };
    RichTextParser::parse(xml, handler);
}

// --- Colours ---------------------------------------------------------------

eng::Color3B RichText::color3BWithString(const std::string& color, const eng::Color3B& fallback) {
    uint8_t c[4];
    // The channels are read only after a successful parse, as they are uninitialised otherwise.
    if (!parseColor(color, c)) return fallback;
    return eng::Color3B(c[0], c[1], c[2]);
}

uint8_t RichText::opacityWithString(const std::string& color) {
    uint8_t c[4];
    // "#ffffff80" gives 128; colours without alpha and malformed ones are opaque.
    return parseColor(color, c) ? c[3] : 255;
}

std::string RichText::stringWithColor3B(const eng::Color3B& color) {
    char buffer[16];
    // Two digits per channel with leading zeros, so parseColor can read it back: 0, 128, 255
    // becomes "#0080ff".
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", color.r, color.g, color.b);
    return buffer;
}

std::string RichText::stringWithColor4B(const eng::Color4B& color) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x%02x", color.r, color.g, color.b, color.a);
    return buffer;
}

// --- Layout ----------------------------------------------------------------

eng::Label* RichText::makeLabel(const RichElementText& element, const std::string& text) const {
    // Clamped again because elements built outside appendXML can carry any size.
    const float size = std::max(0.f, std::min(kMaxFontSize, element.fontSize));
    eng::Label* label = nullptr;
    // A font name that exists as a file is loaded as a TTF; otherwise, or if that gives no label,
    // it is taken as the name of a system font.
    if (!element.fontName.empty() && eng::FileUtils::instance()->exists(element.fontName))
        label = eng::Label::createWithTTF(text, element.fontName, size);
    if (!label) label = eng::Label::createWithSystemFont(text, element.fontName, size);
    const uint32_t f = element.flags;
    if (f & RichElementText::ITALICS_FLAG) label->enableItalics();
    if (f & RichElementText::BOLD_FLAG) label->enableBold();
    if (f & RichElementText::UNDERLINE_FLAG) label->enableUnderline();
    if (f & RichElementText::STRIKETHROUGH_FLAG) label->enableStrikethrough();
    if (f & RichElementText::OUTLINE_FLAG) label->enableOutline(eng::Color4B(element.outlineColor), element.outlineSize);
    if (f & RichElementText::SHADOW_FLAG)
        label->enableShadow(eng::Color4B(element.shadowColor), element.shadowOffset, element.shadowBlurRadius);
    if (f & RichElementText::GLOW_FLAG) label->enableGlow(eng::Color4B(element.glowColor));
    return label;
}

void RichText::attachLink(eng::Node* renderer, const std::string& url) {
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    eng::Node* target = renderer;
    listener->onTouchBegan = [target](eng::Touch* touch, eng::Event*) {
        // Testing in the renderer's own space lets the unscaled content size serve for scaled
        // images too.
        const eng::Vec2 local = target->convertToNodeSpace(touch->getLocation());
        const eng::Size& size = target->getContentSize();
        return target->isVisible() && local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
    };
    // The listener holds the text weakly, so a touch that ends after the text is gone does
    // nothing.
    eng::WeakRef<RichText> self(this);
    listener->onTouchEnded = [self, url](eng::Touch*, eng::Event*) {
        if (RichText* text = self.get()) text->openUrl(url);
    };
    eng::Director::instance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, renderer);
}

void RichText::addNewLine() {
    // The fresh row has the full content width to give; text and unit placement subtract from it.
    _leftSpaceWidth = getContentSize().width;
    _rows.emplace_back();
}

void RichText::addRenderer(eng::Node* renderer, const RichElement& element) {
    if (_rows.empty()) addNewLine();
    // Images and custom nodes keep their own colour and opacity in the wrapped mode.
    if (element.getType() == RichElement::Type::TEXT || _ignoreContentAdaptWithSize) {
        renderer->setColor(element.getColor());
        renderer->setOpacity(element.getOpacity());
    }
    _rows.back().emplace_back(renderer);
}

// Fills rows from the current one onwards: what is left of the text is placed whole if it fits,
// otherwise cut at a point that fits, and the remainder goes on to a new row.
void RichText::handleTextRenderer(const RichElementText& element) {
    std::string rest = element.text;
    const bool perChar = getWrapMode() == WRAP_PER_CHAR;
    auto place = [&](const std::string& text) {
        eng::Label* label = makeLabel(element, text);
        // A link that wraps becomes several labels, each with its own listener for the same URL.
        if (element.flags & RichElementText::URL_FLAG) attachLink(label, element.url);
        addRenderer(label, element);
        _leftSpaceWidth -= label->getContentSize().width;
    };
    // One label outside the rows is reused for every measurement. It comes from makeLabel like the
    // placed ones, so font and effects count in the same way.
    eng::RefPtr<eng::Label> measure(makeLabel(element, ""));
    auto width = [&](const std::string& text) {
        measure->setString(text);
        return measure->getContentSize().width;
    };
    // Text still waiting when the row limit is reached is dropped.
    while (!rest.empty() && _rows.size() < kMaxRows) {
        if (_rows.empty()) addNewLine();
        const float runWidth = width(rest);
        // No row is started after the last piece, so the next element continues beside it.
        if (runWidth <= _leftSpaceWidth) {
            place(rest);
            return;
        }
        const std::vector<std::size_t> starts = codePointStarts(rest);
        const std::size_t count = starts.size() - 1;
        auto prefixFits = [&](std::size_t n) { return width(rest.substr(0, starts[n])) <= _leftSpaceWidth; };
        std::size_t cut = 0; // code points kept on this row
        if (!perChar) {
            // Prefixes only grow, so the last whitespace whose prefix fits is found by halving.
            std::vector<std::size_t> spaces;
            // Starts at 1 because a cut at 0 would keep nothing on the row.
            for (std::size_t n = 1; n < count; ++n)
                if (isWhitespaceAt(rest, starts[n])) spaces.push_back(n);
            // Afterwards lo is the number of spaces that fit. With spaces at 5, 11 and 17 of which
            // two fit, the middle one passes, the last fails, and lo is 2, so the cut is 11.
            std::size_t lo = 0, hi = spaces.size();
            while (lo < hi) {
                const std::size_t mid = (lo + hi) / 2;
                if (prefixFits(spaces[mid])) lo = mid + 1;
                else hi = mid;
            }
            if (lo > 0) cut = spaces[lo - 1];
        }
        // A word wider than its empty row is cut between letters, as per-letter wrapping does.
        if (perChar || (cut == 0 && rowEmpty())) {
            // Guesses from the average letter width to save measurements: 20 code points of 200
            // units with 90 left start at 9, and the loops below correct it. Negative space, left
            // by an oversized unit, is raised to 0 because it must not be cast to an unsigned
            // type.
            std::size_t n = runWidth > 0 ? static_cast<std::size_t>(count * (std::max(0.f, _leftSpaceWidth) / runWidth))
                                         : count;
            n = std::max<std::size_t>(1, std::min(n, count));
            while (n > 1 && !prefixFits(n)) --n;
            while (n < count && prefixFits(n + 1)) ++n;
            // If not even one code point fits, a used row is given up for a new one. An empty row
            // takes it regardless, which guarantees progress on very narrow widths.
            cut = (n == 1 && !prefixFits(1) && !rowEmpty()) ? 0 : n;
        }
        if (cut == 0) {
            addNewLine();
            continue;
        }
        place(rest.substr(0, starts[cut]));
        std::size_t next = starts[cut];
        // The whitespace at the break is swallowed, so "hello world" cut at 5 continues with
        // "world". Further spaces stay at the start of the next row.
        if (isWhitespaceAt(rest, next)) next = starts[cut + 1];
        rest.erase(0, next);
        if (!rest.empty()) addNewLine();
    }
}

// Chooses the row and reserves the width but adds nothing; addRenderer has to follow.
void RichText::handleUnitRenderer(eng::Node* renderer) {
    if (_rows.empty()) addNewLine();
    // The bounding box includes the scale, so an image must be scaled before it gets here.
    const float width = renderer->getBoundingBox().size.width;
    // A unit wider than an empty row takes that row rather than leaving it empty.
    if (width > _leftSpaceWidth && !rowEmpty()) addNewLine();
    _leftSpaceWidth -= width;
}

void RichText::formatText() {
    if (!_formatTextDirty) return;
    // Custom nodes belong to their elements and come back; the rest is made again.
    std::vector<eng::Node*> kept;
    // Collected before the rows are torn down, from the current elements, so the node of a removed
    // element is not among them.
    for (const RichElementPtr& element : _elements)
        if (element->getType() == RichElement::Type::CUSTOM)
            kept.push_back(static_cast<const RichElementCustomNode&>(*element).node.get());
    for (auto& row : _rows)
        for (auto& renderer : row) {
            const bool custom = std::find(kept.begin(), kept.end(), renderer.get()) != kept.end();
            // Kept nodes are detached without cleanup, since they are added again below; the
            // others are cleaned up for good.
            renderer->removeFromParentAndCleanup(!custom);
        }
    _rows.clear();
    _letters.clear();
    // At least one row exists from here on, even without elements.
    addNewLine();
    for (const RichElementPtr& element : _elements) {
        if (_rows.size() >= kMaxRows) {
            eng::log("rich text: more than %zu rows, the rest is left out", kMaxRows);
            break;
        }
        switch (element->getType()) {
        case RichElement::Type::TEXT: {
            const auto& text = static_cast<const RichElementText&>(*element);
            // In the unwrapped mode a run becomes one label whatever its width; line break
            // elements still start new rows.
            if (_ignoreContentAdaptWithSize) {
                eng::Label* label = makeLabel(text, text.text);
                if (text.flags & RichElementText::URL_FLAG) attachLink(label, text.url);
                addRenderer(label, *element);
            } else {
                handleTextRenderer(text);
            }
            break;
        }
        case RichElement::Type::IMAGE: {
            const auto& image = static_cast<const RichElementImage&>(*element);
            eng::Sprite* sprite = image.filePath.empty() ? nullptr : eng::Sprite::create(image.filePath);
            // An image without a path or sprite is left out and takes up no space.
            if (!sprite) break;
            // Read once as the base for both scales: a width of 50 on a sprite 200 wide gives
            // 0.25. A side of zero is not scaled, which avoids dividing by it.
            const eng::Size own = sprite->getContentSize();
            if (image.width >= 0 && own.width > 0) sprite->setScaleX(image.width / own.width);
            if (image.height >= 0 && own.height > 0) sprite->setScaleY(image.height / own.height);
            if (!image.url.empty()) attachLink(sprite, image.url);
            if (!_ignoreContentAdaptWithSize) handleUnitRenderer(sprite);
            addRenderer(sprite, *element);
            break;
        }
        case RichElement::Type::CUSTOM: {
            eng::Node* node = static_cast<const RichElementCustomNode&>(*element).node.get();
            if (!node) break;
            // Must precede addRenderer, which puts the node on whatever row is current.
            if (!_ignoreContentAdaptWithSize) handleUnitRenderer(node);
            addRenderer(node, *element);
            break;
        }
        case RichElement::Type::NEWLINE:
            addNewLine();
            break;
        }
    }
    formatRenderers();
    // Cleared last, so a dirty mark set during the layout itself does not cause another one.
    _formatTextDirty = false;
}

void RichText::formatRenderers() {
    const float space = getVerticalSpace();
    std::vector<float> heights;
    float widest = 0, total = 0;
    for (const auto& row : _rows) {
        float height = 0, width = 0;
        for (const auto& r : row) {
            const eng::Size size = r->getBoundingBox().size;
            height = std::max(height, size.height);
            width += size.width;
        }
        // The tallest renderer sets the height of its row. A row without renderers counts as 0 and
        // takes up just the vertical space.
        heights.push_back(height);
        widest = std::max(widest, width);
        total += height;
    }
    _textSize = eng::Size(widest, total);
    if (_ignoreContentAdaptWithSize) {
        _rowCount = 1;
        // Has to happen before the positions are worked out, as these start from the top of the
        // content.
        setContentSize(_textSize);
    } else {
        _rowCount = static_cast<int>(_rows.size());
    }
    float top = getContentSize().height;
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        // The y axis points up, so rows are stacked by subtracting. With a content height of 100,
        // rows of 20 and 30 and a space of 4, top becomes 76 and then 42, and the rows are centred
        // at 86 and 57.
        top -= heights[i] + (_ignoreContentAdaptWithSize ? 0 : space);
        float x = 0;
        for (const auto& r : _rows[i]) {
            const eng::Size size = r->getBoundingBox().size;
            // Anchored at the left edge and half height, so renderers of different heights share
            // the centre line of their row.
            r->setAnchorPoint(eng::Vec2(0, 0.5f));
            r->setPosition(eng::Vec2(x, top + heights[i] / 2));
            // New renderers have no parent yet, and custom nodes lost theirs when formatText
            // detached them.
            if (!r->getParent()) addChild(r.get(), 1);
            x += size.width;
        }
    }
    // Gathers the letter sprites of all labels row by row, in reading order. Characters without a
    // sprite are skipped, so positions in _letters need not match those in the text.
    for (const auto& row : _rows) {
        for (const auto& r : row) {
            auto* label = dynamic_cast<eng::Label*>(r.get());
            if (!label) continue;
            for (std::size_t i = 0; i < label->getStringLength(); ++i)
                if (eng::Sprite* letter = label->getLetter(static_cast<int>(i))) _letters.emplace_back(letter);
        }
    }
}

} // namespace qk
