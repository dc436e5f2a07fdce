#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "eng/Node.h"

namespace eng {
class TmxMap;
namespace ui {
class ScrollView;
}
} // namespace eng
class BackgroundPanel;
class LevelButton;
class LevelButtonTileMap;
class MapRoad;
class MapRoadTileMap;

// The level map of the main scene: pages of ten levels stacked upwards in a
// vertical scroll view, five level maps and five route maps reused in a
// cycle, the background panel behind, and the unlock of a new level.
class ScrollMap : public eng::Node {
public:
    static constexpr int kLevelsPerPage = 10;
    static constexpr const char* kDecorationMap = "background/background1.tmx";
    static constexpr const char* kRoadParticle = "map_route";
    static std::string _lbTiledMapStartName;
    static std::string _mrTiledMapStartName;
    static std::vector<std::string> _tiledMapNameList;
    static std::vector<std::string> _mrTiledMapNameList;

    // (start-level button y, end-level button y) in scroll-content space.
    using AreaOffsets = std::map<int, std::pair<float, float>>;

    static ScrollMap* create();

    void initScroll();
    void jumpToLevelId(int level);
    void scrollToLevelId(int level, std::function<void()> callback);
    void scrollToLevelId(int level, float seconds, std::function<void()> callback);
    void scrollToLevelId(int level, bool attenuated, float seconds, std::function<void()> callback);
    void scrollFromLevelToLevel(float minDistance, int fromLevel, int toLevel, float seconds,
                                std::function<void()> callback);
    void unLockNewLevel(std::function<void()> callback);
    void playUnlockEffect(LevelButton* unused, int toLevel, int fromLevel, std::function<void()> callback);
    void resetState();

    void refershAllTileMap(int page);
    void refreshAroundPageWithIndex(int page);
    void scrollViewDidScroll(eng::ui::ScrollView* view);
    void refershJumpBtnEnable();
    // True when the level's button is off screen or missing.
    bool checkLevelInScreen(int level) const;

    // Page arithmetic; see the page rules in the .cpp.
    static int getPageIndexWithLevel(int level);
    int getLbListIndexWithPageIndex(int page) const;
    int getMrListIndexWithPageIndex(int page) const;
    float getPagePositionYWithIndex(int page) const;
    int getPageIndexWithPositionY(float y) const;
    LevelButton* getButtonWithLevel(int level) const;
    // Content space; the flag is false when the page map stores no position for the level.
    std::pair<eng::Vec2, bool> getButtonPositionAtMapWithLevel(int level) const;
    MapRoad* getMapRoadWithLevel(int level) const;
    BackgroundPanel* getBackgroundPanel() const { return _backgroundPanel; }
    eng::Node* getMapRoadPartical() const { return _roadParticle; }
    void setMapRoadParticalVisible(bool visible);
    eng::Vec2 convertToScrollViewNodeSpace(const eng::Vec2& world) const;
    // The jump percent that centres a content y, clamped to 0..100.
    float jumpPercentForY(float y) const;
    static float jumpPercent(float y, float visibleHeight, float contentHeight);
    void hasMisty();

    // Background (areas).
    void initAreaOffset();
    void initBackGround();
    void refershBackGround(eng::ui::ScrollView* view);
    static float areaPercent(float y, float startY, float endY);

    eng::ui::ScrollView* getScrollView() const { return _scrollView; }
    const std::vector<LevelButtonTileMap*>& getLevelMaps() const { return _levelMaps; }
    const std::vector<MapRoadTileMap*>& getRouteMaps() const { return _routeMaps; }
    LevelButtonTileMap* getLevelMapOfPage(int page) const;
    MapRoadTileMap* getRouteMapOfPage(int page) const;
    const AreaOffsets& getAreaOffsets() const { return _areaOffsets; }
    int getCurrentArea() const { return _currentArea; }
    int getCurrentPage() const { return _currentPage; }
    int getContentHeight() const { return _contentHeight; }
    int getLastPlayablePage() const { return _lastPlayablePage; }
    int getBottom() const { return _bottom; }
    int getUpperLimit() const { return _upperLimit; }
    bool isRefreshEnabled() const { return _refreshEnabled; }
    bool isJumpPending() const { return _jumpPending; }

protected:
    ScrollMap() = default;
    bool init() override;

private:
    float mapHeightOfPage(int page) const;
    static int listIndexOfPage(int page, int cycleCount);
    void afterRoadGrowth(int top, std::function<void()> finish);

    int _currentPage = 0;
    float _lastContainerY = 0;
    int _contentHeight = 0;
    int _lastPlayablePage = 0;
    int _bottom = 0;
    int _upperLimit = 0;
    bool _refreshEnabled = true;
    eng::Size _visibleSize;
    std::vector<LevelButtonTileMap*> _levelMaps; // held
    std::vector<MapRoadTileMap*> _routeMaps;     // held
    eng::ui::ScrollView* _scrollView = nullptr;
    eng::TmxMap* _decoration = nullptr;
    int _cycleHeight = 0;
    int _firstMapHeight = 0;
    BackgroundPanel* _backgroundPanel = nullptr;
    AreaOffsets _areaOffsets;
    int _currentArea = 0;
    bool _jumpPending = false;
    bool _firstJump = true;
    eng::Node* _roadParticle = nullptr;

public:
    ~ScrollMap() override;
};
