#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/runData/Goods.h"
#include "app/runData/RDDelegate.h"
#include "veskCore/component/AnimationID.h"

namespace vesk {

// A story chapter (table 8, one per row).
struct Chapter {
    int index = 0;  // row
    std::string name;
    std::string file;  // the chapter's dialogue file
    std::string subtitle;
    std::string title;  // column 6
    int firstId = 0;    // first conversation
    int lastId = 0;     // last conversation
};

// The map point where a chapter ends (table 8, one per row).
struct ChapterEndPoint {
    int chapter = 0;  // row + 2
    int level = 0;
    int backgroundIndex = 0;
    std::string title;  // column 9
    qk::AnimationID anim;
    int areaIndex = 0;  // (level - 10) / 10 from level 10, else 0
};

class RDPlot : public RDDelegate {
public:
    bool init() override;
    const Chapter* getChapterWithIndex(int index) const;
    // The first end point of that map area or level; null when none.
    const ChapterEndPoint* getChapterEndPointWithIndex(int areaIndex) const;
    const ChapterEndPoint* getChapterEndPointWithLevel(int level) const;
    const std::vector<Chapter>& getAllChapters() const { return _chapters; }
    const std::vector<ChapterEndPoint>& getAllChapterEndPoints() const { return _endPoints; }

private:
    std::vector<Chapter> _chapters;
    std::vector<ChapterEndPoint> _endPoints;
};

// A speech frame (table 26).
struct DialogueFrameInfo {
    int frameType = 0;
    qk::AnimationID left;
    qk::AnimationID right;
};

class RDDialogueFrameType : public RDDelegate {
public:
    bool init() override;
    // Null for a frame type without a row.
    const DialogueFrameInfo* getDialogueFrameInfo(int frameType) const;
    const std::map<int, DialogueFrameInfo>& getAllDialogueFrameInfo() const { return _frames; }

private:
    std::map<int, DialogueFrameInfo> _frames;
};

// One album entry (table 18); the pair columns are animation references.
struct AlbumItemInfo {
    int index = 0;  // row
    qk::AnimationID photo;
    std::string title;
    qk::AnimationID bigPicture;
    std::string caption;
    std::string lockedHint;  // column 4
    qk::AnimationID lockedPicture;
    std::string story;  // column 6
    std::vector<Goods> goods;
};

class RDAlbum : public RDDelegate {
public:
    bool init() override;
    // Null unless 0 <= index < number of entries.
    const AlbumItemInfo* getAlbumDataWithIndex(int index) const;
    const std::map<int, AlbumItemInfo>& getAllAlbumData() const { return _albums; }

private:
    std::map<int, AlbumItemInfo> _albums;
};

} // namespace vesk
