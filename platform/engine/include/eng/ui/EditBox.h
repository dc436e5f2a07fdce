#pragma once

#include <string>

#include "eng/Math.h"
#include "eng/ui/Widget.h"

namespace eng {
namespace ui {

class EditBox;
class Scale9Sprite;

// Hears an edit box's editing session. The box is not retained.
class EditBoxDelegate {
public:
    enum class EndAction { Unknown, TabToNext, TabToPrevious, Return };

    virtual ~EditBoxDelegate() = default;
    virtual void editingDidBegin(EditBox* /*box*/) {}
    virtual void editingDidEnd(EditBox* /*box*/) {}
    virtual void textChanged(EditBox* /*box*/, const std::string& /*text*/) {}
    virtual void editingReturn(EditBox* /*box*/) {}
    virtual void editingDidEndWithAction(EditBox* /*box*/, EndAction /*action*/) {}
};

// A text field. There is no keyboard here: simulateTyping plays one editing
// session. It records its text in a Text command (a password as one '*' per
// code point, so a dump never shows it); the background draws itself.
class EditBox : public Widget {
public:
    enum class InputMode { Any, EmailAddress, Numeric, PhoneNumber, Url, Decimal, SingleLine };
    enum class InputFlag { Password, Sensitive, InitialCapsWord, InitialCapsSentence, InitialCapsAllCharacters,
                           LowercaseAllCharacters };
    enum class KeyboardReturnType { Default, Done, Send, Search, Go, Next };

    // The background may be null; it becomes a child stretched to the size.
    static EditBox* create(const Size& size, Scale9Sprite* background);
    virtual bool initWithSizeAndBackground(const Size& size, Scale9Sprite* background);

    // Cut to the maximum length.
    void setText(const std::string& text);
    const std::string& getText() const { return _text; }
    void setPlaceHolder(const std::string& text) { _placeholder = text; }
    const std::string& getPlaceHolder() const { return _placeholder; }

    void setFontColor(const Color4B& color) { _fontColor = color; }
    const Color4B& getFontColor() const { return _fontColor; }
    void setFontSize(int size) { _fontSize = size > 0 ? size : _fontSize; }
    int getFontSize() const { return _fontSize; }
    void setFontName(const std::string& name) { _fontName = name; }
    const std::string& getFontName() const { return _fontName; }
    void setPlaceholderFontColor(const Color4B& color) { _placeholderColor = color; }
    const Color4B& getPlaceholderFontColor() const { return _placeholderColor; }
    void setPlaceholderFontSize(int size) { _placeholderSize = size > 0 ? size : _placeholderSize; }
    int getPlaceholderFontSize() const { return _placeholderSize; }

    // In code points; 0 or less means no limit. The current text is cut.
    void setMaxLength(int length);
    int getMaxLength() const { return _maxLength; }

    void setInputMode(InputMode mode) { _inputMode = mode; }
    InputMode getInputMode() const { return _inputMode; }
    void setInputFlag(InputFlag flag) { _inputFlag = flag; }
    InputFlag getInputFlag() const { return _inputFlag; }
    void setReturnType(KeyboardReturnType type) { _returnType = type; }
    KeyboardReturnType getReturnType() const { return _returnType; }

    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return _delegate; }
    Scale9Sprite* getBackground() const { return _background; }

    // One session: began, the text set (cut), textChanged, editingReturn
    // (when pressReturn), editingDidEnd, editingDidEndWithAction.
    void simulateTyping(const std::string& text, bool pressReturn);
    bool isEditing() const { return _editing; }

    void setContentSize(const Size& size) override;
    void draw(Renderer& renderer, const Mat4& transform, uint32_t flags) override;

    // The first maxCodePoints code points of text; a stray byte counts as one.
    static std::string cutToCodePoints(const std::string& text, int maxCodePoints);
    static std::size_t codePointCount(const std::string& text);

protected:
    EditBox() = default;
    ~EditBox() override = default;

    std::string _text;
    std::string _placeholder;
    std::string _fontName;
    Color4B _fontColor = Color4B::White;
    Color4B _placeholderColor = Color4B(127, 127, 127, 255);
    int _fontSize = 20;
    int _placeholderSize = 20;
    int _maxLength = 0;
    InputMode _inputMode = InputMode::SingleLine;
    InputFlag _inputFlag = InputFlag::InitialCapsAllCharacters;
    KeyboardReturnType _returnType = KeyboardReturnType::Default;
    EditBoxDelegate* _delegate = nullptr;
    Scale9Sprite* _background = nullptr; // a child
    bool _editing = false;
};

} // namespace ui
} // namespace eng
