/*
 * Lays text out with a built-in width model instead of real font metrics and records the result as
 * Text draw commands. setString decodes the text into _glyphs, and relayout turns those plus the
 * current settings into lines, a rendering size, a content size and letter positions. draw reads
 * this stored result and computes no layout, so a setting that affects layout must be followed by
 * relayout. A glyph's index in _glyphs is also its letter index: getLetter makes a child sprite
 * for it on demand, and once one exists draw switches from one command for the whole label to one
 * per visible letter.
 */
#include "eng/Label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "eng/Create.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Sprite.h"
#include "Utf8.h"

namespace eng {

namespace {

using utf8::decodeOne;
using utf8::encodeUtf8;
using utf8::kReplacement;

bool isBreak(uint32_t cp) { return cp == '\n'; }
bool isSpace(uint32_t cp) { return cp == ' ' || cp == '\t'; }

// Advance in em.
float advanceClass(uint32_t cp) {
    // Spaces are tested first because a tab is below 0x20 and would otherwise get no width from
    // the control range.
    if (isSpace(cp)) return 0.25f;
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return 0;
    // Combining marks take no width of their own, which also makes isDrawable reject them.
    if (cp >= 0x300 && cp <= 0x36F) return 0;
    // Wide scripts start here and take a full em. At size 20 a Latin letter advances 10, a glyph
    // from this range 20 and a space 5.
    if (cp >= 0x1100) return 1;
    return 0.5f;
}

// The slack absorbs float rounding from summed advances, so text that exactly fills its width does
// not wrap. It is relative above 1 and absolute below: a limit of 100 accepts up to 100.01, a
// limit of 0.5 up to 0.5001.
bool fitsWithin(float width, float limit) { return width <= limit + 1e-4f * std::max(1.0f, limit); }

// Keeps font sizes finite, above zero and within the cap. Infinity fails the first test and
// becomes 1, not the cap; a fraction such as 0.5 passes unchanged.
float sanitizeFontSize(float size, const char* what) {
    if (!std::isfinite(size) || size <= 0) {
        logAt(LogLevel::Warning, kLogTag, "label: %s %g replaced by 1", what, static_cast<double>(size));
        return 1;
    }
    if (size > Label::kMaxFontSize) {
        logAt(LogLevel::Warning, kLogTag, "label: %s %g capped at %g", what, static_cast<double>(size),
              static_cast<double>(Label::kMaxFontSize));
        return Label::kMaxFontSize;
    }
    return size;
}

// Zero means "not set" for the lengths that pass through here, so a negative or non-finite value
// switches that constraint off.
float sanitizeLength(float value, const char* what) {
    if (!std::isfinite(value) || value < 0) {
        logAt(LogLevel::Warning, kLogTag, "label: %s %g ignored", what, static_cast<double>(value));
        return 0;
    }
    return value;
}

std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string colorText(const Color4B& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

const char* hAlignName(TextHAlignment a) {
    switch (a) {
    case TextHAlignment::Left: return "left";
    case TextHAlignment::Center: return "center";
    case TextHAlignment::Right: return "right";
    }
    // Reached only with a value that matches none of the enumerators.
    return "left";
}

const char* vAlignName(TextVAlignment a) {
    switch (a) {
    case TextVAlignment::Top: return "top";
    case TextVAlignment::Center: return "center";
    case TextVAlignment::Bottom: return "bottom";
    }
    return "top";
}

const char* overflowName(Label::Overflow o) {
    switch (o) {
    case Label::Overflow::None: return "none";
    case Label::Overflow::Clamp: return "clamp";
    case Label::Overflow::Shrink: return "shrink";
    case Label::Overflow::ResizeHeight: return "resizeHeight";
    }
    return "none";
}

// A letter's look is recorded by its label, in text order, so the sprite draws nothing itself.
class LabelLetter : public Sprite {
public:
    // With nothrow a failed allocation gives a null pointer instead of an exception, and
    // finishCreate receives it together with the init step.
    static LabelLetter* create() {
        return finishCreate(new (std::nothrow) LabelLetter(), [](LabelLetter* l) { return l->init(); });
    }
    void draw(Renderer&, const Mat4&, uint32_t) override {}
};

} // namespace

// ---- creation ----

Label::Label() {
    _anchorPoint = Vec2(0.5f, 0.5f);
    // Fading or tinting a label reaches its letters.
    _cascadeOpacityEnabled = true;
    _cascadeColorEnabled = true;
}

Label::~Label() = default;

Label* Label::create() {
    return finishCreate(new (std::nothrow) Label(), [](Label* l) { return l->init(); });
}

// The maximum line width is passed as 0, so only dimensions.width can make this label wrap.
Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    TTFConfig config(fontFile, fontSize);
    return finishCreate(new (std::nothrow) Label(), [&](Label* l) {
        return l->initWithTTF(config, text, dimensions, hAlign, vAlign, 0);
    });
}

// Dimensions are zero here, so maxLineWidth alone decides wrapping; 0 or a negative value leaves
// lines unlimited.
Label* Label::createWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment hAlign,
                            int maxLineWidth) {
    return finishCreate(new (std::nothrow) Label(), [&](Label* l) {
        return l->initWithTTF(config, text, Size::ZERO, hAlign, TextVAlignment::Top,
                              static_cast<float>(maxLineWidth));
    });
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    return finishCreate(new (std::nothrow) Label(), [&](Label* l) {
        return l->initWithSystemFont(text, font, fontSize, dimensions, hAlign, vAlign);
    });
}

Label* Label::createWithBMFont(const std::string& fontFile, const std::string& text, TextHAlignment hAlign,
                               int maxLineWidth, const Vec2& imageOffset) {
    (void)imageOffset; // glyph images are never read headless
    return finishCreate(new (std::nothrow) Label(), [&](Label* l) {
        return l->initWithBMFont(fontFile, text, hAlign, static_cast<float>(maxLineWidth));
    });
}

bool Label::init() {
    return initWithSystemFont("", kDefaultSystemFont, 12, Size::ZERO, TextHAlignment::Left, TextVAlignment::Top);
}

bool Label::initWithTTF(const TTFConfig& config, const std::string& text, const Size& dimensions,
                        TextHAlignment hAlign, TextVAlignment vAlign, float maxLineWidth) {
    // Checked before any member is written, so a failed call leaves the label as it was.
    if (config.fontFilePath.empty() || !FileUtils::instance()->exists(config.fontFilePath)) {
        logAt(LogLevel::Warning, kLogTag, "label: font file not found: %s", config.fontFilePath.c_str());
        return false;
    }
    _type = Type::TTF;
    _ttf = config;
    _ttf.fontSize = sanitizeFontSize(config.fontSize, "font size");
    _dimensions = Size(sanitizeLength(dimensions.width, "width"), sanitizeLength(dimensions.height, "height"));
    _maxLineWidth = sanitizeLength(maxLineWidth, "max line width");
    _hAlign = hAlign;
    _vAlign = vAlign;
    // With _text emptied, setString does not take its early return when it is given the same
    // non-empty text again.
    _text.clear();
    setString(text);
    // setString returns before its own relayout when the text is empty, yet the dimensions still
    // have to reach the content size: an empty label of 100 by 40 must measure 100 by 40.
    relayout();
    return true;
}

// The font name is stored without a lookup, so unlike the two file-based variants this one has no
// failure return.
bool Label::initWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                               const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    _type = Type::SystemFont;
    _systemFont = font;
    _systemFontSize = sanitizeFontSize(fontSize, "font size");
    _dimensions = Size(sanitizeLength(dimensions.width, "width"), sanitizeLength(dimensions.height, "height"));
    _hAlign = hAlign;
    _vAlign = vAlign;
    _text.clear();
    setString(text);
    relayout();
    return true;
}

// Takes no size argument: the layout starts from _bmFontSize, which setBMFontSize changes.
// Dimensions and vertical alignment keep their current values.
bool Label::initWithBMFont(const std::string& fontFile, const std::string& text, TextHAlignment hAlign,
                           float maxLineWidth) {
    if (fontFile.empty() || !FileUtils::instance()->exists(fontFile)) {
        logAt(LogLevel::Warning, kLogTag, "label: bitmap font not found: %s", fontFile.c_str());
        return false;
    }
    _type = Type::BMFont;
    _bmFontFile = fontFile;
    _maxLineWidth = sanitizeLength(maxLineWidth, "max line width");
    _hAlign = hAlign;
    _text.clear();
    setString(text);
    relayout();
    return true;
}

// ---- text ----

void Label::setString(const std::string& text) {
    std::string capped = text;
    if (capped.size() > kMaxStringBytes) {
        // The loop below steps back over UTF-8 continuation bytes so that the cut never splits a
        // character. If the first byte to go is the third of a three-byte character, the cut moves
        // back two and the whole character is dropped.
        std::size_t cut = kMaxStringBytes;
        while (cut > 0 && (static_cast<unsigned char>(capped[cut]) & 0xC0) == 0x80) --cut;
        logAt(LogLevel::Warning, kLogTag, "label: text of %zu bytes cut to %zu", capped.size(), cut);
        capped.resize(cut);
    }
    // Compared after the cut, so a long text that shortens to the current one also counts as
    // unchanged and keeps its letters.
    if (capped == _text) return;
    // Letters are keyed by glyph index, which would point at other characters in the new text.
    // Sprites handed out by getLetter therefore leave the label whenever its text changes.
    dropLetters();
    _text = std::move(capped);
    _glyphs.clear();
    for (std::size_t i = 0; i < _text.size();) {
        Glyph g;
        g.byteBegin = i;
        // decodeOne fills in the code point and returns the bytes it used, so the byte ranges
        // follow each other without gaps. A one-byte letter followed by a two-byte one gives [0,
        // 1) and [1, 3); draw cuts its wrapped text out of _text by these ranges.
        i += decodeOne(_text, i, g.codepoint);
        g.byteEnd = i;
        _glyphs.push_back(g);
    }
    relayout();
}

// ---- effects ----

void Label::enableBold() { _bold = true; }
// Effects need no relayout: advances do not depend on style, and addStyleDetails reads the flags
// at draw time.
void Label::enableItalics() { _italics = true; }
void Label::enableUnderline() { _underline = true; }
void Label::enableStrikethrough() { _strikethrough = true; }

void Label::enableGlow(const Color4B& color) {
    _glow = true;
    _glowColor = color;
}

void Label::enableOutline(const Color4B& color, int size) {
    _outline = true;
    _outlineColor = color;
    _outlineSize = std::max(size, 0);
}

void Label::enableShadow(const Color4B& color, const Size& offset, int blur) {
    _shadow = true;
    _shadowColor = color;
    _shadowOffset = offset;
    _shadowBlur = std::max(blur, 0);
}

void Label::disableEffect() { disableEffect(LabelEffect::All); }

// Clears just the label's own flags. Colours and sizes stay stored, and a style set in the TTF
// config is still reported by addStyleDetails.
void Label::disableEffect(LabelEffect effect) {
    const bool all = effect == LabelEffect::All;
    if (all || effect == LabelEffect::Outline) _outline = false;
    if (all || effect == LabelEffect::Shadow) _shadow = false;
    if (all || effect == LabelEffect::Glow) _glow = false;
    if (all || effect == LabelEffect::Italics) _italics = false;
    if (all || effect == LabelEffect::Bold) _bold = false;
    if (all || effect == LabelEffect::Underline) _underline = false;
    if (all || effect == LabelEffect::Strikethrough) _strikethrough = false;
}

// ---- layout settings ----

void Label::setDimensions(float width, float height) {
    // A width of 0 hands wrapping back to _maxLineWidth, and a height of 0 lets the content height
    // follow the text.
    _dimensions = Size(sanitizeLength(width, "width"), sanitizeLength(height, "height"));
    relayout();
}

void Label::setMaxLineWidth(float width) {
    _maxLineWidth = sanitizeLength(width, "max line width");
    relayout();
}

void Label::setOverflow(Overflow overflow) {
    _overflow = overflow;
    relayout();
}

void Label::setAdditionalKerning(float kerning) {
    // NaN or infinity would spread into every later glyph position, so the old value is kept.
    // Negative kerning is accepted and pulls glyphs together.
    if (!std::isfinite(kerning)) return;
    _kerning = kerning;
    relayout();
}

void Label::setLineSpacing(float spacing) {
    if (!std::isfinite(spacing)) return;
    _lineSpacing = spacing;
    relayout();
}

void Label::setLineHeight(float height) {
    // Zero returns to the automatic height of 1.25 em.
    _lineHeight = sanitizeLength(height, "line height");
    relayout();
}

// Uses the size after Shrink, so the automatic height can drop: size 20 gives 25, and shrunk to 16
// it gives 20.
float Label::getLineHeight() const { return lineHeightAt(_renderingSize); }

void Label::setAlignment(TextHAlignment hAlign) { setHorizontalAlignment(hAlign); }

void Label::setAlignment(TextHAlignment hAlign, TextVAlignment vAlign) {
    _hAlign = hAlign;
    _vAlign = vAlign;
    relayout();
}

void Label::setHorizontalAlignment(TextHAlignment hAlign) {
    _hAlign = hAlign;
    relayout();
}

void Label::setVerticalAlignment(TextVAlignment vAlign) {
    _vAlign = vAlign;
    relayout();
}

// ---- fonts ----

bool Label::setTTFConfig(const TTFConfig& config) {
    if (config.fontFilePath.empty() || !FileUtils::instance()->exists(config.fontFilePath)) {
        logAt(LogLevel::Warning, kLogTag, "label: font file not found: %s", config.fontFilePath.c_str());
        return false;
    }
    _type = Type::TTF;
    _ttf = config;
    _ttf.fontSize = sanitizeFontSize(config.fontSize, "font size");
    // The text and its glyph indexes are unchanged, so existing letters are kept and only measured
    // and placed again.
    relayout();
    return true;
}

void Label::setSystemFontName(const std::string& font) {
    // Naming a system font also switches the label away from a TTF or bitmap font.
    _type = Type::SystemFont;
    _systemFont = font;
    relayout();
}

void Label::setSystemFontSize(float size) {
    // Stored whatever the current type is, but it affects the layout only while the label uses a
    // system font.
    _systemFontSize = sanitizeFontSize(size, "font size");
    relayout();
}

void Label::setBMFontSize(float size) {
    _bmFontSize = sanitizeFontSize(size, "bitmap font size");
    relayout();
}

// The size asked for, before shrinking. Shrink writes its result to _renderingSize and not back
// here, so each relayout starts from the full size and text can grow again when there is room.
float Label::baseFontSize() const {
    switch (_type) {
    case Type::TTF: return _ttf.fontSize;
    case Type::BMFont: return _bmFontSize;
    case Type::SystemFont: return _systemFontSize;
    }
    return _systemFontSize;
}

// ---- the metric model ----

float Label::wrapWidth() const { return _dimensions.width > 0 ? _dimensions.width : _maxLineWidth; }

// An explicit height holds at any font size, so shrinking the font then does not make the lines
// lower.
float Label::lineHeightAt(float em) const { return _lineHeight > 0 ? _lineHeight : 1.25f * em; }

// Spacing goes between lines only: three lines at size 20 with spacing 4 give 3 * 25 + 2 * 4 = 83.
// Without the early return, zero lines would yield minus one spacing.
float Label::blockHeight(std::size_t lineCount, float em) const {
    if (lineCount == 0) return 0;
    const float n = static_cast<float>(lineCount);
    return n * lineHeightAt(em) + (n - 1) * _lineSpacing;
}

// Fills lines greedily: glyphs are added until an ink glyph passes the limit, then the line breaks
// at its latest space run, or inside the word if there is none. Returns false if a word was cut or
// a single glyph is wider than the limit, which tells Shrink to try a smaller size. It writes only
// to its arguments, so relayout can call it repeatedly.
bool Label::layoutAt(float em, std::vector<Line>& lines, std::vector<Glyph>& glyphs) const {
    lines.clear();
    const float limit = wrapWidth();
    const bool wrap = limit > 0;
    const std::size_t n = glyphs.size();
    for (Glyph& g : glyphs) {
        g.advance = em * advanceClass(g.codepoint);
        // Stays -1 for glyphs that end up on no line, namely line breaks and the spaces dropped at
        // a wrap; isDrawable relies on it.
        g.line = -1;
        g.x = 0;
    }
    if (n == 0) return true;

    bool clean = true;
    // Measures a finished line anew and sets each glyph's line and x. Kerning goes between
    // advancing glyphs, never after the last: at size 20 with kerning 2, "ab" puts b at 12 and
    // gives width 22. A glyph without advance sits at the current pen position.
    auto emit = [&](std::size_t begin, std::size_t end) {
        Line line;
        line.begin = begin;
        line.end = end;
        const int index = static_cast<int>(lines.size());
        float w = 0;
        int advancing = 0;
        for (std::size_t j = begin; j < end; ++j) {
            Glyph& g = glyphs[j];
            g.line = index;
            if (g.advance > 0) {
                if (advancing > 0) w += _kerning;
                g.x = w;
                w += g.advance;
                ++advancing;
            } else {
                g.x = w;
            }
        }
        line.width = w;
        lines.push_back(line);
    };

    std::size_t i = 0;
    for (;;) {
        // One paragraph, up to a "\n" or the end.
        std::size_t begin = i;
        float width = 0;
        int advancing = 0;
        bool hasInk = false;      // a non-space glyph on the line so far
        bool inSpaces = false;    // the line ends in a space run that follows ink
        std::size_t spacesBegin = 0;
        bool haveBreak = false;   // last space run followed by a word: [breakAt, wordAt)
        std::size_t breakAt = 0, wordAt = 0;

        while (i < n && !isBreak(glyphs[i].codepoint)) {
            const Glyph& g = glyphs[i];
            const bool space = isSpace(g.codepoint);
            const float add = g.advance + (g.advance > 0 && advancing > 0 ? _kerning : 0);
            // Spaces never force a wrap and may hang past the limit. Requiring an earlier
            // advancing glyph gives each line at least one, so a glyph wider than the limit cannot
            // make the loop repeat for ever.
            if (wrap && !space && g.advance > 0 && !fitsWithin(width + add, limit) && advancing > 0) {
                std::size_t brk = 0, word = 0;
                bool canBreak = false;
                // This glyph starts a new word right after spaces, so the line ends before them
                // and the next one starts here.
                if (inSpaces) {
                    brk = spacesBegin;
                    word = i;
                    canBreak = true;
                } else if (haveBreak) {
                    // The overflow is inside a word, so the whole word moves down. At size 20 and
                    // limit 40, "ab cd" reaches 45 at d: "ab" is emitted, c is carried over with
                    // width 10, and d is tried again.
                    brk = breakAt;
                    word = wordAt;
                    canBreak = true;
                }
                if (canBreak) {
                    emit(begin, brk); // the spaces in [brk, word) are dropped
                    begin = word;
                } else {
                    emit(begin, i); // cut inside the word
                    begin = i;
                    // Wrapping at spaces leaves the result clean; cutting a word does not.
                    clean = false;
                }
                // What is carried over is one word, all ink.
                width = 0;
                advancing = 0;
                hasInk = false;
                // The carried part is measured again because its first glyph no longer has kerning
                // before it. After a cut inside a word the range is empty and the line starts from
                // zero.
                for (std::size_t j = begin; j < i; ++j) {
                    if (glyphs[j].advance > 0) {
                        width += glyphs[j].advance + (advancing > 0 ? _kerning : 0);
                        ++advancing;
                    }
                    hasInk = true;
                }
                // The new line has no break point yet. If the carried word still overflows with
                // this glyph, the next pass cuts inside it, and the pass after that accepts the
                // glyph because the line is empty.
                inSpaces = false;
                haveBreak = false;
                continue; // the same glyph again, on the new line
            }
            // Only the first advancing glyph of a line can get here too wide, for example a
            // full-width glyph of 20 with a limit of 15. It stays on the line, but the size counts
            // as not fitting.
            if (wrap && g.advance > 0 && !space && !fitsWithin(width + add, limit)) clean = false;
            width += add;
            if (g.advance > 0) ++advancing;
            if (space) {
                // Spaces at the start of a line are no break point, since breaking there would
                // emit a line without ink; they stay as an indent.
                if (hasInk && !inSpaces) {
                    inSpaces = true;
                    spacesBegin = i;
                }
            } else {
                // The first ink after a space run makes that run the current break point in place
                // of any earlier one, which keeps lines as full as possible.
                if (inSpaces) {
                    haveBreak = true;
                    breakAt = spacesBegin;
                    wordAt = i;
                    inSpaces = false;
                }
                hasInk = true;
            }
            ++i;
        }
        // Runs for empty paragraphs too: a lone "\n" gives two empty lines, and text ending in
        // "\n" gets an empty last line.
        emit(begin, i);
        if (i >= n) break;
        ++i; // the "\n" belongs to no line
    }
    return clean;
}

// Rebuilds everything derived from the text and settings. The order matters: glyphRect reads the
// lines, the shown count, the rendering size and the content size, so letters are placed last.
void Label::relayout() {
    const float base = baseFontSize();
    float em = base;
    std::vector<Line> lines;
    bool clean = layoutAt(em, lines, _glyphs);
    if (_overflow == Overflow::Shrink && (wrapWidth() > 0 || _dimensions.height > 0)) {
        // Captures by reference, so each call judges the latest attempt. The width is covered by
        // clean, the height by the line count at the current size.
        auto fits = [&]() {
            return clean && (_dimensions.height <= 0 || fitsWithin(blockHeight(lines.size(), em), _dimensions.height));
        };
        // Goes down in steps of 1 with a floor of 1, for example 2.5, 1.5, 1, and stops there even
        // if the text still does not fit. Each step is a complete layout pass, and the last one
        // leaves _glyphs matching the final size.
        while (!fits() && em > 1) {
            em = std::max(1.0f, em - 1);
            clean = layoutAt(em, lines, _glyphs);
        }
    }
    _renderingSize = em;
    _lines = std::move(lines);

    _shownLines = static_cast<int>(_lines.size());
    // Clamp shows only whole lines; the other modes show all lines even when they pass the height.
    // At size 20 and height 60 the line bottoms are 25, 50 and 75, so two lines show. A height
    // below one line shows none.
    if (_overflow == Overflow::Clamp && _dimensions.height > 0) {
        const float lh = lineHeightAt(em);
        int shown = 0;
        for (std::size_t k = 0; k < _lines.size(); ++k) {
            const float bottom = static_cast<float>(k) * (lh + _lineSpacing) + lh;
            if (!fitsWithin(bottom, _dimensions.height)) break;
            ++shown;
        }
        _shownLines = shown;
    }

    // The natural size takes the widest of all lines, hidden ones included; fixed dimensions then
    // override it per axis.
    Size size;
    if (!_lines.empty()) {
        for (const Line& l : _lines) size.width = std::max(size.width, l.width);
        size.height = blockHeight(_lines.size(), em);
    }
    if (_dimensions.width > 0) size.width = _dimensions.width;
    // ResizeHeight keeps the fixed width but follows the text in height: 100 by 30 with three
    // lines at size 20 becomes 100 by 75.
    if (_dimensions.height > 0 && _overflow != Overflow::ResizeHeight) size.height = _dimensions.height;
    setContentSize(size);

    for (auto& kv : _letters) placeLetter(kv.first);
}

// True for glyphs with ink on a line. It does not look at _shownLines, so draw checks separately
// for lines hidden by Clamp.
bool Label::isDrawable(std::size_t index) const {
    if (index >= _glyphs.size()) return false;
    const Glyph& g = _glyphs[index];
    return g.line >= 0 && g.advance > 0 && !isSpace(g.codepoint);
}

// The glyph's box in label space, with y pointing up. The index must have passed isDrawable,
// because a line of -1 would index outside _lines.
Rect Label::glyphRect(std::size_t index) const {
    const Glyph& g = _glyphs[index];
    const Line& line = _lines[static_cast<std::size_t>(g.line)];
    const float lh = lineHeightAt(_renderingSize);
    float x = 0;
    // With content width 100 and line width 60 the line starts at 20 when centred and at 40 when
    // aligned right.
    if (_hAlign == TextHAlignment::Center) x = (_contentSize.width - line.width) / 2;
    if (_hAlign == TextHAlignment::Right) x = _contentSize.width - line.width;
    // Only shown lines count, so clamped text is aligned by what is visible.
    const float block = blockHeight(static_cast<std::size_t>(std::max(_shownLines, 0)), _renderingSize);
    float top = _contentSize.height;
    // With content height 100 and a block of 50 the first line's top is at 100 for Top, 75 for
    // Center and 50 for Bottom.
    if (_vAlign == TextVAlignment::Center) top = _contentSize.height - (_contentSize.height - block) / 2;
    if (_vAlign == TextVAlignment::Bottom) top = block;
    const float lineTop = top - static_cast<float>(g.line) * (lh + _lineSpacing);
    return Rect(x + g.x, lineTop - lh, g.advance, lh);
}

// ---- letters ----

Sprite* Label::getLetter(int index) {
    // The index counts code points, including spaces and line breaks, so b in "a b" is letter 2.
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || !isDrawable(static_cast<std::size_t>(index))) return nullptr;
    const auto i = static_cast<std::size_t>(index);
    auto it = _letters.find(i);
    if (it != _letters.end()) return it->second.get();
    LabelLetter* letter = LabelLetter::create();
    if (!letter) return nullptr;
    // placeLetter looks the sprite up in the map, so the entry has to exist first. A non-empty map
    // also switches draw to one command per letter.
    _letters[i] = letter;
    placeLetter(i);
    addChild(letter);
    return letter;
}

void Label::placeLetter(std::size_t index) {
    auto it = _letters.find(index);
    if (it == _letters.end() || !isDrawable(index)) return;
    Rect r = glyphRect(index);
    Sprite* letter = it->second.get();
    letter->setTextureRect(Rect(0, 0, r.size.width, r.size.height));
    // Runs again on each relayout, so a position the caller gave a letter lasts only until the
    // next layout change.
    letter->setPosition(Vec2(r.midX(), r.midY()));
}

void Label::dropLetters() {
    std::map<std::size_t, RefPtr<Sprite>> letters;
    // Swapping leaves _letters empty before children are removed, while the local map keeps the
    // sprites alive through the loop.
    letters.swap(_letters);
    for (auto& kv : letters) {
        // A letter the caller has moved to another parent is left there.
        if (kv.second->getParent() == this) removeChild(kv.second.get(), true);
    }
}

std::vector<std::string> Label::getLinesForTests() const {
    std::vector<std::string> out;
    for (const Line& l : _lines) {
        std::string s;
        // Built from code points, so bytes that decodeOne replaced show up as the replacement,
        // whereas draw copies the original bytes.
        for (std::size_t j = l.begin; j < l.end; ++j) s += encodeUtf8(_glyphs[j].codepoint);
        out.push_back(std::move(s));
    }
    return out;
}

// ---- drawing ----

void Label::addStyleDetails(DrawCommand& c) const {
    switch (_type) {
    case Type::TTF:
        c.details["fontType"] = "ttf";
        c.details["font"] = _ttf.fontFilePath;
        break;
    case Type::BMFont:
        c.details["fontType"] = "bmfont";
        c.details["font"] = _bmFontFile;
        break;
    case Type::SystemFont:
        c.details["fontType"] = "system";
        c.details["font"] = _systemFont;
        break;
    }
    // The size after shrinking, not the one requested.
    c.details["size"] = num(_renderingSize);
    c.details["hAlign"] = hAlignName(_hAlign);
    c.details["vAlign"] = vAlignName(_vAlign);
    if (_textColor != Color4B::White) c.details["textColor"] = colorText(_textColor);
    const bool ttf = _type == Type::TTF;
    // The TTF config counts only while the type is TTF, since _ttf keeps its old contents after a
    // switch to another font type.
    if (_bold || (ttf && _ttf.bold)) c.details["bold"] = "true";
    if (_italics || (ttf && _ttf.italics)) c.details["italics"] = "true";
    if (_underline || (ttf && _ttf.underline)) c.details["underline"] = "true";
    if (_strikethrough || (ttf && _ttf.strikethrough)) c.details["strikethrough"] = "true";
    if (_glow) c.details["glow"] = colorText(_glowColor);
    // Colour and size are joined by a slash, as in "255,0,0,255/2"; the shadow adds its offset in
    // the middle, as in "0,0,0,128/2,-2/3".
    if (_outline) c.details["outline"] = colorText(_outlineColor) + "/" + std::to_string(_outlineSize);
    if (_shadow) {
        c.details["shadow"] = colorText(_shadowColor) + "/" + num(_shadowOffset.width) + "," +
                              num(_shadowOffset.height) + "/" + std::to_string(_shadowBlur);
    }
}

void Label::startPicture(DrawCommand& c) const {
    c.picture.filled = true;
    c.picture.textColor = _textColor;
    if (_type == Type::TTF && !_ttf.fontFilePath.empty()) c.picture.fontFile = FileUtils::instance()->fullPath(_ttf.fontFilePath);
}

void Label::addPictureGlyph(DrawCommand& c, uint32_t codepoint, const Mat4& transform, const Rect& box) const {
    PictureGlyph g;
    g.codepoint = codepoint;
    // Corners run from minimum x and y to maximum x, then maximum y, then back to minimum x. draw
    // fills its own corner lists in the same order.
    g.corners = {transform.transformPoint(Vec2(box.minX(), box.minY())),
                 transform.transformPoint(Vec2(box.maxX(), box.minY())),
                 transform.transformPoint(Vec2(box.maxX(), box.maxY())),
                 transform.transformPoint(Vec2(box.minX(), box.maxY()))};
    // Lets the font size be recovered from the box height: 0.8 with the automatic line height, or
    // 0.5 for size 20 with an explicit height of 40.
    if (box.size.height > 0) g.emPerHeight = _renderingSize / box.size.height;
    c.picture.glyphs.push_back(g);
}

void Label::draw(Renderer& renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    // Empty text records no command, even if the label has fixed dimensions.
    if (_text.empty()) return;
    if (_letters.empty()) {
        DrawCommand c = DrawCommand::fromNode(DrawCommand::Kind::Text, *this, transform);
        c.text = _text;
        addStyleDetails(c);
        if (_overflow != Overflow::None) c.details["overflow"] = overflowName(_overflow);
        if (_dimensions.width > 0 || _dimensions.height > 0) {
            c.details["dimensions"] = num(_dimensions.width) + "," + num(_dimensions.height);
        }
        std::string shown;
        for (int k = 0; k < _shownLines; ++k) {
            const Line& l = _lines[static_cast<std::size_t>(k)];
            if (k) shown += "\n";
            // An empty line has no glyphs to take byte offsets from and contributes just its line
            // break. Spaces dropped at a wrap lie between two ranges, so "ab cd" wrapped after b
            // becomes "ab\ncd".
            if (l.begin < l.end) {
                const std::size_t from = _glyphs[l.begin].byteBegin;
                shown += _text.substr(from, _glyphs[l.end - 1].byteEnd - from);
            }
        }
        c.details["lines"] = std::to_string(_shownLines);
        c.details["wrapped"] = shown;
        if (_shownLines < static_cast<int>(_lines.size())) {
            c.details["cutLines"] = std::to_string(static_cast<int>(_lines.size()) - _shownLines);
        }
        // Glyph boxes are computed only when the renderer will rasterize them.
        if (renderer.isRasterizing()) {
            startPicture(c);
            for (std::size_t i = 0; i < _glyphs.size(); ++i) {
                if (!isDrawable(i) || _glyphs[i].line >= _shownLines) continue;
                const Rect r = glyphRect(i);
                addPictureGlyph(c, _glyphs[i].codepoint, transform, r);
            }
        }
        renderer.addCommand(std::move(c));
        return;
    }
    // Letters exist: one Text per visible letter, in text order. Letters not
    // asked for look like their label.
    for (std::size_t i = 0; i < _glyphs.size(); ++i) {
        if (!isDrawable(i) || _glyphs[i].line >= _shownLines) continue;
        DrawCommand c;
        auto it = _letters.find(i);
        if (it != _letters.end()) {
            Sprite* letter = it->second.get();
            // A letter that was hidden, or taken off this label by the caller, leaves a gap
            // instead of falling back to the label's look.
            if (letter->getParent() != this || !letter->isVisible()) continue;
            // The letter's own transform is applied inside the label's, so moving, turning or
            // scaling one letter shows in its command.
            c = DrawCommand::fromNode(DrawCommand::Kind::Text, *letter, transform * letter->getNodeToParentTransform());
            c.details["letterNode"] = std::to_string(letter->getId());
        } else {
            c = DrawCommand::fromNode(DrawCommand::Kind::Text, *this, transform);
            Rect r = glyphRect(i);
            // The command was built from the whole label, so its size and corners are narrowed to
            // this one glyph.
            c.contentSize = r.size;
            c.corners = {transform.transformPoint(Vec2(r.minX(), r.minY())),
                         transform.transformPoint(Vec2(r.maxX(), r.minY())),
                         transform.transformPoint(Vec2(r.maxX(), r.maxY())),
                         transform.transformPoint(Vec2(r.minX(), r.maxY()))};
        }
        // Set after fromNode so that both branches report the label as the source; a sprite's own
        // id is kept in letterNode.
        c.nodeId = getId();
        c.nodeName = getName();
        c.nodeTag = getTag();
        c.globalZ = getGlobalZOrder();
        c.text = encodeUtf8(_glyphs[i].codepoint);
        addStyleDetails(c);
        c.details["letter"] = std::to_string(i);
        if (renderer.isRasterizing()) {
            startPicture(c);
            PictureGlyph g;
            g.codepoint = _glyphs[i].codepoint;
            // Taken from the command, because for a letter sprite these corners already include
            // its own transform, which glyphRect knows nothing about.
            g.corners = c.corners;
            const float lh = lineHeightAt(_renderingSize);
            if (lh > 0) g.emPerHeight = _renderingSize / lh;
            c.picture.glyphs.push_back(g);
        }
        renderer.addCommand(std::move(c));
    }
}

} // namespace eng
