#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "board/books/GamePropBook.h"
#include "board/hooks/BoardViewHooks.h"
#include "board/model/IntCoord.h"
#include "board/rules/SwapItemLogic.h"
#include "board/rules/TargetLogic.h"
#include "boardview/GameBoardView.h"
#include "eng/Ref.h"
#include "boardview/interaction/BaseInteraction.h"

class GameBoardActionDataSet;
class GameBoardLogic;
namespace eng {
class EventListenerCustom;
}

// Routes the player's touches on the board to one interaction at a time and
// turns booster uses into the logic's queued actions.
class InteractionController : public BoardInteraction {
public:
    using PropsCallback = std::function<void(GamePropsType)>;

    // The target groupers of the hint kinds, and the targets the streak
    // events list for kinds 2 and 3.
    struct SuggestGrouper {
        std::map<InteractionSuggestType, TargetLogic::Grouper> groupers;
        std::map<InteractionSuggestType, std::vector<GameTargetKind>> targets;
        void clear(InteractionSuggestType kind);
    };

    static std::shared_ptr<InteractionController> create(GameBoardView* view);
    ~InteractionController() override;

    GameBoardView* getBoardView() const { return _view; }
    GameBoardLogic* getBoardLogic() const;
    BaseInteraction* getInteraction(GamePropsType type) const;
    BaseInteraction* getCurrentInteraction() const { return _current; }
    void setInteraction(GamePropsType type);
    // Registers factory() for every booster of [first, last] not yet present.
    void addInteraction(GamePropsType first, GamePropsType last,
                        const std::function<std::unique_ptr<BaseInteraction>()>& factory);

    bool onUsePropsBegan(GamePropsType type);
    void onUsePropsEnded(GamePropsType type, const std::vector<IntCoord>& cells);
    void onUsePropsCancelled(GamePropsType type, bool byPlayer);
    void onCompleted();
    void onCancelled();

    bool onTouchBegan(const eng::Vec2& point) override;
    bool onTouchMoved(const eng::Vec2& point) override;
    bool onTouchEnded(const eng::Vec2& point) override;
    void update(float dt) override;

    bool onSwaped(SwapItemResultType result, const std::vector<IntCoord>& cells,
                  const BaseInteraction::SwapDone& done);

    GamePropsType showSuggest(const std::vector<InteractionSuggestType>& kinds, std::vector<GamePropsType> props);
    void hideSuggest();
    BaseInteraction* getSuggestingInteraction() const { return _suggesting; }
    // Groups the targets a hint of the kind aims at; false when there are none.
    bool makeSuggestGrouper(InteractionSuggestType kind);
    // The kind's grouper while it holds groups; null otherwise.
    const TargetLogic::Grouper* getSuggestGrouper(InteractionSuggestType kind) const;

    bool useProps(GamePropsType type, const std::vector<IntCoord>& cells);
    bool useProps(GamePropsType type, GameBoardActionDataSet*& action, const std::vector<IntCoord>& cells);
    bool useCombs(TileConst kind, const std::vector<IntCoord>& cells, GameBoardActionDataSet*& action);

    PropsCallback usedCallback;
    PropsCallback cancelledCallback;
    SuggestGrouper suggestGrouper;

private:
    InteractionController() = default;
    void init(GameBoardView* view);
    // Flag, count and the booster state, as every applied booster ends.
    void markUsed(GamePropsType type);

    GameBoardView* _view = nullptr;
    BaseInteraction* _current = nullptr;
    std::map<GamePropsType, std::unique_ptr<BaseInteraction>> _interactions;
    BaseInteraction* _suggesting = nullptr;
    eng::RefPtr<eng::EventListenerCustom> _streakBegan;
    eng::RefPtr<eng::EventListenerCustom> _streakEnded;
};
