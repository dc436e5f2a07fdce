#pragma once

#include <functional>
#include <string>
#include <vector>

#include "eng/Node.h"

namespace eng {
class TmxMap;
}
class LevelButton;
class MapChapterPoint;
class MapRoad;

// One map page file, centred horizontally on the visible area.
class TileMap : public eng::Node {
public:
    static TileMap* create(const std::string& file);
    virtual bool initWithFile(const std::string& file);
    virtual eng::Vec2 getButtonPositionWithLevel(int level) const;
    // The tile map's size.
    eng::Size getMapSize() const;
    eng::TmxMap* getTmxMap() const { return _map; }

protected:
    TileMap() = default;
    eng::TmxMap* _map = nullptr;
};

// The level page: ten buttons and the chapter point (or gift) at its top.
class LevelButtonTileMap : public TileMap {
public:
    static constexpr int kButtonsPerPage = 10;
    static constexpr const char* kFinishFrame = "img/finish_chapter.png";

    static LevelButtonTileMap* create(const std::string& file);
    bool initWithFile(const std::string& file) override;

    void refreshAllButton(int firstLevel, int listIndex);
    void refershChapterPoint(int firstLevel, int page);
    void showAreaOverEffect(std::function<void(bool)> callback);
    // Map space; (0, 0) for a level beyond the stored buttons.
    eng::Vec2 getButtonPositionWithLevel(int level) const override;
    bool hasButtonPositionWithLevel(int level) const;
    LevelButton* getButtonWithLevel(int level) const;

    int getFirstLevel() const { return _firstLevel; }
    const std::vector<LevelButton*>& getButtons() const { return _buttons; }
    MapChapterPoint* getChapterPoint() const { return _chapterPoint; }
    int getFinishCount() const { return _finishCount; }

protected:
    LevelButtonTileMap() = default;

private:
    void initChapterPoint(int chapterIndex);
    void placeChapterPoint(const eng::Vec2& at, int chapterIndex);

    unsigned _firstLevel = 1;
    std::vector<LevelButton*> _buttons; // children of the tile map
    std::vector<eng::Vec2> _positions;
    MapChapterPoint* _chapterPoint = nullptr;
    int _finishCount = 0;
};

// The route page: its roads.
class MapRoadTileMap : public TileMap {
public:
    static MapRoadTileMap* create(const std::string& file);
    bool initWithFile(const std::string& file) override;

    void initWithLevel(int firstLevel);
    // The page's first road, whatever the level; null without roads.
    MapRoad* getMapWithLevel(int level) const;
    const std::vector<MapRoad*>& getRoads() const { return _roads; }

protected:
    MapRoadTileMap() = default;

private:
    std::vector<MapRoad*> _roads;
};
