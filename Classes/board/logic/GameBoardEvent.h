#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/GameItem.h"
#include "board/model/IntCoord.h"
#include "eng/Event.h"

namespace eng {
class EventListenerCustom;
class Node;
} // namespace eng

// A named board moment for the screens, sent over the engine's custom-event
// dispatcher on the main thread.
class GameBoardEvent : public eng::EventCustom {
public:
    using Callback = std::function<void(GameBoardEvent*)>;

    static constexpr const char* EVENT_ITEM_BROKEN = "EVENT_ITEM_BROKEN";
    static constexpr const char* EVENT_ITEM_BOMB = "EVENT_ITEM_BOMB";
    static constexpr const char* EVENT_SWAP_SPECIAL_EFFECTS = "EVENT_SWAP_SPECIAL_EFFECTS";
    static constexpr const char* EVENT_SWAP_COMPOUND_EFFECTS = "EVENT_SWAP_COMPOUND_EFFECTS";
    static constexpr const char* EVENT_DROP_COMPOUND_EFFECTS = "EVENT_DROP_COMPOUND_EFFECTS";
    static constexpr const char* EVENT_PROPS_TIP_FOR_STREAK_BEGAN = "EVENT_PROPS_TIP_FOR_STREAK_BEGAN";
    static constexpr const char* EVENT_PROPS_TIP_FOR_STREAK_ENDED = "EVENT_PROPS_TIP_FOR_STREAK_ENDED";
    static constexpr const char* EVENT_PREV_PROPS = "EVENT_PREV_PROPS";
    static constexpr const char* EVENT_BONUS_SPECIAL_EFFECTS = "EVENT_BONUS_SPECIAL_EFFECTS";
    static constexpr const char* EVENT_BONUS_SKIP_SPECIAL_EFFECTS = "EVENT_BONUS_SKIP_SPECIAL_EFFECTS";

    explicit GameBoardEvent(const std::string& name) : eng::EventCustom(name) {}
    ~GameBoardEvent() override = default;

    std::string text;
    std::vector<int32_t> values;
    // A deque so that what addItem hands out survives later additions.
    std::deque<std::pair<TileConst, GameItem>> items;
    std::vector<IntCoord> positions;

    // A fresh element of that kind (no colour, no level) for the sender to fill.
    GameItem& addItem(TileConst kind);

    // Every listener of the name runs before this returns.
    void dispatch();
    static void dispatch(const std::string& name);
    static void dispatch(const std::string& name, const std::string& text);

    // Listeners see only GameBoardEvents; another custom event of the same
    // name passes them by. An empty callback registers nothing (null back).
    // Bound to a node: heard while the node runs, gone when it is cleaned up.
    static eng::EventListenerCustom* regist(eng::Node* node, const std::string& name, const Callback& callback);
    static void regist(eng::Node* node, const std::vector<std::string>& names, const Callback& callback);
    static void regist(eng::Node* node, std::initializer_list<std::string> names, const Callback& callback);
    // Free-standing: heard until cancelled.
    static eng::EventListenerCustom* regist(const std::string& name, const Callback& callback);

    // Removes every listener of the name, bound or free-standing.
    static void cancel(const std::string& name);
};
