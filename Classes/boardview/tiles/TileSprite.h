#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "board/hooks/BoardTile.h"
#include "board/model/BoardConstants.h"
#include "board/tiles/TilePlayer.h"
#include "eng/Node.h"

// The view of one board element in one cell layer. So far only the part the
// board rules rely on: it plays requests through its tile player and ticks
// the player's per-frame logic. Drawing comes later.
class TileSprite : public eng::Node, public BoardTile {
public:
    using Animation = BoardTileRequest;

    // Request states.
    static constexpr int32_t kStateShow = TilePlayer::kStateShow;
    static constexpr int32_t kStateBomb = TilePlayer::kStateBomb;
    static constexpr int32_t kStateBroken = TilePlayer::kStateBroken;
    static constexpr int32_t kStateActive = TilePlayer::kStateActive;

    // The tile view of an element kind alone (effects, the specials a plan
    // plays); null for a kind without a view.
    static TileSprite* create(TileConst kind, AnimalTypeConfig color, const std::vector<int32_t>& ints = {});

    TileConst getKind() const override { return _player->getKind(); }
    // The piece colour; getColor is the node's tint.
    AnimalTypeConfig getItemColor() const { return _player->getColor(); }

    void broken(const Animation& request) override { _player->broken(request); }
    void recover(const Animation& request) override { _player->recover(request); }
    bool isPlaying() const { return _player->isPlaying(); }
    bool isLogicUpdating() const { return _player->isLogicUpdating(); }
    const Animation& currentAnimation() const { return _player->currentAnimation(); }

    // One frame of the request's logic.
    void onLogicUpdate(float dt) { _player->onLogicUpdate(dt); }
    void update(float dt) override;

    void setTilePosition(const eng::Vec2& at) override { setPosition(at); }
    void setTileOrder(int order) override { setLocalZOrder(order); }
    void removeTile() override;
    void setTicking(bool on) override;

protected:
    TileSprite() = default;
    virtual bool initTile(TileConst kind, AnimalTypeConfig color, const std::vector<int32_t>& ints);

    TilePlayer& player() const { return *_player; }

private:
    std::unique_ptr<TilePlayer> _player;
};
