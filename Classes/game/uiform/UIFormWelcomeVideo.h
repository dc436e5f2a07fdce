#pragma once

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The opening film "chapter_0": the film, then the first level's
// conversation, then the level through the loading scene. The form leaves the
// pop-up stack as soon as the conversation starts.
class UIFormWelcomeVideo : public qk::CreateSimpleT<UIFormWelcomeVideo, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "chapter_0";
    static constexpr const char* kFilm = "Movies/chapter_0.mp4";

    explicit UIFormWelcomeVideo(const qk::CustomControlCreateFuncParameters& parameters);
    void ShowVideo();
    int keysForTests() const { return _keys; }

private:
    // A film that fails or is missing ends too; only the first end counts.
    void videoEnded();
    void playConversation();
    static constexpr const char* kWaitKey = "waitChapters";

    bool _ended = false;
    int _keys = 0;
};

// The rating prompt "5star": "bt1" closes it; "bt7" records it as shown,
// opens the store's rating and closes it.
class UIForm5Star : public qk::CreateSimpleT<UIForm5Star, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "5star";
    explicit UIForm5Star(const qk::CustomControlCreateFuncParameters& parameters);
};

} // namespace vesk
