#pragma once

#include <string>

#include "eng/ClippingNode.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"
#include "eng/ui/Scale9Sprite.h"
#include "veskCore/component/ui/UIBase.h"

namespace qk {

// Types 17 to 22 keep value 0 and on for their own order of values; their anchor is the centre.
class UIBoxBase : public UIBase {
protected:
    bool initBox(const std::string& form, const std::string& element, const UISourceControlData& data, int enterValue,
                 int outValue);
};

// Control type 20: its child controls drawn through a stencil picture.
class UIClipBox : public CreateSimpleT<UIClipBox, UIBoxBase> {
public:
    UIClipBox(const std::string& form, const std::string& element, const UISourceControlData& data);
    // Children go straight into the clip, so they never move once the form is shown.
    void addElement(UIBase* control) override;
    eng::ClippingNode* getClippingNode() const { return _clip.get(); }

private:
    eng::RefPtr<eng::ClippingNode> _clip;
};

// Control type 21: keeps itself at a corner, edge or centre of its parent or of the screen.
class UIRelativeBox : public CreateSimpleT<UIRelativeBox, UIBoxBase> {
public:
    UIRelativeBox(const std::string& form, const std::string& element, const UISourceControlData& data);
    void setType(int type) { _type = type; }
    void reLocate();
    void runEnterActionBy(const UIActionDecorator& decorator) override;

private:
    int _type = AnchorCenter;
};

// Control type 22: one picture repeated over the layout rectangle, centred.
class UIBGSprite : public CreateSimpleT<UIBGSprite, UIBoxBase> {
public:
    UIBGSprite(const std::string& form, const std::string& element, const UISourceControlData& data);
    eng::Sprite* getSprite() const { return _sprite.get(); }
    // Wrap value 0..3; anything else is repeat.
    static eng::Texture2D::Wrap wrapOf(int value);

private:
    eng::RefPtr<eng::Sprite> _sprite;
};

// Control type 18: a nine-slice picture over an optional screen-wide colour layer.
class UIScale9SpriteBox : public CreateT<UIScale9SpriteBox, UIBoxBase> {
public:
    enum TouchMode { TouchNone = 0, TouchInside = 1, TouchAnywhere = 2 };

    UIScale9SpriteBox(const std::string& form, const std::string& element, const UISourceControlData& data);
    eng::ui::Scale9Sprite* getSprite() const { return _sprite.get(); }

private:
    bool contains(const eng::Vec2& world) const;

    eng::RefPtr<eng::ui::Scale9Sprite> _sprite;
    int _touchMode = TouchNone;
    int _outTapAction = -1;
};

} // namespace qk
