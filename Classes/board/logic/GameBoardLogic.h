#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/logic/BoardTimer.h"
#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardSnapshot.h"
#include "board/books/GameIsolatedBook.h"
#include "board/books/GameItemBook.h"
#include "board/model/GameItemData.h"
#include "board/model/GamePlayConfig.h"
#include "board/books/GamePropBook.h"
#include "board/books/GameTargetBook.h"
#include "board/model/IntCoord.h"
#include "board/logic/PossibleMove.h"
#include "board/rules/ProductItemLogic.h"
#include "board/hooks/BoardViewHooks.h"
#include "eng/Math.h"
#include "veskCore/component/RandomObject.h"

class Level;
struct FallingQueryMemo;
class GameMode;
class GenerateCondition;
class StateMachine;

class BoardProfile;
class BoardRunData;
class BoardStatistics;
class GameBoardDelegate;

// Where the level stands; 0 before the game starts.
enum GamePlayStatus : int32_t {
    GamePlayStatusNone = 0,
    GamePlayStatusPlaying = 1,
    GamePlayStatusChecking = 2,
    GamePlayStatusWinning = 3,
    GamePlayStatusPassed = 4,
    GamePlayStatusPassing = 5,
    GamePlayStatusFailed = 6,
};

// How the board comes in and goes out; the view plays the style.
using GameEnterStyle = int32_t;
using GameExitStyle = int32_t;

// The rules and state of one level being played. The rule classes are static
// functions over this object and read and write its fields directly, so the
// fields are public and named after what they hold.
class GameBoardLogic {
public:
    using ElementPair = std::pair<int32_t, int32_t>;
    using Callback = std::function<void()>;

    // Build constants of the board's opening, closing and suggestions.
    static constexpr int kBoardViewShowOpening = GamePlayConfig::BoardViewShowOpening;
    static constexpr int kBoardViewShowClosing = GamePlayConfig::BoardViewShowClosing;
    static constexpr bool kInteractionSuggestEnableLastBlood = GamePlayConfig::InteractionSuggestEnableLastBlood;
    static constexpr bool kInteractionSuggestEnableSpecial = GamePlayConfig::InteractionSuggestEnableSpecial;
    // Forces this failure count onto the initial board when not 0.
    static constexpr unsigned kGameFailureTimes = 0;
    // Seconds of the win sequence's waits on the board's timer.
    static constexpr float kWinDelay = 0.8f;
    static constexpr float kPassDelay = 1.0f;
    // Bonus points per move left when the bonus phase is skipped, and per piece.
    static constexpr int32_t kSkipBonusPerMove = 1700;
    static constexpr int32_t kSkipBonusPlain = 10;
    static constexpr int32_t kSkipBonusLine = 200;
    static constexpr int32_t kSkipBonusBird = 300;

    // ---- fields, in the order the rules know them ----
    std::map<IntCoord, std::map<IntCoord, bool>> explosionHits;
    std::map<IntCoord, bool> coordFlags;
    GameItemBook itemBook;
    GameTargetBook targetBook;
    std::vector<GameBoardSnapshot> snapshots;
    // The cells in slot order as the last snapshot found them.
    std::vector<GameItemData> snapshotBoard;
    GameBoardActionArray actionArray;
    GameIsolatedBook isolatedBook;
    std::unique_ptr<FallingQueryMemo> fallingMemo;
    std::vector<std::vector<int32_t>> swapHelpGrid;
    std::vector<IntCoord> checkList;
    std::vector<IntCoord> bonusChangeList;
    std::map<int32_t, int32_t> groupKinds;
    std::map<int32_t, IntCoord> mergePositions;
    // The cells a match pass has given a group number, for its clean-up.
    std::vector<GameItemData*> matchMarked;
    std::vector<int32_t> starScores;
    std::vector<BlockRule> blockRules;
    std::vector<AnimalTypeConfig> mapColors;
    PossibleMove hintMove;
    std::map<int32_t, std::vector<ElementPair>> sequenceTables;
    std::map<int32_t, std::vector<ElementPair>> sequenceFixedLists;
    std::map<int32_t, int32_t> sequenceLoops;
    // Per sequence spawner, its place in the fixed list; an undo puts it back.
    std::map<int32_t, int32_t> sequencePositions;
    std::map<ElementPair, int32_t> elemCounts;
    std::map<ElementPair, int32_t> keptElemCounts;
    std::map<int32_t, std::vector<std::unique_ptr<GenerateCondition>>> generateConditions;
    std::map<int32_t, int32_t> passGroupToSequence;
    std::map<int32_t, int32_t> passSequenceToGroup;
    std::map<int32_t, int32_t> passComboCounts;
    std::map<int32_t, int32_t> passCrystalCounts;
    std::map<int32_t, int32_t> passScoreSums;
    std::map<int32_t, int32_t> passEffectCounts;
    std::map<int32_t, bool> goldFloorGroups;
    GamePlayStatus playStatus = GamePlayStatusNone;
    bool propUsed = false;
    bool fallingPaused = false;
    bool waiting = false;
    bool needCheck = true;
    bool handled = false;
    bool stable = false;
    int32_t ingredientsInFlight = 0;
    bool bonusPhase = false;
    bool moveMade = false;
    bool ingredientPending = false;
    bool venomDestroyed = false;
    bool mossDestroyed = false;
    int32_t ingredientsCollected = 0;
    int32_t ingredientsTotal = 0;
    int32_t ingredientsToSpawn = 0;
    int32_t stepsSinceIngredient = 0;
    int32_t ingredientInterval = 0;
    int32_t ingredientsOnScreenMax = 0;
    int32_t score = 0;
    int32_t levelNumber = 0;
    int32_t movesLeft = 0;
    int32_t moveLimit = 0;
    int32_t movesLeftAtWin = 0;
    int32_t movesUsed = 0;
    int32_t combo = 0;
    int32_t spawnCount = 0;
    int32_t roosts = 0;
    std::vector<IntCoord> swapCoords;
    bool freeMoves = false;
    std::unique_ptr<GameMode> mode;
    std::shared_ptr<RandomObject> randomObject;
    std::unique_ptr<StateMachine> stateMachine;
    // What the board calls upward; set by whoever builds it, none owned.
    // With none set the level still plays to its end.
    BoardViewHooks* boardView = nullptr;
    GameBoardDelegate* delegate = nullptr;
    BoardProfile* profile = nullptr;
    BoardRunData* runData = nullptr;
    BoardStatistics* statistics = nullptr;
    EngineBoardTimer engineTimer;
    // The win and pass waits; not owned, the engine's unless set.
    BoardTimer* timer = &engineTimer;
    int32_t explorePower = 0;
    int32_t batteryCharge = 0;
    int32_t gunRotation = 0;
    std::map<int32_t, bool> chargeableFlags;
    // Per lift route id, the way the next trip goes: 0 along the links'
    // next cells, 1 back along their previous ones.
    std::map<int32_t, int32_t> liftRouteDirections;
    // The cells lifts have arrived at, in order.
    std::vector<IntCoord> liftDestinations;
    // Whether the board holds a collect floor: -1 until a query asks.
    mutable int32_t collectFloorCache = -1;
    std::vector<Callback> waitingCallbacks;

    // ---- creation and frame ----
    // Null when the level is missing.
    static GameBoardLogic* create(Level* level, unsigned failures);
    // The logic of the level being played, or null.
    static GameBoardLogic* getCurrentLogic();

    GameBoardLogic();
    GameBoardLogic(const GameBoardLogic&) = delete;
    GameBoardLogic& operator=(const GameBoardLogic&) = delete;
    ~GameBoardLogic();

    // Expires with the logic: delayed calls from outside check it first.
    std::weak_ptr<void> aliveToken() const { return _alive; }

    bool initByConfig(Level* level, unsigned failures);
    void onGameInit();
    void updateGame(float dt);
    void fallingMatchUpdate(float dt);
    void tryStableHandle();
    void setNeedCheckFalling(bool switchState);
    void setup();

    // ---- turn and level ----
    void swapedItemAndMatch(const std::vector<IntCoord>& coords);
    void useMoves();
    void resetStepRecords();
    void addMoves(int32_t n);
    void usePrevProps(const Callback& callback);
    void resurrect(int32_t unused);
    bool canUsePrevProps(GamePropsType kind) const;
    void setGamePlayStatus(GamePlayStatus status);
    void refreshComplete();
    void settle();
    void markVenomDestroyedInStep() { venomDestroyed = true; }

    // ---- waiting and advice ----
    void startWaitingOperation();
    void stopWaitingOperation();
    void startAIPropAdvise();
    void stopAIPropAdvise();
    bool showSuggest(const std::vector<InteractionSuggestType>& kinds, const std::vector<GamePropsType>& props);
    void showEliminateAdvise();
    void hideEliminateAdvise();
    GamePropsType bestPropsTypeForSuggest() const;
    GamePropsType hasPropTeacher() const;
    bool hasTeacher() const { return false; }
    // A tutorial step runs: no suggestions, hints or booster advice.
    static bool tutorialRunning();
    bool hasTeacher(int32_t teachType) const;

    // ---- undo ----
    GameBoardSnapshot& takeSnapshot();
    // False, with nothing changed, when no snapshot is stored.
    bool useSnapshot();

    // ---- side counters ----
    void clearItemEffect();
    void countItemEffectSideForSwap();
    void addItemEffectSide(int32_t row, int32_t column, int side, bool spread);
    void subItemEffectSide(int32_t row, int32_t column, int side, bool flag);

    // ---- targets ----
    bool tryDoOrderList(const IntCoord& c, const ElementPair& type, int32_t n, bool flag, int32_t status);
    void setTargetNumber(const ElementPair& type, int32_t remaining, const eng::Vec2& position, bool flag);
    void addToOrderList();
    bool isCollectFloorEnable() const;
    bool isCollectFloorCollectEnable(const IntCoord& c) const;
    bool isCollectFloorCollectEnable() const;

    // ---- element counts and generate conditions ----
    void updateElemCountsOnBoard();
    int32_t countsOnBoard(const ElementPair& type) const;
    ElementPair generateElement(int32_t key) const;
    bool isConditionOK(int32_t key) const;

    // ---- colours in play ----
    AnimalTypeConfig randomColor();
    void addMapColor(const ElementPair& type);
    void removeMapColor(const ElementPair& type);

    // ---- block and visibility ----
    void checkItemBlock(GameItemData* cell);
    void checkItemBlock(const IntCoord& c);
    void checkItemBlock();
    bool isGridVisible(const IntCoord& c) const;
    bool isGridVisibleAndUsed(const IntCoord& c) const;

    // ---- queries ----
    GameItemData* getCell(const IntCoord& c) const { return itemBook.page.get(c); }
    int32_t getItemAmountByItemType(TileConst kind) const;
    int32_t getIngredientsOnScreen() const;
    AnimalTypeConfig getBirdEliminateColor() const;
    bool checkMatchQuick(const IntCoord& c, AnimalTypeConfig color) const;
    std::pair<int32_t, int32_t> checkMaxMatchTimes(const IntCoord& c, AnimalTypeConfig color) const;
    std::vector<IntCoord> getMatchCoords(const IntCoord& c) const;
    eng::Vec2 getGameItemWorldPosInView(const IntCoord& c) const;
    int32_t getGunRotation() const;
    void addScoreAction(GameItemData* cell, int32_t points, float displayFactor);
    bool usePropsChangeAnimal(const std::function<TileConst(int)>& kindOf, int32_t n);
    bool usePropsChangeAnimal(TileConst kind, int32_t n);
    bool usePropsChangeAnimal(std::initializer_list<TileConst> kinds, int32_t n);
    bool usePropsChangeAnimal(const std::vector<TileConst>& kinds, int32_t n);

    // Clock-seeded minimal-standard shuffle.
    template <class It>
    static void shuffle(It first, It last) {
        Random::shuffle(first, last);
    }
    template <class Container>
    static void shuffle(Container& range) {
        shuffle(range.begin(), range.end());
    }
    // A uniformly chosen position through the engine's random integer; end()
    // for an empty range.
    template <class Container>
    static auto random(Container& range) -> decltype(range.begin()) {
        return Random::random(range);
    }

    // ---- opening and closing ----
    GameEnterStyle getEnterStyle() const;
    GameExitStyle getExitStyle() const;

private:
    std::shared_ptr<char> _alive = std::make_shared<char>();

    // Brings snapshotBoard up to the board, handing the cells it replaces to
    // the last snapshot (when there is one).
    void syncSnapshotBoard();
    void onWinDelay();
    void afterSetStatus(GamePlayStatus status);
    GameItemData* visibleCell(const IntCoord& c) const;
};
