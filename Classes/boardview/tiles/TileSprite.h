#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"
#include "eng/Node.h"

class GameBoardLogic;
class GameBoardActionDataSet;

// The view of one board element in one cell layer. Only the part the board
// rules rely on lives here: a played request and, for the specials, a
// per-frame logic step while their explosion runs. Drawing comes later.
class TileSprite : public eng::Node {
public:
    // Request states.
    static constexpr int32_t kStateShow = 2;
    static constexpr int32_t kStateBomb = 4;
    static constexpr int32_t kStateBroken = 6;
    static constexpr int32_t kStateActive = 8;

    // One animation request handed to a tile view.
    class Animation {
    public:
        Animation& setLogic(GameBoardLogic* logic);
        Animation& setCoord(const std::vector<IntCoord>& coords);
        Animation& setType(int32_t type);
        Animation& setTimes(int32_t times);
        // The queued action the request plays; remembered by its lifetime so a
        // vanished action is seen as null.
        Animation& setAction(GameBoardActionDataSet* action);
        Animation& setCleanup(bool cleanup);
        Animation& setCallback(const std::function<void()>& callback);

        GameBoardLogic* getLogic() const { return _logic; }
        const std::vector<IntCoord>& getCoord() const { return _coords; }
        IntCoord coord(size_t i) const { return i < _coords.size() ? _coords[i] : IntCoord::NPOS; }
        int32_t getType() const { return _type; }
        int32_t getTimes() const { return _times; }
        bool getCleanup() const { return _cleanup; }
        // Null once the action has been erased.
        GameBoardActionDataSet* getAction() const;
        bool hasAction() const { return _hasAction; }
        // Runs the callback at most once.
        void runCallback();

        int32_t state = 0;
        // Two-stage requests count their stage here.
        int32_t stage = 0;

    private:
        GameBoardLogic* _logic = nullptr;
        std::vector<IntCoord> _coords;
        int32_t _type = 0;
        int32_t _times = 1;
        GameBoardActionDataSet* _action = nullptr;
        std::weak_ptr<const void> _actionLife;
        bool _hasAction = false;
        bool _cleanup = false;
        std::function<void()> _callback;
    };

    // The tile view of an element kind alone (effects, the specials a plan
    // plays); null for a kind without a view.
    static TileSprite* create(TileConst kind, AnimalTypeConfig color, const std::vector<int32_t>& ints = {});

    TileConst getKind() const { return _kind; }
    AnimalTypeConfig getColor() const { return _color; }

    // Starts an explosion request.
    virtual void broken(const Animation& request);
    // A request is playing.
    bool isPlaying() const { return _playing; }
    bool isLogicUpdating() const { return _stepping; }
    const Animation& currentAnimation() const { return _request; }

    // One frame of the request's logic while it steps. Undrawn, a plain
    // tile writes the burst ("step") halfway and "over" at its end.
    virtual void onLogicUpdate(float dt);
    void update(float dt) override;

    // The element is back to its ready look (a battery recharged). Undrawn,
    // it has ended as soon as it starts.
    virtual void recover(const Animation& request);

protected:
    TileSprite() = default;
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
    // callback and, with clean-up, leaves the parent.
    void endAnimation();

    TileConst _kind = None;
    AnimalTypeConfig _color = AnimalColorNone;
    Animation _request;
    bool _playing = false;
    bool _stepping = false;
    float _elapsed = 0.f;
    bool _burst = false;
};
