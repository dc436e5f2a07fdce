/*
 * Turns the story, speech-frame and album tables into records found by row, level, area or type.
 * Each plot row yields both a chapter and an end point, so those two lists run in step. Lookups
 * return pointers into containers that only init fills; callers do not own them and must not keep
 * them beyond the life of the record object.
 */
#include "app/runData/RDStoryRecords.h"

#include "app/runData/RDReader.h"

namespace vesk {

namespace {
constexpr int kPlotTable = 8;
constexpr int kAlbumTable = 18;
constexpr int kDialogueFrameTable = 26;
} // namespace

bool RDPlot::init() {
    const int t = kPlotTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        Chapter chapter;
        chapter.index = r;
        chapter.name = RDReader::getText(t, r, 0);
        chapter.file = RDReader::getText(t, r, 1);
        chapter.subtitle = RDReader::getText(t, r, 2);
        chapter.title = RDReader::getText(t, r, 6);
        chapter.firstId = RDReader::getInt(t, r, 7);
        chapter.lastId = RDReader::getInt(t, r, 8);
        _chapters.push_back(std::move(chapter));

        ChapterEndPoint point;
        // Row 0 yields a Chapter with index 0 but an end point with chapter 2, so the two numbers
        // are not interchangeable.
        point.chapter = r + 2;
        point.level = RDReader::getInt(t, r, 3);
        point.backgroundIndex = RDReader::getInt(t, r, 4);
        point.title = RDReader::getText(t, r, 9);
        point.anim = RDReader::getAnim(t, r, 5);
        // Levels 10 to 19 give area 0 and level 25 gives (25 - 10) / 10 = 1. The guard keeps low
        // levels from going negative: level 0 would otherwise give -1.
        point.areaIndex = point.level >= 10 ? (point.level - 10) / 10 : 0;
        _endPoints.push_back(std::move(point));
    }
    return RDReader::hasTable(t);
}

const Chapter* RDPlot::getChapterWithIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= _chapters.size()) return nullptr;
    return &_chapters[static_cast<std::size_t>(index)];
}

const ChapterEndPoint* RDPlot::getChapterEndPointWithIndex(int areaIndex) const {
    // Points at levels 12 and 18 both fall in area 0; the one in the earlier row is returned.
    for (const auto& point : _endPoints) {
        if (point.areaIndex == areaIndex) return &point;
    }
    return nullptr;
}

const ChapterEndPoint* RDPlot::getChapterEndPointWithLevel(int level) const {
    for (const auto& point : _endPoints) {
        // Only an exact level matches; a level between two end points finds nothing.
        if (point.level == level) return &point;
    }
    return nullptr;
}

bool RDDialogueFrameType::init() {
    const int t = kDialogueFrameTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        DialogueFrameInfo frame;
        frame.frameType = RDReader::getInt(t, r, 0);
        frame.left = RDReader::getAnim(t, r, 1);
        frame.right = RDReader::getAnim(t, r, 2);
        // A later row with the same frame type replaces the earlier one.
        _frames[frame.frameType] = frame;
    }
    return RDReader::hasTable(t);
}

const DialogueFrameInfo* RDDialogueFrameType::getDialogueFrameInfo(int frameType) const {
    auto it = _frames.find(frameType);
    return it == _frames.end() ? nullptr : &it->second;
}

bool RDAlbum::init() {
    const int t = kAlbumTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        AlbumItemInfo album;
        album.index = r;
        album.photo = RDReader::getAnim(t, r, 0);
        album.title = RDReader::getText(t, r, 1);
        album.bigPicture = RDReader::getAnim(t, r, 2);
        album.caption = RDReader::getText(t, r, 3);
        album.lockedHint = RDReader::getText(t, r, 4);
        album.lockedPicture = RDReader::getAnim(t, r, 5);
        album.story = RDReader::getText(t, r, 6);
        album.goods = RDReader::getGoods(t, r);
        // Keyed by row, so the keys run from 0 without gaps.
        _albums[r] = std::move(album);
    }
    return RDReader::hasTable(t);
}

const AlbumItemInfo* RDAlbum::getAlbumDataWithIndex(int index) const {
    auto it = _albums.find(index);
    return it == _albums.end() ? nullptr : &it->second;
}

} // namespace vesk
