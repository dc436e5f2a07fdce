/*
 * Models rich text as an ordered list of shared elements and declares the widget that turns this
 * list into rows of nodes. Elements come in through the push and insert calls or from tagged text,
 * where a handler registered for a tag can supply one itself. The text size, row count and letters
 * describe the last layout, not the current element list. Code that changes the elements therefore
 * calls formatText() before reading them, as UIRichTextSimple does.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eng/Math.h"
#include "eng/Ref.h"
#include "eng/ui/Widget.h"
#include "veskCore/component/ui/richtext/RichTextParser.h"

namespace eng {
class Label;
class Sprite;
} // namespace eng

namespace qk {

// Common part of the elements. A subclass hands its own Type to this constructor, so getType()
// tells code holding a RichElementPtr which subclass to cast to; a new subclass needs a Type of
// its own for that to hold. The fields here have no setters, while the subclasses' own fields are
// public and can still change after construction.
class RichElement {
public:
    enum class Type { TEXT = 0, IMAGE = 1, CUSTOM = 2, NEWLINE = 3 };
    RichElement(Type type, int tag, const eng::Color3B& color, uint8_t opacity)
        : _type(type), _tag(tag), _color(color), _opacity(opacity) {}
    virtual ~RichElement() = default;
    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const eng::Color3B& getColor() const { return _color; }
    uint8_t getOpacity() const { return _opacity; }

private:
    Type _type;
    int _tag;
    eng::Color3B _color;
    uint8_t _opacity;
};
using RichElementPtr = std::shared_ptr<RichElement>;

// One run of text in a single style. The outline, shadow and glow values are not constructor
// arguments, so code that wants others than those below sets the fields afterwards.
class RichElementText : public RichElement {
public:
    // One bit for each style, so they combine with |: bold and underline give 2 | 4 = 6, and 6 &
    // UNDERLINE_FLAG is 4, which tests as true. A new style takes the next free bit, 1 << 8.
    enum : uint32_t {
        ITALICS_FLAG = 1 << 0,
        BOLD_FLAG = 1 << 1,
        UNDERLINE_FLAG = 1 << 2,
        STRIKETHROUGH_FLAG = 1 << 3,
        URL_FLAG = 1 << 4,
        OUTLINE_FLAG = 1 << 5,
        SHADOW_FLAG = 1 << 6,
        GLOW_FLAG = 1 << 7,
    };
    RichElementText(int tag, const eng::Color3B& color, uint8_t opacity, std::string text, std::string fontName,
                    float fontSize, uint32_t flags = 0, std::string url = "")
        : RichElement(Type::TEXT, tag, color, opacity), text(std::move(text)), fontName(std::move(fontName)),
          fontSize(fontSize), flags(flags), url(std::move(url)) {}

    std::string text;
    std::string fontName;
    float fontSize;
    uint32_t flags;
    std::string url;
    // From here down the initial values equal the default arguments of setAnchorTextOutline(),
    // setAnchorTextShadow() and setAnchorTextGlow(); a change on one side needs the same change on
    // the other to keep them equal.
    eng::Color3B outlineColor = eng::Color3B::White;
    int outlineSize = -1;
    eng::Color3B shadowColor = eng::Color3B::Black;
    eng::Size shadowOffset = eng::Size(2, -2);
    int shadowBlurRadius = 0;
    eng::Color3B glowColor = eng::Color3B::White;
};

class RichElementImage : public RichElement {
public:
    RichElementImage(int tag, const eng::Color3B& color, uint8_t opacity, std::string filePath, std::string url = "")
        : RichElement(Type::IMAGE, tag, color, opacity), filePath(std::move(filePath)), url(std::move(url)) {}

    std::string filePath;
    int width = -1; // -1: the picture's own
    int height = -1;
    std::string url;
};

class RichElementCustomNode : public RichElement {
public:
    RichElementCustomNode(int tag, const eng::Color3B& color, uint8_t opacity, eng::Node* node)
        : RichElement(Type::CUSTOM, tag, color, opacity), node(node) {}

    // A counted reference: the node lives at least as long as the element, with or without a
    // parent. The element carries this one node and no recipe for another, so a second layout of
    // the same element meets the same node again.
    eng::RefPtr<eng::Node> node;
};

// Holds nothing beyond the common part. UIRichTextSimple also returns one in place of an aniplayer
// or netImage tag that it cannot build.
class RichElementNewLine : public RichElement {
public:
    RichElementNewLine(int tag, const eng::Color3B& color, uint8_t opacity)
        : RichElement(Type::NEWLINE, tag, color, opacity) {}
};

// Lays out tagged text in rows: text runs, images, custom nodes and breaks.
// Rows are as wide as the content size unless the size follows the content.
class RichText : public eng::ui::Widget {
public:
    using ValueMap = std::map<std::string, std::string>;
    using OpenUrlHandler = std::function<void(const std::string& url)>;
    // Gets a tag's attributes; gives the attributes a font tag pushes and may
    // set an element to append at once.
    using VisitEnterHandler = std::function<ValueMap(const RichAttributes& tagAttributes, RichElementPtr& element)>;

    enum WrapMode { WRAP_PER_WORD = 0, WRAP_PER_CHAR = 1 };

    static constexpr std::size_t kMaxElements = 4096;
    static constexpr std::size_t kMaxDepth = 64;
    static constexpr std::size_t kMaxRows = 4096;

    static RichText* create();
    // Null when the text is empty.
    static RichText* createWithXML(const std::string& xml, const ValueMap& defaults = {},
                                   const OpenUrlHandler& handler = nullptr);
    bool init() override;
    bool initWithXML(const std::string& xml, const ValueMap& defaults = {}, const OpenUrlHandler& handler = nullptr);

    // Outside text as plain text: the five entities for < > & " '.
    static std::string escape(const std::string& text);

    void setDefaults(const ValueMap& defaults);
    ValueMap getDefaults() const { return _defaults; }

    void pushBackElement(const RichElementPtr& element);
    void insertElement(const RichElementPtr& element, int index);
    void removeElement(int index);
    void removeElement(const RichElementPtr& element);
    void removeAllElement();
    // Refers to the live list, so adding or removing elements can invalidate iterators taken from
    // it.
    const std::vector<RichElementPtr>& getElements() const { return _elements; }

    void setWrapMode(WrapMode mode);
    WrapMode getWrapMode() const;
    void setVerticalSpace(float space);
    float getVerticalSpace() const;
    void setFontColor(const std::string& color);
    std::string getFontColor() const;
    eng::Color3B getFontColor3B() const;
    void setFontSize(float size);
    float getFontSize() const;
    void setFontFace(const std::string& face);
    std::string getFontFace() const;
    void setAnchorFontColor(const std::string& color);
    std::string getAnchorFontColor() const;
    void setAnchorTextBold(bool enable);
    bool isAnchorTextBoldEnabled() const;
    void setAnchorTextItalic(bool enable);
    bool isAnchorTextItalicEnabled() const;
    void setAnchorTextDel(bool enable);
    bool isAnchorTextDelEnabled() const;
    void setAnchorTextUnderline(bool enable);
    bool isAnchorTextUnderlineEnabled() const;
    void setAnchorTextOutline(bool enable, const eng::Color3B& color = eng::Color3B::White, int size = -1);
    bool isAnchorTextOutlineEnabled() const;
    void setAnchorTextShadow(bool enable, const eng::Color3B& color = eng::Color3B::Black,
                             const eng::Size& offset = eng::Size(2, -2), int blurRadius = 0);
    bool isAnchorTextShadowEnabled() const;
    void setAnchorTextGlow(bool enable, const eng::Color3B& color = eng::Color3B::White);
    bool isAnchorTextGlowEnabled() const;

    // For a tag that is not a font element, such as netImage, UIRichTextSimple sets the element
    // and returns an empty map. The handler is kept, so what it captures has to live until the
    // widget is gone or the tag is removed.
    void setTagDescription(const std::string& tag, bool isFontElement, VisitEnterHandler handler);
    void removeTagDescription(const std::string& tag);
    void setOpenUrlHandler(const OpenUrlHandler& handler) { _openUrlHandler = handler; }
    // A link with no handler does nothing.
    void openUrl(const std::string& url);

    // Appends the elements of tagged text inside the defaults' font.
    void appendXML(const std::string& xml);

    // True: the size follows the content, one renderer per element (single line).
    void ignoreContentAdaptWithSize(bool ignore) override;
    void formatText();

    // What the last layout gave.
    const eng::Size& getTextSize() const { return _textSize; }
    int getRenderElementsRowCount() const { return _rowCount; }
    const std::vector<eng::RefPtr<eng::Sprite>>& getAllLetters() const { return _letters; }
    const std::vector<std::vector<eng::RefPtr<eng::Node>>>& getRowsForTests() const { return _rows; }

    static eng::Color3B color3BWithString(const std::string& color, const eng::Color3B& fallback = eng::Color3B::White);
    // The alpha of an eight-digit colour, else 255.
    static uint8_t opacityWithString(const std::string& color);
    static std::string stringWithColor3B(const eng::Color3B& color);
    static std::string stringWithColor4B(const eng::Color4B& color);

protected:
    // With the constructor and destructor protected, outside code can neither put a RichText on
    // the stack nor delete one; it gets instances from the create functions and holds them by
    // reference count.
    RichText() = default;
    ~RichText() override;

private:
    void handleTextRenderer(const RichElementText& element);
    void handleUnitRenderer(eng::Node* renderer);
    eng::Label* makeLabel(const RichElementText& element, const std::string& text) const;
    void addRenderer(eng::Node* renderer, const RichElement& element);
    void addNewLine();
    // Looks at the last row only. The test for no rows comes first because back() on an empty
    // vector is undefined.
    bool rowEmpty() const { return _rows.empty() || _rows.back().empty(); }
    void formatRenderers();
    void attachLink(eng::Node* renderer, const std::string& url);
    float defaultFloat(const std::string& key, float fallback) const;
    bool defaultBool(const std::string& key) const;
    std::string defaultString(const std::string& key, const std::string& fallback) const;

    std::vector<RichElementPtr> _elements;
    bool _formatTextDirty = true;
    // The outer index is the row, the inner one the node within it. The references keep the nodes
    // alive while they are listed here.
    std::vector<std::vector<eng::RefPtr<eng::Node>>> _rows;
    float _leftSpaceWidth = 0;
    ValueMap _defaults;
    struct TagBehavior {
        bool isFontElement = false;
        VisitEnterHandler handler;
    };
    std::map<std::string, TagBehavior> _customTags;
    OpenUrlHandler _openUrlHandler;
    std::vector<eng::RefPtr<eng::Node>> _protectedChildren;
    eng::Size _textSize;
    int _rowCount = 0;
    std::vector<eng::RefPtr<eng::Sprite>> _letters;
};

} // namespace qk
