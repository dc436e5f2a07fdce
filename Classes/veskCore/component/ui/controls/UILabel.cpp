/*
 * Wraps an engine label in layout controls: a shared base, a label for font files or the system
 * font, and a bitmap-font label that can count up or down to a number. The init methods create an
 * empty inner label, style it from the layout data and set the text near the end. Text set on the
 * two derived labels is translated and then passed to showText(), which fills the inner label and
 * calls updateContent(). Counting runs on top of this: startCount() stores the range, and update()
 * shows one value per frame through showNumber() until the end is reached.
 */
#include "veskCore/component/ui/controls/UILabel.h"

#include <cmath>
#include <cstdlib>

#include "eng/FileUtils.h"
#include "eng/Label.h"
#include "veskCore/component/MultiLanguageManager.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/UIControlTools.h"

namespace qk {

bool UILabelTTF::globalUseSystemFont = false;

namespace {

float fontSizeOf(int size, int fallback) {
    // The upper limit applies to the fallback size as well.
    if (size <= 0) size = fallback;
    return std::fmin(static_cast<float>(size), eng::Label::kMaxFontSize);
}

std::string translate(const std::string& text) {
    return MultiLanguageManager::getInstance()->getString(text);
}

// Underline wins over strike-through.
struct Decorations {
    bool underline = false;
    bool strike = false;
};
Decorations decorations(bool strike, bool underline) { return {underline, strike && !underline}; }

} // namespace

// --- UILabelBase -----------------------------------------------------------

void UILabelBase::setInnerLabel(eng::Label* label) {
    // The old label leaves the node tree before its pointer is replaced. Null is accepted and
    // leaves the control without a label, which the base methods check for.
    if (_label) _label->removeFromParent();
    _label = label;
    if (!label) return;
    label->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    addChild(label);
}

void UILabelBase::showText(const std::string& text) {
    if (_label) _label->setString(text);
    updateContent();
}

void UILabelBase::setString(const std::string& text) { showText(text); }
void UILabelBase::setString(int number) { setString(std::to_string(number)); }
std::string UILabelBase::getString() const { return _label ? _label->getString() : std::string(); }

void UILabelBase::setFormatString(const std::string& format, int number) {
    std::string text = format;
    // Only the first %d is replaced, and no other printf codes are understood: "%d of %d" with 3
    // becomes "3 of %d". A format without %d is shown as it is.
    const std::size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
    setString(text);
}

eng::Size UILabelBase::getInnerLabelContentSize() const { return _label ? _label->getContentSize() : eng::Size(); }

void UILabelBase::updateContentSize() { setContentSize(getInnerLabelContentSize()); }

// --- UILabelTTF ------------------------------------------------------------

bool UILabelTTF::initWith(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!UILabelBase::initWith(form, element, data)) return false;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    _fontFile = layout.getString(data, 4);
    _fontSize = fontSizeOf(layout.getInt(data, 5), 12);
    _bold = layout.getInt(data, 7) == 1;
    _italics = layout.getInt(data, 8) == 1;
    const Decorations d = decorations(layout.getInt(data, 19) == 1, layout.getInt(data, 20) == 1);
    _underline = d.underline;
    _strike = d.strike;
    // Any one of the global switch, the element's own flag or a missing font name selects the
    // system font.
    _systemFont = globalUseSystemFont || layout.getInt(data, 24) == 1 || _fontFile.empty();
    const eng::Size& size = getLayoutRect().size;
    eng::Label* label = nullptr;
    if (!_systemFont) {
        label = eng::Label::createWithTTF(eng::TTFConfig(MultiLanguageManager::getInstance()->getCurrentLanguageFontPath(
                                                             _fontFile),
                                                         _fontSize),
                                          "");
    }
    if (!label) {
        // The flag must follow the fallback, because applyFont() uses it to choose between a TTF
        // configuration and the system font calls.
        _systemFont = true;
        label = eng::Label::createWithSystemFont("", eng::Label::kDefaultSystemFont, _fontSize);
    }
    setInnerLabel(label);
    label->setAlignment(eng::TextHAlignment::Center, eng::TextVAlignment::Center);
    // A colour of 0 counts as not set and leaves the label's own colour and opacity.
    if (const uint32_t colour = layout.getUInt(data, 6)) {
        const eng::Color4B c = colorFromARGB(colour);
        label->setTextColor(c);
        label->setOpacity(c.a);
    }
    applyFont();
    if (layout.getInt(data, 9) == 1) label->enableGlow(colorFromARGB(layout.getUInt(data, 10)));
    if (layout.getInt(data, 11) == 1) {
        // The size is kept because applyFont() puts it into each new TTF configuration and
        // setOutlineColor() uses it again.
        _outlineSize = layout.getInt(data, 13);
        label->enableOutline(colorFromARGB(layout.getUInt(data, 12)), _outlineSize);
    }
    if (layout.getInt(data, 14) == 1) {
        label->enableShadow(colorFromARGB(layout.getUInt(data, 15)),
                            eng::Size(layout.getFloat(data, 16), layout.getFloat(data, 17)), layout.getInt(data, 18));
    }
    if (layout.getInt(data, 21) == 1) label->setDimensions(size.width, 0);
    label->setAdditionalKerning(layout.getFloat(data, 22));
    label->setLineSpacing(layout.getFloat(data, 23));
    if (layout.getInt(data, 25) == 1) {
        // This comes after the wrap setting of value 21, so when both are 1 the full width and
        // height replace the width-only limit.
        label->setDimensions(size.width, size.height);
        label->setOverflow(eng::Label::Overflow::Shrink);
    }
    setString(layout.getString(data, 3));
    return true;
}

void UILabelTTF::applyFont() {
    eng::Label* label = getBaseLabel();
    if (!label) return;
    if (!_systemFont) {
        // The configuration replaces the old one as a whole, so it has to carry size, outline and
        // all styles each time. The font path is looked up anew because it depends on the current
        // language.
        eng::TTFConfig config(MultiLanguageManager::getInstance()->getCurrentLanguageFontPath(_fontFile), _fontSize,
                              _outlineSize, _italics, _bold, _underline, _strike);
        label->setTTFConfig(config);
        return;
    }
    label->setSystemFontSize(_fontSize);
    if (_bold) label->enableBold();
    if (_italics) label->enableItalics();
    if (_underline) label->enableUnderline();
    if (_strike) label->enableStrikethrough();
}

void UILabelTTF::setString(const std::string& text) {
    // The font is applied again before each text, so a label picks up the current language's font
    // along with its translation.
    applyFont();
    showText(translate(text));
}

void UILabelTTF::setOutlineColor(const eng::Color4B& colour) {
    if (eng::Label* label = getBaseLabel()) label->enableOutline(colour, _outlineSize);
}

// --- UILabelFNT ------------------------------------------------------------

bool UILabelFNT::initWith(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!UILabelBase::initWith(form, element, data)) return false;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    _fontFile = layout.getString(data, 4);
    _fontSize = fontSizeOf(layout.getInt(data, 5), static_cast<int>(eng::Label::kDefaultBMFontSize));
    eng::Label* label = _fontFile.empty() ? nullptr : eng::Label::createWithBMFont(_fontFile, "");
    // The system font stands in when there is no bitmap font name or the font can't be created, so
    // the calls below have a label to work on.
    if (!label) label = eng::Label::createWithSystemFont("", eng::Label::kDefaultSystemFont, _fontSize);
    setInnerLabel(label);
    label->setBMFontSize(_fontSize);
    label->setAlignment(eng::TextHAlignment::Center, eng::TextVAlignment::Center);
    if (const uint32_t colour = layout.getUInt(data, 6)) {
        const eng::Color4B c = colorFromARGB(colour);
        label->setColor(eng::Color3B(c.r, c.g, c.b));
        label->setOpacity(c.a);
    }
    if (layout.getInt(data, 7) == 1) label->enableItalics();
    if (layout.getInt(data, 8) == 1) {
        label->enableShadow(colorFromARGB(layout.getUInt(data, 9)),
                            eng::Size(layout.getFloat(data, 10), layout.getFloat(data, 11)), layout.getInt(data, 12));
    }
    const Decorations d = decorations(layout.getInt(data, 13) == 1, layout.getInt(data, 14) == 1);
    if (d.underline) label->enableUnderline();
    if (d.strike) label->enableStrikethrough();
    if (layout.getInt(data, 15) == 1) label->setMaxLineWidth(getLayoutRect().size.width);
    label->setAdditionalKerning(layout.getFloat(data, 16));
    label->setLineSpacing(layout.getFloat(data, 17));
    // The length of a count in frames; zero or less turns counting off.
    _countLength = layout.getInt(data, 18);
    _sound = layout.getString(data, 19);
    // A missing sound file is dropped once here, so update() needs only the check for an empty
    // name.
    if (!_sound.empty() && !eng::FileUtils::instance()->exists(_sound)) _sound.clear();
    _soundEvery = layout.getInt(data, 20, -1);
    _startVolume = layout.getFloat(data, 21, 1.0f);
    _volumeStep = layout.getFloat(data, 22);
    setString(layout.getString(data, 3));
    scheduleUpdate();
    return true;
}

void UILabelFNT::setString(const std::string& text) {
    // A plain text ends a running count; otherwise the next update() would overwrite it.
    _counting = false;
    if (eng::Label* label = getBaseLabel()) label->setBMFontSize(_fontSize);
    const std::string shown = translate(text);
    char* end = nullptr;
    const long long number = std::strtoll(shown.c_str(), &end, 10);
    // A text that is a whole number becomes the starting point of the next count. "1200" is taken,
    // while "1,200" stops at the comma and leaves _shown as it was. The empty check is needed
    // because strtoll also ends at the terminator of an empty string.
    if (end && *end == '\0' && !shown.empty()) _shown = number;
    showText(shown);
}

void UILabelFNT::setString(int number) { setString(number, _countLength != 0); }

void UILabelFNT::setString(int number, bool counting) {
    // A formatter given for an earlier range must not shape this number.
    _formatter = nullptr;
    if (!counting) {
        reset(number);
        return;
    }
    // Counting starts from the last number shown, so a new target set halfway through a count goes
    // on from the value on screen.
    startCount(_shown, number);
}

void UILabelFNT::setString(long long start, long long end, Formatter formatter) {
    // The formatter stays set after the count ends, until setString(int, bool) clears it, so a
    // direct reset() uses it too.
    _formatter = std::move(formatter);
    startCount(start, end);
}

void UILabelFNT::reset(int number) {
    _counting = false;
    showNumber(number);
}

void UILabelFNT::startCount(long long start, long long end) {
    _start = start;
    _end = end;
    _countFrame = 0;
    _volume = _startVolume;
    // Without a length the end value appears at once and no sound plays, since update() returns
    // early. This also keeps zero away from the division there.
    if (_countLength <= 0) {
        _counting = false;
        showNumber(end);
        return;
    }
    _counting = true;
    showNumber(start);
}

void UILabelFNT::showNumber(long long value) {
    // The raw number is stored rather than the formatted text, so later counts don't depend on the
    // formatter.
    _shown = value;
    showText(_formatter ? _formatter(value) : std::to_string(value));
}

void UILabelFNT::update(float) {
    if (!_counting) return;
    ++_countFrame;
    // With an interval of 3 the sound plays on frames 1, 4, 7 and so on; with zero or less it
    // plays only on the first frame. Each play changes the volume for the next one by _volumeStep.
    const bool plays = _soundEvery <= 0 ? _countFrame == 1 : (_countFrame - 1) % _soundEvery == 0;
    if (plays && !_sound.empty()) {
        SoundManager::getInstance()->playSound(_sound, false, _volume);
        _volume += _volumeStep;
    }
    // The last frame shows _end itself, so rounding can't leave the count short of its target.
    if (_countFrame >= _countLength) {
        _counting = false;
        showNumber(_end);
        return;
    }
    // Each value is worked out from the start, so rounding errors don't add up. From 0 to 100 in 8
    // frames the step is 12.5, which shows 12, 25, 37 and so on; floor also rounds down when
    // counting downwards, so 10 to 0 in 4 frames begins with 7.
    const double step = static_cast<double>(_end - _start) / _countLength;
    showNumber(static_cast<long long>(std::floor(static_cast<double>(_start) + step * _countFrame)));
}

} // namespace qk
