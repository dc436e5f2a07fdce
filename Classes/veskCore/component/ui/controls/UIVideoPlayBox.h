#pragma once

#include <functional>
#include <string>

#include "eng/ui/VideoPlayer.h"
#include "veskCore/component/ui/controls/UIBoxes.h"

namespace qk {

// Control type 19: an engine video player of the layout size.
class UIVideoPlayBox : public CreateT<UIVideoPlayBox, UIBoxBase> {
public:
    enum SourceType { SourceFile = 0, SourceAddress = 1 };
    using CompletedFunc = std::function<void(UIVideoPlayBox*)>;

    UIVideoPlayBox(const std::string& form, const std::string& element, const UISourceControlData& data);
    ~UIVideoPlayBox() override;

    // Plays the source; done runs after each completion.
    void playVideo(int sourceType, const std::string& source, const CompletedFunc& done = nullptr);
    // Runs when the source cannot be played (a missing file).
    void setFailedCallback(const CompletedFunc& failed) { _failed = failed; }
    eng::ui::VideoPlayer* getPlayer() const { return _player.get(); }

private:
    friend class UIVideoPlayBoxCache;
    void setSource();
    void completed();

    eng::RefPtr<eng::ui::VideoPlayer> _player;
    int _sourceType = SourceFile;
    std::string _source;
    bool _loop = false;
    int _firstDoneAction = -1;
    bool _doneOnce = false;
    bool _pausedByCache = false;
    CompletedFunc _done;
    CompletedFunc _failed;
};

// The live video boxes.
class UIVideoPlayBoxCache {
public:
    static void pauseAllVideoBoxPlayingStatus();
    static void resumeAllVideoBoxStatus();
    static void clear();
    static std::size_t size();

private:
    friend class UIVideoPlayBox;
    static void add(UIVideoPlayBox* box);
    static void remove(UIVideoPlayBox* box);
};

} // namespace qk
