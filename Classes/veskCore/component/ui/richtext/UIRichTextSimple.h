#pragma once

#include <functional>
#include <string>

#include "eng/Math.h"
#include "eng/Ref.h"
#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/richtext/RichText.h"

namespace eng {
class Texture2D;
namespace ui {
class Layout;
class ListView;
} // namespace ui
} // namespace eng

namespace qk {

// Control type 12: tagged text in the layout rectangle, with the "aniplayer"
// and "netImage" tags, an optional scrolling frame and the letters for the
// dialogue's typewriter.
class UIRichTextSimple : public CreateT<UIRichTextSimple, UIBase> {
public:
    static constexpr int kControlType = 12;
    // Fetches a picture by address and calls back on a later main-thread turn
    // with the texture, or null. The core cannot reach the server service, so
    // the service installs itself here; with none, every fetch fails.
    using ImageFetch = std::function<void(const std::string& url, std::function<void(eng::Texture2D*)> completion)>;
    static void setImageFetchFunction(ImageFetch fetch);
    static bool hasImageFetchFunction();

    UIRichTextSimple() = default;
    UIRichTextSimple(const std::string& form, const std::string& element, const UISourceControlData& data);
    UIRichTextSimple(const std::string& text, const eng::Rect& rect, bool singleLine, float verticalSpace);
    bool init() override;

    void setString(const std::string& text);
    void setString(const std::string& text, bool relayout);
    void setString(int number);
    const std::string& getString() const { return _sourceText; }
    int getRenderElementsRowCount() const;
    eng::Size getRealSize();
    void setAnchorType(int type) override;
    void setFontFace(const std::string& face);
    const std::vector<eng::RefPtr<eng::Sprite>>& getAllLetters() const;
    RichText* getRichText() const { return _richText.get(); }

protected:
    ~UIRichTextSimple() override;

private:
    bool initFromLayout();
    bool initProgrammatic();
    void build(const std::string& fontFace, const eng::Color3B& color, float fontSize);
    void registerTags();
    void parseAndLayout(const std::string& text);
    RichElementPtr makeAniPlayer(const RichAttributes& a);
    RichElementPtr makeNetImage(const RichAttributes& a);

    enum class Source { None, Layout, Code };
    Source _source = Source::None;
    std::string _form, _element;
    UISourceControlData _data;
    std::string _sourceText;
    eng::Rect _rect;
    int _width = 0;
    int _height = 0;
    bool _singleLine = false;
    bool _scrollable = false;
    float _verticalSpace = 0;
    eng::RefPtr<RichText> _richText;
    eng::RefPtr<eng::ui::ListView> _listView;
    eng::RefPtr<eng::ui::Layout> _item;
    eng::Size _realSize;
};

} // namespace qk
