#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "eng/Math.h"
#include "eng/Node.h"
#include "eng/Renderer.h"

namespace eng {

class Sprite;

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

enum class LabelEffect { Normal, Outline, Shadow, Glow, Italics, Bold, Underline, Strikethrough, All };

struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12;
    int outlineSize = 0;
    bool distanceFieldEnabled = false;
    bool italics = false;
    bool bold = false;
    bool underline = false;
    bool strikethrough = false;

    TTFConfig() = default;
    TTFConfig(const std::string& file, float size, int outline = 0, bool italics_ = false, bool bold_ = false,
              bool underline_ = false, bool strikethrough_ = false)
        : fontFilePath(file), fontSize(size), outlineSize(outline), italics(italics_), bold(bold_),
          underline(underline_), strikethrough(strikethrough_) {}
};

// Text with an exact, font-independent metric model, so layouts can be
// asserted to the point:
// - em is the rendering font size (bitmap fonts: setBMFontSize, default 32);
// - a code point advances em * w: w = 0 for controls and combining marks
//   (U+0300..U+036F), 0.25 for space and tab, 1 from U+1100 up, 0.5 otherwise;
//   an invalid UTF-8 sequence is one U+FFFD;
// - a line is its advances plus kerning between advancing glyphs wide;
//   the line height is 1.25 em unless set;
// - content size = (widest line, lines * line height + (lines - 1) * spacing),
//   each axis replaced by a non-zero dimension; empty text measures (0, 0).
// Wrapping (dimension width, else max line width) is greedy: whitespace hangs
// at a line's end and is dropped where a line breaks, a word wider than the
// line is cut between characters, "\n" always breaks.
class Label : public Node {
public:
    enum class Overflow { None, Clamp, Shrink, ResizeHeight };
    enum class Type { TTF, BMFont, SystemFont };

    static constexpr float kDefaultBMFontSize = 32;
    static constexpr float kMaxFontSize = 1024;
    // Longer strings are cut at a code point boundary (logged).
    static constexpr std::size_t kMaxStringBytes = 256 * 1024;
    static constexpr const char* kDefaultSystemFont = "sans-serif";

    // An empty system-font label.
    static Label* create();
    // Null when the font file is missing.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlign = TextHAlignment::Left,
                                TextVAlignment vAlign = TextVAlignment::Top);
    static Label* createWithTTF(const TTFConfig& config, const std::string& text,
                                TextHAlignment hAlign = TextHAlignment::Left, int maxLineWidth = 0);
    // Never null: any name is accepted.
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlign = TextHAlignment::Left,
                                       TextVAlignment vAlign = TextVAlignment::Top);
    // Null when the file is missing; the file is not parsed.
    static Label* createWithBMFont(const std::string& fontFile, const std::string& text,
                                   TextHAlignment hAlign = TextHAlignment::Left, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);

    bool init() override;
    virtual bool initWithTTF(const TTFConfig& config, const std::string& text, const Size& dimensions,
                             TextHAlignment hAlign, TextVAlignment vAlign, float maxLineWidth);
    virtual bool initWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                    const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign);
    virtual bool initWithBMFont(const std::string& fontFile, const std::string& text, TextHAlignment hAlign,
                                float maxLineWidth);

    // Text. A different string drops the letters; the same string changes nothing.
    virtual void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    // Code points, an invalid sequence counting as one.
    std::size_t getStringLength() const { return _glyphs.size(); }
    // Laid-out lines before clamping.
    int getStringNumLines() const { return static_cast<int>(_lines.size()); }
    void setTextColor(const Color4B& color) { _textColor = color; }
    const Color4B& getTextColor() const { return _textColor; }

    // Effects: recorded only, they never change the metrics.
    void enableBold();
    void enableItalics();
    void enableUnderline();
    void enableStrikethrough();
    void enableGlow(const Color4B& color);
    void enableOutline(const Color4B& color, int size = -1);
    void enableShadow(const Color4B& color = Color4B::Black, const Size& offset = Size(2, -2), int blur = 0);
    void disableEffect();
    void disableEffect(LabelEffect effect);
    bool isBold() const { return _bold; }
    bool isItalics() const { return _italics; }
    bool isUnderline() const { return _underline; }
    bool isStrikethrough() const { return _strikethrough; }
    bool isGlowEnabled() const { return _glow; }
    bool isOutlineEnabled() const { return _outline; }
    bool isShadowEnabled() const { return _shadow; }
    int getOutlineSize() const { return _outline ? _outlineSize : 0; }

    // Layout. Zero width or height means "not set" for that axis.
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _dimensions; }
    // Wraps without changing the content width; the dimension width wins when set.
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return _maxLineWidth; }
    void setOverflow(Overflow overflow);
    Overflow getOverflow() const { return _overflow; }
    void setAdditionalKerning(float kerning);
    float getAdditionalKerning() const { return _kerning; }
    // Extra space between lines.
    void setLineSpacing(float spacing);
    float getLineSpacing() const { return _lineSpacing; }
    // A positive height replaces 1.25 em; zero goes back to it.
    void setLineHeight(float height);
    float getLineHeight() const;
    void setAlignment(TextHAlignment hAlign);
    void setAlignment(TextHAlignment hAlign, TextVAlignment vAlign);
    void setHorizontalAlignment(TextHAlignment hAlign);
    void setVerticalAlignment(TextVAlignment vAlign);
    TextHAlignment getHorizontalAlignment() const { return _hAlign; }
    TextVAlignment getVerticalAlignment() const { return _vAlign; }

    // Fonts. A missing TTF file gives false and leaves the label as it is.
    bool setTTFConfig(const TTFConfig& config);
    const TTFConfig& getTTFConfig() const { return _ttf; }
    // Turns the label into a system-font label.
    void setSystemFontName(const std::string& font);
    const std::string& getSystemFontName() const { return _systemFont; }
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return _systemFontSize; }
    void setBMFontSize(float size);
    float getBMFontSize() const { return _bmFontSize; }
    const std::string& getBMFontFilePath() const { return _bmFontFile; }
    Type getLabelType() const { return _type; }
    // The em in use: the font size, lowered by Shrink.
    float getRenderingFontSize() const { return _renderingSize; }

    // The sprite of code point i, made on first request at the glyph's centre
    // with the glyph's advance x line height as its size. Null for whitespace,
    // breaks, zero-width characters and indexes out of range. Once any letter
    // exists the label draws one Text per visible letter instead of its text.
    Sprite* getLetter(int index);
    std::size_t getLetterCountForTests() const { return _letters.size(); }

    // The laid-out lines as UTF-8, before clamping.
    std::vector<std::string> getLinesForTests() const;
    // Lines a Clamp overflow keeps (all of them otherwise).
    int getShownLineCountForTests() const { return _shownLines; }

    void draw(Renderer& renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Label();
    ~Label() override;

    struct Line {
        std::size_t begin = 0; // code point range, break and dropped whitespace excluded
        std::size_t end = 0;
        float width = 0;
    };
    // Where each code point sits; line -1 for breaks and dropped whitespace.
    struct Glyph {
        uint32_t codepoint = 0;
        std::size_t byteBegin = 0;
        std::size_t byteEnd = 0;
        int line = -1;
        float x = 0; // left edge within its line
        float advance = 0;
    };

    // Recomputes lines, rendering size, content size and letter placement.
    void relayout();
    float baseFontSize() const;
    float wrapWidth() const;
    // Lays the text out at an em; true when nothing overflowed the wrap width.
    bool layoutAt(float em, std::vector<Line>& lines, std::vector<Glyph>& glyphs) const;
    float lineHeightAt(float em) const;
    float blockHeight(std::size_t lineCount, float em) const;
    bool isDrawable(std::size_t index) const;
    Rect glyphRect(std::size_t index) const;
    void placeLetter(std::size_t index);
    void dropLetters();
    void addStyleDetails(DrawCommand& c) const;
    // A rasterizer's picture: the text colour and font, then each glyph in its box.
    void startPicture(DrawCommand& c) const;
    void addPictureGlyph(DrawCommand& c, uint32_t codepoint, const Mat4& transform, const Rect& box) const;

    Type _type = Type::SystemFont;
    std::string _text;
    std::vector<Glyph> _glyphs;
    std::vector<Line> _lines;
    int _shownLines = 0;

    TTFConfig _ttf;
    std::string _systemFont = kDefaultSystemFont;
    float _systemFontSize = 12;
    std::string _bmFontFile;
    float _bmFontSize = kDefaultBMFontSize;
    float _renderingSize = 12;

    Size _dimensions;
    float _maxLineWidth = 0;
    Overflow _overflow = Overflow::None;
    float _kerning = 0;
    float _lineSpacing = 0;
    float _lineHeight = 0;
    TextHAlignment _hAlign = TextHAlignment::Left;
    TextVAlignment _vAlign = TextVAlignment::Top;

    Color4B _textColor = Color4B::White;
    bool _bold = false, _italics = false, _underline = false, _strikethrough = false;
    bool _glow = false, _outline = false, _shadow = false;
    Color4B _glowColor, _outlineColor, _shadowColor;
    int _outlineSize = 0;
    Size _shadowOffset;
    int _shadowBlur = 0;

    // Index -> letter; each is also a child.
    std::map<std::size_t, RefPtr<Sprite>> _letters;
};

} // namespace eng
