#pragma once

#include <utility>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"
#include "veskCore/component/JsonUtils.h"

// A pair of linked cells (worm holes, portals, conveyor and hidden portals):
// pieces go in at the entry end and come out at the exit end.
class GamePortal : public rapidjson::Utils::Serialize {
public:
    using End = std::pair<TileConst, IntCoord>;

    End enter{None, IntCoord::NPOS};
    End exit{None, IntCoord::NPOS};

    GamePortal() = default;
    GamePortal(TileConst enterKind, TileConst exitKind)
        : enter(enterKind, IntCoord::NPOS), exit(exitKind, IntCoord::NPOS) {}
    GamePortal(const GamePortal&) = default;
    GamePortal(GamePortal&&) = default;
    GamePortal& operator=(const GamePortal&) = default;
    GamePortal& operator=(GamePortal&&) = default;
    ~GamePortal() override = default;

    // [[column, row], [column, row]]: entry, then exit; the kinds stay as
    // constructed. False, leaving this as it was, for any other shape.
    bool read(const rapidjson::Value& value) override;
    void write(rapidjson::Value& value, rapidjson::Utils::Allocator& allocator) const override;

    bool operator==(const GamePortal& other) const { return enter == other.enter && exit == other.exit; }
};
