#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/runData/Goods.h"
#include "app/runData/RDDelegate.h"

namespace vesk {

// One area of the map background (table 15).
struct MapBGData {
    int id = 0;  // area index, the row
    int startLevel = 0;
    int endLevel = 0;
    std::string image;

    bool operator==(const MapBGData& o) const {
        return id == o.id && startLevel == o.startLevel && endLevel == o.endLevel && image == o.image;
    }
    bool operator!=(const MapBGData& o) const { return !(*this == o); }
};

class RDMapBackGround : public RDDelegate {
public:
    bool init() override;
    // The first area whose range holds the level, else the last area, else an empty one.
    const MapBGData& getBackGroundDataWithLevel(int level) const;
    const std::map<int, MapBGData>& getAllData() const { return _areas; }

private:
    std::map<int, MapBGData> _areas;
};

// The gift on a map page (table 19).
struct MapGiftInfo {
    int id = -1;  // row
    int level = -1;
    std::string skeleton;
    std::string closedIdle;
    std::string refusedTap;
    std::string openedIdle;
    std::string skin;
    std::vector<Goods> goods;

    static const MapGiftInfo NONE;
};

class RDMapGift : public RDDelegate {
public:
    bool init() override;
    // MapGiftInfo::NONE when no gift has that level.
    const MapGiftInfo& getMapGiftDataWithLevel(int level) const;
    const std::map<int, MapGiftInfo>& getAllMapGiftData() const { return _gifts; }

private:
    std::map<int, MapGiftInfo> _gifts;
};

} // namespace vesk
