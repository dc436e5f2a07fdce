#pragma once

#include <functional>

#include "app/runData/RDStoryRecords.h"
#include "eng/Node.h"

namespace qk {
class AniPlayer;
class UIBase;
} // namespace qk
class MapGiftPoint;

// The top of a map page: the chapter end of its area, or else its gift box.
class MapChapterPoint : public eng::Node {
public:
    static constexpr const char* kParticle = "chapter_stand";
    static constexpr const char* kClearanceForm = "clearance";

    // The record may be null: the control and the gift point are built anyway.
    static MapChapterPoint* create(const vesk::ChapterEndPoint* record);

    void updateStateWithMapId(int firstLevel, int page);
    void playAreaOverEffect(std::function<void(bool)> callback);
    void showUnlock(std::function<void()> callback);

    bool hasRecord() const { return _hasRecord; }
    const vesk::ChapterEndPoint& getRecord() const { return _record; }
    MapGiftPoint* getGiftPoint() const { return _gift; }
    qk::AniPlayer* getFigure() const { return _figure; }
    eng::Node* getParticle() const { return _particle; }
    qk::UIBase* getLockBadge() const { return _lock; }
    qk::UIBase* getControl() const { return _control; }

protected:
    MapChapterPoint() = default;
    bool initWithRecord(const vesk::ChapterEndPoint* record);

private:
    void makeFigure();
    void removeFigure();
    void makeParticle();
    void finishArea(const std::function<void(bool)>& callback);

    qk::AniPlayer* _figure = nullptr;
    eng::Node* _particle = nullptr;
    qk::UIBase* _control = nullptr; // "or22"
    qk::UIBase* _lock = nullptr;    // "or24"
    qk::UIBase* _particleHolder = nullptr; // "or27"
    qk::UIBase* _figureHolder = nullptr;   // "or23"
    qk::UIBase* _title = nullptr;          // "tb2"
    vesk::ChapterEndPoint _record;
    bool _hasRecord = false;
    MapGiftPoint* _gift = nullptr;
};
