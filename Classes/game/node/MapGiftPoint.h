#pragma once

#include <functional>

#include "app/runData/RDMapRecords.h"
#include "eng/Node.h"

namespace qk {
class Spine;
class UIBase;
} // namespace qk

// The gift box atop a map page without a chapter end; it opens once the
// page's last level is reached.
class MapGiftPoint : public eng::Node {
public:
    static MapGiftPoint* create();

    void updateStateWithMapId(int page);
    void playAutoGetGiftEffect(std::function<void(bool)> callback);

    qk::Spine* getSkeleton() const { return _skeleton; }
    qk::UIBase* getTapButton() const { return _tap; }
    qk::UIBase* getControl() const { return _control; }
    const vesk::MapGiftInfo& getGift() const { return _gift; }
    // What a tap on "bt2" does.
    void onTap();

protected:
    MapGiftPoint() = default;
    bool init() override;

private:
    void setTapEnabled(bool enabled);
    // Pops up the award and records the gift as taken, in one store batch;
    // false, with nothing written, when the award form cannot open.
    bool grant(std::function<void()> onClose);

    qk::Spine* _skeleton = nullptr; // in "or31"
    qk::UIBase* _tap = nullptr;     // "bt2"
    qk::UIBase* _holder = nullptr;  // "or31"
    qk::UIBase* _control = nullptr; // "or30"
    vesk::MapGiftInfo _gift;
    int _page = 0;
};
