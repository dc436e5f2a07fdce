/*
 * Loads the map's background areas and page gifts, then finds either one by level. Areas are
 * matched by level range in row order, gifts by their exact level. Run each init before its
 * lookup; both lookups return references and fall back to a stored or shared entry.
 */
#include "app/runData/RDMapRecords.h"

#include "app/runData/RDReader.h"
#include "veskCore/component/Tools.h"

namespace vesk {

namespace {
constexpr int kMapBackGroundTable = 15;
constexpr int kMapGiftTable = 19;
} // namespace

const MapGiftInfo MapGiftInfo::NONE;

bool RDMapBackGround::init() {
    const int t = kMapBackGroundTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        MapBGData area;
        area.id = r;
        // "first,last"; a missing number stays 0.
        std::pair<int, int> range(0, 0);
        // A cell with "21,40" gives startLevel 21 and endLevel 40.
        qk::Tools::splitToArray(RDReader::getText(t, r, 0), range);
        area.startLevel = range.first;
        area.endLevel = range.second;
        area.image = RDReader::getText(t, r, 1);
        _areas[r] = std::move(area);
    }
    return RDReader::hasTable(t);
}

const MapBGData& RDMapBackGround::getBackGroundDataWithLevel(int level) const {
    static const MapBGData kNone;
    for (const auto& entry : _areas) {
        // Both ends belong to the range; where ranges overlap, the lower row wins.
        if (entry.second.startLevel <= level && level <= entry.second.endLevel) return entry.second;
    }
    // Also reached by a level below the first range or in a gap between two, not just by one past
    // the end.
    return _areas.empty() ? kNone : _areas.rbegin()->second;
}

bool RDMapGift::init() {
    const int t = kMapGiftTable;
    const int rows = RDReader::rowCount(t);
    for (int r = 0; r < rows; ++r) {
        MapGiftInfo gift;
        gift.id = r;
        gift.level = RDReader::getInt(t, r, 0);
        gift.skeleton = RDReader::getText(t, r, 1);
        gift.closedIdle = RDReader::getText(t, r, 2);
        gift.refusedTap = RDReader::getText(t, r, 3);
        gift.openedIdle = RDReader::getText(t, r, 4);
        gift.skin = RDReader::getText(t, r, 5);
        gift.goods = RDReader::getGoods(t, r);
        // Keyed by level, so of two gifts on the same level only the later row remains.
        _gifts[gift.level] = std::move(gift);
    }
    return RDReader::hasTable(t);
}

const MapGiftInfo& RDMapGift::getMapGiftDataWithLevel(int level) const {
    auto it = _gifts.find(level);
    return it == _gifts.end() ? MapGiftInfo::NONE : it->second;
}

} // namespace vesk
