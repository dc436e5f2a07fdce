/*
 * Builds map pages from tile map files. The base class loads and centres the tile map, and the two
 * page classes then turn its object groups into child nodes: "object" into level buttons, and
 * "adornment" into finish marks with a chapter point, or into roads. Creation fixes only places
 * and draw order. What the player sees for a range of levels is set afterwards by
 * refreshAllButton, refershChapterPoint or initWithLevel, which can be called again for another
 * range. The stored node pointers refer to children of the tile map.
 */
#include "game/node/TileMap.h"

#include <new>

#include "app/runData/RunDataManager.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Sprite.h"
#include "eng/TmxMap.h"
#include "game/node/LevelButton.h"
#include "game/node/MapChapterPoint.h"
#include "game/node/MapRoad.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/particle/ParticleGroup.h"

namespace {

// Upper bound on the nodes a page builds from one object group, however many objects the map file
// holds.
constexpr int kMaxPageObjects = 64;

struct ObjectRect {
    float x = 0, y = 0, width = 0, height = 0;
    eng::Vec2 centre() const { return eng::Vec2(x + width / 2, y + height / 2); }
};

// A value that is not a map gives an all-zero rectangle, and a missing key gives 0 for that
// number, so callers need no checks of their own. For x 100, y 40, width 60, height 20, centre()
// is (130, 50).
ObjectRect rectOf(const eng::Value& object) {
    ObjectRect r;
    if (object.getType() != eng::Value::Type::Map) return r;
    const eng::ValueMap& map = object.asValueMap();
    auto num = [&](const char* key) {
        auto it = map.find(key);
        return it == map.end() ? 0.f : it->second.asFloat();
    };
    r.x = num("x");
    r.y = num("y");
    r.width = num("width");
    r.height = num("height");
    return r;
}

// Null when there is no map or no such group. The pointer refers to the group's own list, so it
// must not outlive the map.
const eng::ValueVector* groupObjects(eng::TmxMap* map, const char* name) {
    eng::TmxObjectGroup* group = map ? map->getObjectGroup(name) : nullptr;
    return group ? &group->getObjects() : nullptr;
}

} // namespace

TileMap* TileMap::create(const std::string& file) {
    return eng::finishCreate(new (std::nothrow) TileMap(), [&](TileMap* t) { return t->initWithFile(file); });
}

bool TileMap::initWithFile(const std::string& file) {
    if (!eng::Node::init()) return false;
    _map = eng::TmxMap::create(file);
    if (!_map) return false;
    const float visibleWidth = eng::Director::instance()->getVisibleSize().width;
    // Half of the width difference, which is negative for a map wider than the screen: 720 visible
    // and 800 of map gives -40, cutting both sides equally.
    _map->setPositionX((visibleWidth - _map->getContentSize().width) / 2);
    addChild(_map);
    return true;
}

eng::Vec2 TileMap::getButtonPositionWithLevel(int) const { return eng::Vec2(0, 0); }

eng::Size TileMap::getMapSize() const { return _map ? _map->getContentSize() : eng::Size(); }

LevelButtonTileMap* LevelButtonTileMap::create(const std::string& file) {
    return eng::finishCreate(new (std::nothrow) LevelButtonTileMap(),
                             [&](LevelButtonTileMap* t) { return t->initWithFile(file); });
}

bool LevelButtonTileMap::initWithFile(const std::string& file) {
    // Has to run first: it sets _map, which the code below reads groups from and adds children to.
    if (!TileMap::initWithFile(file)) return false;
    _buttons.clear();
    _positions.clear();
    if (const eng::ValueVector* objects = groupObjects(_map, "object")) {
        int c = 1;
        // Falls by one for each button, so an earlier button is drawn over a later one where they
        // overlap.
        int z = 2000;
        for (const eng::Value& object : *objects) {
            if (c > kMaxPageObjects) break;
            const ObjectRect r = rectOf(object);
            LevelButton* button = LevelButton::create();
            // Skipping before c, _buttons and _positions change keeps the three in step: the
            // button at index i has tag i + 1 and its position at index i.
            if (!button) continue;
            button->setLevel(c, 0);
            button->setPosition(r.centre());
            button->setTag(c);
            _buttons.push_back(button);
            _positions.push_back(r.centre());
            _map->addChild(button, z);
            ++c;
            --z;
        }
    }
    initChapterPoint(0);
    return true;
}

// Marks are placed in file order: each object but the last gets a finish sprite and a particle,
// and the last gets the chapter point. Three objects thus give two marks and one chapter point.
// Without objects _chapterPoint stays null, which the methods using it check.
void LevelButtonTileMap::initChapterPoint(int chapterIndex) {
    const eng::ValueVector* objects = groupObjects(_map, "adornment");
    if (!objects || objects->empty()) return;
    // Past the cap, the last object kept takes the chapter point's role, not the last in the file.
    const std::size_t count = std::min<std::size_t>(objects->size(), kMaxPageObjects);
    for (std::size_t i = 0; i < count; ++i) {
        const eng::Vec2 at = rectOf((*objects)[i]).centre();
        if (i + 1 < count) {
            if (eng::Sprite* finish = eng::Sprite::createWithSpriteFrameName(kFinishFrame)) {
                finish->setPosition(at);
                _map->addChild(finish, 2100);
            }
            if (eng::Node* particle =
                    qk::ExtendParticleDataManager::getInstance()->createParticleGroupByName(MapChapterPoint::kParticle)) {
                particle->setPosition(at);
                _map->addChild(particle, 2110);
            }
            // Counts the places before the last one, whether or not their sprite or particle could
            // be created.
            ++_finishCount;
        } else {
            placeChapterPoint(at, chapterIndex);
        }
    }
}

void LevelButtonTileMap::placeChapterPoint(const eng::Vec2& at, int chapterIndex) {
    const auto* plot = vesk::RunDataManager::getInstance()->getRunData<vesk::RDPlot>();
    _chapterPoint = MapChapterPoint::create(plot ? plot->getChapterEndPointWithIndex(chapterIndex) : nullptr);
    if (!_chapterPoint) return;
    _chapterPoint->setPosition(at);
    _map->addChild(_chapterPoint, 2100);
}

// Button i shows level firstLevel + i. The first level is kept because getButtonWithLevel turns a
// level back into an index with it.
void LevelButtonTileMap::refreshAllButton(int firstLevel, int listIndex) {
    _firstLevel = static_cast<unsigned>(firstLevel);
    const int highest = GameData::getInstance()->maxLevel;
    for (std::size_t i = 0; i < _buttons.size(); ++i) {
        const int level = firstLevel + static_cast<int>(i);
        _buttons[i]->setLevel(level, listIndex);
        // The level after the highest one is visible too. With firstLevel 11 and highest 14,
        // levels 11 to 15 show and the rest of the page is hidden.
        _buttons[i]->setVisible(level <= highest + 1);
    }
}

void LevelButtonTileMap::refershChapterPoint(int firstLevel, int page) {
    if (_chapterPoint) _chapterPoint->updateStateWithMapId(firstLevel, page);
}

// Without a chapter point the callback runs at once with false, so a caller waiting for it is not
// left hanging.
void LevelButtonTileMap::showAreaOverEffect(std::function<void(bool)> callback) {
    if (_chapterPoint) _chapterPoint->playAreaOverEffect(std::move(callback));
    else if (callback) callback(false);
}

// Works from the place within a page of ten, not from _firstLevel, so it answers for levels of
// other pages too. Level 23 gives (23 - 1) % 10 = 2, the third position.
bool LevelButtonTileMap::hasButtonPositionWithLevel(int level) const {
    if (level < 1) return false;
    return static_cast<std::size_t>((level - 1) % kButtonsPerPage) < _positions.size();
}

eng::Vec2 LevelButtonTileMap::getButtonPositionWithLevel(int level) const {
    if (!hasButtonPositionWithLevel(level)) return eng::Vec2(0, 0);
    return _positions[static_cast<std::size_t>((level - 1) % kButtonsPerPage)];
}

LevelButton* LevelButtonTileMap::getButtonWithLevel(int level) const {
    // Both sides are made signed first, since subtracting the unsigned _firstLevel directly would
    // wrap. Level 9 on a page starting at 11 gives -2 and so null.
    const long index = static_cast<long>(level) - static_cast<long>(_firstLevel);
    if (index < 0 || index >= static_cast<long>(_buttons.size())) return nullptr;
    return _buttons[static_cast<std::size_t>(index)];
}

MapRoadTileMap* MapRoadTileMap::create(const std::string& file) {
    return eng::finishCreate(new (std::nothrow) MapRoadTileMap(),
                             [&](MapRoadTileMap* t) { return t->initWithFile(file); });
}

bool MapRoadTileMap::initWithFile(const std::string& file) {
    if (!TileMap::initWithFile(file)) return false;
    _roads.clear();
    const eng::ValueVector* objects = groupObjects(_map, "adornment");
    // A page without the group is still valid; it just has no roads.
    if (!objects) return true;
    int z = 1000;
    for (const eng::Value& object : *objects) {
        if (static_cast<int>(_roads.size()) >= kMaxPageObjects) break;
        // asValueMap below needs a map, so other values are passed over and take no place under
        // the cap.
        if (object.getType() != eng::Value::Type::Map) continue;
        const eng::ValueMap& map = object.asValueMap();
        auto name = map.find("name");
        MapRoad* road = MapRoad::create(name == map.end() ? std::string() : name->second.asString());
        if (!road) continue;
        road->setPosition(rectOf(object).centre());
        _map->addChild(road, z);
        _roads.push_back(road);
        --z;
    }
    return true;
}

// Gives every road on the page the same state: 0 when the page lies ahead of the top level, 1 when
// it starts at it, and then one more for each level gained. With firstLevel 11, top 14 gives 4 and
// top 21 gives 11; from top 22 on it is kComplete.
void MapRoadTileMap::initWithLevel(int firstLevel) {
    const int top = UserManager::getInstance()->getTopLevelId();
    int state = 0;
    if (firstLevel == top) state = 1;
    else if (firstLevel + 10 < top) state = MapRoad::kComplete;
    else if (firstLevel < top) state = top - firstLevel + 1;
    for (MapRoad* road : _roads) road->setAnimationWithState(state);
}

MapRoad* MapRoadTileMap::getMapWithLevel(int) const { return _roads.empty() ? nullptr : _roads.front(); }
