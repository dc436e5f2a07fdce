/*
 * Turns the live state of the chapter map into text, with a summary line first, then a line per
 * placed level page and route page, and last the background panel if there is one. The helpers
 * reduce states and skeleton animations to short tokens, with "-" standing for no animation.
 * Nothing in the map is changed; the values are read through getters.
 */
#include "game/node/MapDescribe.h"

#include <cstdio>
#include <sstream>

#include "eng/ui/UIScrollView.h"
#include "game/node/BackgroundPanel.h"
#include "game/node/LevelButton.h"
#include "game/node/MapChapterPoint.h"
#include "game/node/MapGiftPoint.h"
#include "game/node/MapRoad.h"
#include "game/node/ScrollMap.h"
#include "game/node/TileMap.h"
#include "profile/GameData.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/ui/UIBase.h"

namespace {

// The default case covers Locked as well as any int outside the enum, since getState returns a
// plain int.
char stateLetter(const LevelButton* b) {
    switch (b->getState()) {
    case LevelButton::Passed: return 'P';
    case LevelButton::Current: return 'C';
    default: return 'L';
    }
}

// Reads track 0. A missing skeleton and one with no animation both give "-", so the two look the
// same in the text.
std::string animationOf(const qk::Spine* s) {
    if (!s) return "-";
    const std::string name = s->getAnimationName(0);
    return name.empty() ? "-" : name;
}

// The idle blink ("star_show_N") is left out: it would fill every frame.
std::string starsOf(const LevelButton* b) {
    const std::string name = animationOf(b->getStars());
    const std::string blink = "star_show_";
    // Matches the prefix followed by no further underscore, so "star_show_2" becomes
    // "star_stand_2". A name such as "star_show_2_x" has an underscore after position 10 and is
    // passed on as it is.
    if (name.compare(0, blink.size(), blink) == 0 && name.find('_', blink.size()) == std::string::npos) {
        return "star_stand_" + name.substr(blink.size());
    }
    return name;
}

} // namespace

// The map must not be null, and neither may its page entries, as they are used without a test.
std::string describeScrollMap(const ScrollMap* map) {
    std::ostringstream o;
    const GameData* data = GameData::getInstance();
    o << "  page " << map->getCurrentPage() << ", area " << map->getCurrentArea() << ", refresh "
      << (map->isRefreshEnabled() ? "on" : "off") << ", new level " << (data->isUnlockNewLevel ? "on" : "off")
      << ", container y " << map->getScrollView()->getInnerContainerPosition().y << "\n";
    const auto& levels = map->getLevelMaps();
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const LevelButtonTileMap* page = levels[i];
        // A page without a parent is not placed in the scene and is left out. The index printed is
        // still the page's position in the vector, so numbers may skip.
        if (!page->getParent()) continue;
        o << "  level map " << i << " y " << page->getPositionY() << ":";
        // The marks follow the number in a fixed order. Level 12, current, visible, with its badge
        // showing, no visible stars and no base animation, prints as "12C*[-]".
        for (const LevelButton* b : page->getButtons()) {
            o << " " << b->getLevel() << stateLetter(b);
            if (!b->isVisible()) o << "h";
            qk::UIBase* badge = b->find("or25");
            if (badge && badge->isVisible()) o << "*";
            if (b->getStars() && b->getStars()->isVisible()) o << "(" << starsOf(b) << ")";
            o << "[" << animationOf(b->getBase()) << "]";
        }
        if (const MapChapterPoint* point = page->getChapterPoint()) {
            // The chapter record takes precedence; the gift is described when there is none,
            // matching the face that MapChapterPoint shows.
            if (point->hasRecord()) {
                o << " | chapter " << point->getRecord().chapter << " lock "
                  << (point->getLockBadge() && point->getLockBadge()->isVisible() ? "on" : "off") << " particle "
                  << (point->getParticle() ? "on" : "off");
            } else if (const MapGiftPoint* gift = point->getGiftPoint()) {
                // A negative level means the page has no gift; MapGiftPoint tests for -1.
                if (gift->getGift().level < 0) o << " | no gift";
                else o << " | gift " << gift->getGift().level << " " << animationOf(gift->getSkeleton());
            }
        }
        o << "\n";
    }
    const auto& routes = map->getRouteMaps();
    for (std::size_t i = 0; i < routes.size(); ++i) {
        const MapRoadTileMap* page = routes[i];
        if (!page->getParent()) continue;
        o << "  route map " << i << " y " << page->getPositionY() << ":";
        for (const MapRoad* road : page->getRoads()) {
            o << " state " << road->getMapRoadState() << " " << animationOf(road->getSkeleton());
        }
        o << "\n";
    }
    if (const BackgroundPanel* panel = map->getBackgroundPanel()) {
        char percent[32];
        // One decimal is enough here and keeps tiny float differences out of the text: 33.333
        // prints as "33.3". Formatting in a separate buffer leaves the stream's own number format
        // unchanged for the other values.
        std::snprintf(percent, sizeof percent, "%.1f", panel->getPercent());
        o << "  background " << panel->getCurrentIndex() << " target " << panel->getTargetIndex() << " fading "
          << (panel->isFading() ? "yes" : "no") << " queue " << panel->getQueue().size() << " held "
          << panel->getHeld().size() << " percent " << percent << "\n";
    }
    return o.str();
}
