#pragma once

#include <functional>
#include <memory>

#include "eng/Math.h"
#include "eng/Ref.h"
#include "game/node/MapUIController.h"

namespace eng {
class Node;
}
namespace qk {
class UIBase;
}
class LevelButton;
class ScrollMap;

// The main scene's three pages (map, events, dress-up) moved on and off
// screen by the tab bar, their highlights, the map's jump button and road
// particle. One per main scene, reachable as the current controller.
class MainUIController : public MapUIController {
public:
    enum MainSceneUIType { Map = 0, Events = 1, DressUp = 2 };
    static constexpr const char* kMapForm = "map";
    static constexpr const char* kEventForm = "event";
    static constexpr const char* kDressForm = "dress";
    static constexpr int kShowJumpAction = 149;
    static constexpr int kHideJumpAction = 150;

    MainUIController();
    ~MainUIController() override;

    static MainUIController* getMainUIController();

    void initAllUIForm(qk::UIBase* topBar);
    // Argument order: map, dress-up, events.
    void initAllHighLight(eng::Node* map, eng::Node* dressUp, eng::Node* events);
    void initAllNormalLight(eng::Node* map, eng::Node* dressUp, eng::Node* events);
    void changeUIToIndex(int page);
    void changeUIHighLight(int page);
    int getCurrentMapType() const { return _currentPage; }

    void initScrollMap(ScrollMap* map) { _scrollMap = map; }
    ScrollMap* getScrollMap() const { return _scrollMap.get(); }
    LevelButton* getTopLevelButton() const;

    void initJumpBtn();
    void showJumpBtn();
    void hideJumpBtn();
    bool isJumpBtnShown() const { return _jumpBtnShown; }

    void startIncreaseMapRoad() override;
    void increaseMapRoadOver() override;
    void updateMapRoadParticalPosition(const eng::Vec2& world, float globalZOrder) override;
    void changeBackGroundToIndex(int index, std::function<void()> callback) override;

    eng::Vec2 getEventIconWorldPos() const;
    eng::Vec2 getClothesIconWorldPos() const;
    void refershRedPoint();
    void refershEventForm();

    qk::UIBase* getPage(int page) const;

private:
    void onJumpTap();
    // Runs on the next frame of the main thread while this controller lives.
    void nextFrame(std::function<void(MainUIController*)> job);

    const eng::Vec2 _offLeft{-10000, 0};
    const eng::Vec2 _onScreen{0, 0};
    const eng::Vec2 _offRight{10000, 0};
    int _currentPage = Map;
    eng::WeakRef<qk::UIBase> _topBar;
    eng::WeakRef<qk::UIBase> _pages[3];
    eng::WeakRef<eng::Node> _highlights[3];
    eng::WeakRef<eng::Node> _tabButtons[3];
    eng::WeakRef<eng::Node> _jumpButton;
    eng::WeakRef<qk::UIBase> _jumpOwner;
    eng::WeakRef<eng::Node> _dressIcon;
    eng::WeakRef<ScrollMap> _scrollMap;
    eng::WeakRef<eng::Node> _redPoint;
    eng::WeakRef<qk::UIBase> _redPointCount;
    bool _jumpBtnShown = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
