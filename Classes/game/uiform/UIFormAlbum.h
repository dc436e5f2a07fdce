#pragma once

#include <memory>
#include <string>

#include "app/runData/RDStoryRecords.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

enum AlbumItemType { AlbumItemEarned = 0, AlbumItemLocked = 1, AlbumItemPlaceholder = 2 };

// The photo album "photos": the album rows two to a panel, then a closing
// placeholder. An earned photo's first tap grants its gift and then opens the
// intro; later taps open only the intro.
class UIFormAlbum : public qk::CreateSimpleT<UIFormAlbum, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "photos";

    explicit UIFormAlbum(const qk::CustomControlCreateFuncParameters& parameters);

    void initListView();
    void initItemWithType(int index, qk::UIBase* item, qk::UIBase* panel, AlbumItemType type);
    static void hideRedPointAndGiftIcon(qk::UIBase* item);

private:
    void tapPhoto(int index, qk::UIBase* item);
    void openIntro(int index, qk::UIBase* item);
};

// The photo's intro "photos_d": the big picture, the date it was earned and
// the story, typed out letter by letter.
class UIFormAlbumIntro : public qk::CreateSimpleT<UIFormAlbumIntro, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "photos_d";
    static constexpr const char* kTypeKey = "schedule_callback";

    explicit UIFormAlbumIntro(const qk::CustomControlCreateFuncParameters& parameters);

    // info may be null (no row): the texts stay empty.
    void initUI(const AlbumItemInfo* info, int index, AlbumItemType type);
    void typewriterEffect(const std::string& text);
    bool isStoryShown() const { return _storyShown; }

private:
    void toggleStory();

    qk::UIBase* _storyPanel = nullptr;
    qk::UIBase* _storyLabel = nullptr;
    std::string _story;
    bool _storyShown = false;
};

} // namespace vesk
