/*
 * Models a text field that stores its text, enforces a length limit in code points and draws
 * itself as one text command, with no native keyboard involved. Text enters through setText, which
 * simulateTyping also uses while it plays an editing session to the delegate. sequenceLength is
 * the common step behind cutting and counting, so the limit and the password mask agree on what
 * one character is. The draw command also carries the input settings as named details.
 */
#include "eng/ui/EditBox.h"

#include <new>

#include "eng/Create.h"
#include "eng/EventListener.h"
#include "eng/Renderer.h"
#include "eng/ui/Scale9Sprite.h"

namespace eng {
namespace ui {

namespace {

// Length in bytes of the code point at i; a malformed sequence is one byte.
std::size_t sequenceLength(const std::string& s, std::size_t i) {
    // The lead byte proposes a length, which holds only if that many bytes remain and each later
    // one is a continuation byte. C3 A9 gives 2, but C3 at the end of the string gives 1.
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    if (b >= 0xC2 && b <= 0xDF) n = 2;
    else if (b >= 0xE0 && b <= 0xEF) n = 3;
    else if (b >= 0xF0 && b <= 0xF4) n = 4;
    // The bounds test comes before the loop so that s[i + k] stays inside the string.
    if (n == 1 || i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

const char* inputModeName(EditBox::InputMode m) {
    switch (m) {
    case EditBox::InputMode::Any: return "any";
    case EditBox::InputMode::EmailAddress: return "email";
    case EditBox::InputMode::Numeric: return "numeric";
    case EditBox::InputMode::PhoneNumber: return "phone";
    case EditBox::InputMode::Url: return "url";
    case EditBox::InputMode::Decimal: return "decimal";
    case EditBox::InputMode::SingleLine: return "singleLine";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

const char* inputFlagName(EditBox::InputFlag f) {
    switch (f) {
    case EditBox::InputFlag::Password: return "password";
    case EditBox::InputFlag::Sensitive: return "sensitive";
    case EditBox::InputFlag::InitialCapsWord: return "capsWord";
    case EditBox::InputFlag::InitialCapsSentence: return "capsSentence";
    case EditBox::InputFlag::InitialCapsAllCharacters: return "capsAll";
    case EditBox::InputFlag::LowercaseAllCharacters: return "lowercase";
    }
    return "?";
}

const char* returnTypeName(EditBox::KeyboardReturnType t) {
    switch (t) {
    case EditBox::KeyboardReturnType::Default: return "default";
    case EditBox::KeyboardReturnType::Done: return "done";
    case EditBox::KeyboardReturnType::Send: return "send";
    case EditBox::KeyboardReturnType::Search: return "search";
    case EditBox::KeyboardReturnType::Go: return "go";
    case EditBox::KeyboardReturnType::Next: return "next";
    }
    return "?";
}

} // namespace

// Walks whole sequences, so the cut does not split a valid character: "né!" cut to 2 keeps three
// bytes, "né". A limit of zero or less means no limit.
std::string EditBox::cutToCodePoints(const std::string& text, int maxCodePoints) {
    if (maxCodePoints <= 0) return text;
    std::size_t i = 0;
    for (int n = 0; n < maxCodePoints && i < text.size(); ++n) i += sequenceLength(text, i);
    return text.substr(0, i);
}

// Terminates on malformed text too, because sequenceLength returns at least 1.
std::size_t EditBox::codePointCount(const std::string& text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += sequenceLength(text, i)) ++n;
    return n;
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* background) {
    return finishCreate(new (std::nothrow) EditBox(),
                        [&](EditBox* b) { return b->initWithSizeAndBackground(size, background); });
}

bool EditBox::initWithSizeAndBackground(const Size& size, Scale9Sprite* background) {
    if (!Widget::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // A background that already has a parent is left where it is, and the box is still created
    // without one.
    if (background && !background->getParent()) {
        _background = background;
        background->setAnchorPoint(Vec2(0, 0));
        background->setPosition(Vec2(0, 0));
        // The negative z-order puts the background behind children added at the default order.
        addChild(background, -1);
    }
    // Comes after _background is set, so that the override below stretches the background to the
    // box as well.
    setContentSize(size);
    return true;
}

void EditBox::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    if (_background) _background->setPreferredSize(size);
}

void EditBox::setText(const std::string& text) { _text = cutToCodePoints(text, _maxLength); }

// Zero and negative lengths both lift the limit. A shorter limit cuts the present text at once,
// and raising it later does not bring the lost part back.
void EditBox::setMaxLength(int length) {
    _maxLength = length > 0 ? length : 0;
    _text = cutToCodePoints(_text, _maxLength);
}

// Callbacks run in a fixed order: begin, text changed, return if pressed, end, end with action.
// The delegate is tested before each one because the previous callback may have cleared it.
void EditBox::simulateTyping(const std::string& text, bool pressReturn) {
    // A delegate may drop the box or change delegates mid-session.
    RefPtr<EditBox> keep(this);
    _editing = true;
    if (_delegate) _delegate->editingDidBegin(this);
    setText(text);
    // Passes the stored text rather than the argument, so with a limit of 3 typing "hello" reports
    // "hel".
    if (_delegate) _delegate->textChanged(this, _text);
    if (pressReturn && _delegate) _delegate->editingReturn(this);
    // Cleared before the end callbacks, so they already find the box out of editing.
    _editing = false;
    if (_delegate) _delegate->editingDidEnd(this);
    if (_delegate) {
        _delegate->editingDidEndWithAction(
            this, pressReturn ? EditBoxDelegate::EndAction::Return : EditBoxDelegate::EndAction::Unknown);
    }
}

void EditBox::draw(Renderer& renderer, const Mat4& transform, uint32_t /*flags*/) {
    DrawCommand c = DrawCommand::fromNode(DrawCommand::Kind::Text, *this, transform);
    const bool showingPlaceholder = _text.empty();
    if (showingPlaceholder) {
        c.text = _placeholder;
        c.details["placeholder"] = "true";
        c.details["fontSize"] = std::to_string(_placeholderSize);
        c.color = Color3B(_placeholderColor.r, _placeholderColor.g, _placeholderColor.b);
    } else {
        // One star per code point, not per byte: "né" takes three bytes but shows two stars.
        c.text = _inputFlag == InputFlag::Password ? std::string(codePointCount(_text), '*') : _text;
        c.details["fontSize"] = std::to_string(_fontSize);
        c.color = Color3B(_fontColor.r, _fontColor.g, _fontColor.b);
    }
    if (!_fontName.empty()) c.details["font"] = _fontName;
    c.details["inputMode"] = inputModeName(_inputMode);
    c.details["inputFlag"] = inputFlagName(_inputFlag);
    c.details["returnType"] = returnTypeName(_returnType);
    if (_maxLength > 0) c.details["maxLength"] = std::to_string(_maxLength);
    renderer.addCommand(std::move(c));
}

} // namespace ui
} // namespace eng
