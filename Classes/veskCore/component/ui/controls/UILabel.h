/*
 * Declares the two label controls and the base they share. The base keeps one inner engine label
 * in a private reference; subclasses hand it over through setInnerLabel and push text through
 * showText, so all access to the engine object runs through the base. The font label keeps style
 * settings beside that, while the bitmap-font label adds a frame-driven count whose state lives in
 * its own fields. Constructors taking layout data run initWith at once; the default ones leave the
 * field defaults in place.
 */
#pragma once

#include <functional>
#include <string>

#include "eng/Label.h"
#include "veskCore/component/ui/UIBase.h"

namespace qk {

// The text controls: an inner engine label placed at the control's centre.
class UILabelBase : public CreateT<UILabelBase, UIBase> {
public:
    virtual void setString(const std::string& text);
    virtual void setString(int number);
    virtual std::string getString() const;
    virtual void setFormatString(const std::string& format, int number);
    // Does nothing here; a subclass whose text depends on outside state overrides it.
    virtual void updateContent() {}
    virtual eng::Size getInnerLabelContentSize() const;
    virtual void updateContentSize();
    // Null until setInnerLabel has been called. The control keeps its own reference, so the caller
    // gets a borrowed pointer.
    eng::Label* getBaseLabel() const { return _label.get(); }

protected:
    void setInnerLabel(eng::Label* label);
    void showText(const std::string& text);

private:
    eng::RefPtr<eng::Label> _label;
};

// Control type 2: a vector or system font label.
class UILabelTTF : public CreateT<UILabelTTF, UILabelBase> {
public:
    static bool globalUseSystemFont;

    UILabelTTF() = default;
    UILabelTTF(const std::string& form, const std::string& element, const UISourceControlData& data) {
        initWith(form, element, data);
    }
    using UILabelBase::setString;
    // Overriding one overload hides the rest, which is why the using line above is needed for
    // setString(int) to stay callable.
    void setString(const std::string& text) override;
    void setOutlineColor(const eng::Color4B& colour);

protected:
    bool initWith(const std::string& form, const std::string& element, const UISourceControlData& data);

private:
    void applyFont();

    std::string _fontFile;
    float _fontSize = 12;
    bool _systemFont = false;
    bool _bold = false;
    bool _italics = false;
    bool _underline = false;
    bool _strike = false;
    int _outlineSize = 0;
};

// Control type 3: a bitmap-font label that can count up to a number.
class UILabelFNT : public CreateT<UILabelFNT, UILabelBase> {
public:
    using Formatter = std::function<std::string(long long)>;

    UILabelFNT() = default;
    UILabelFNT(const std::string& form, const std::string& element, const UISourceControlData& data) {
        initWith(form, element, data);
    }
    using UILabelBase::setString;
    void setString(const std::string& text) override;
    void setString(int number) override;
    void setString(int number, bool counting);
    void setString(long long start, long long end, Formatter formatter);
    void reset(int number);
    void update(float dt) override;

    bool isCounting() const { return _counting; }
    long long getShownNumber() const { return _shown; }
    int getCountingLength() const { return _countLength; }
    // Stores the length only; the start, end and frame number of a running count stay as they are.
    void setCountingLength(int frames) { _countLength = frames; }
    const std::string& getCountingSound() const { return _sound; }

protected:
    bool initWith(const std::string& form, const std::string& element, const UISourceControlData& data);

private:
    void showNumber(long long value);
    void startCount(long long start, long long end);

    std::string _fontFile;
    float _fontSize = 0;
    int _countLength = 0;
    std::string _sound;
    int _soundEvery = -1;
    float _startVolume = 1.0f;
    float _volumeStep = 0.0f;
    // Empty by default, and calling an empty std::function throws, so test it before use.
    Formatter _formatter;
    long long _shown = 0;
    long long _start = 0;
    long long _end = 0;
    int _countFrame = 0;
    bool _counting = false;
    float _volume = 1.0f;
};

} // namespace qk
