#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "board/hooks/BoardTile.h"
#include "board/model/BoardConstants.h"

// What a tile view plays for the rules, without drawing: the request it
// runs and, for the specials whose explosion is a rule (lines, colour bombs,
// butterflies), the per-frame rule steps. A tile view holds one and ticks it
// while it asks to be ticked; without a drawing a plain tile writes the
// burst ("step") halfway and "over" at its end.
class TilePlayer {
public:
    using Animation = BoardTileRequest;

    // Request states.
    static constexpr int32_t kStateShow = 2;
    static constexpr int32_t kStateBomb = 4;
    static constexpr int32_t kStateBroken = 6;
    static constexpr int32_t kStateActive = 8;

    // The player of an element kind; null when the kind is refused.
    static std::unique_ptr<TilePlayer> create(TileConst kind, AnimalTypeConfig color,
                                              const std::vector<int32_t>& ints = {});

    virtual ~TilePlayer() = default;

    // The tile view that shows this player (placement, ticking, leaving).
    void attach(BoardTile* host) { _host = host; }

    TileConst getKind() const { return _kind; }
    AnimalTypeConfig getColor() const { return _color; }

    void broken(const Animation& request);
    // Undrawn, a recovery has ended as soon as it starts.
    void recover(const Animation& request);
    bool isPlaying() const { return _playing; }
    bool isLogicUpdating() const { return _stepping; }
    const Animation& currentAnimation() const { return _request; }

    // Drops the playing request without calling back (its view has left).
    void abandon();

    // One frame of the request's logic while it steps.
    virtual void onLogicUpdate(float dt);

protected:
    TilePlayer() = default;
    virtual bool initTile(TileConst kind, AnimalTypeConfig color, const std::vector<int32_t>& ints);

    virtual void onAnimationBegan(Animation& request) { (void)request; }
    // False keeps the request playing.
    virtual bool onAnimationEnded(Animation& request) {
        (void)request;
        return true;
    }

    void startLogicUpdate();
    void stopLogicUpdate();
    // Ends the playing request when onAnimationEnded agrees: runs its
    // callback and, with clean-up, the tile view leaves the board view.
    void endAnimation();
    BoardTile* host() const { return _host; }

    TileConst _kind = None;
    AnimalTypeConfig _color = AnimalColorNone;
    Animation _request;
    bool _playing = false;
    bool _stepping = false;
    float _elapsed = 0.f;
    bool _burst = false;

private:
    BoardTile* _host = nullptr;
};
