#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/runData/Goods.h"
#include "board/hooks/BoardProfile.h"
#include "profile/UserAnalysisRef.h"
#include "profile/UserExtendRef.h"
#include "profile/UserRef.h"
#include "veskCore/component/SingletonT.h"

struct PropRef {
    int32_t id = 0;
    int32_t count = 0;
};

struct TimePropRef {
    int32_t id = 0;
    int32_t count = 0;
    int32_t endTime = 0;
};

struct VideoRef {
    int32_t id = 0;
    int32_t time = 0;
};

// Which list save() writes.
enum SaveState { SaveProps = 0, SaveTimeProps = 1, SaveVideos = 2, SaveTeach = 3, SaveAnalysis = 6 };

// The player's stored state: the three records, the booster, timed-booster,
// video and tutorial lists, and the rules for gold, lives, boosters and
// granted items. Every change is stored when its operation returns.
class UserManager : public qk::SingletonT<UserManager>, public BoardProfile {
public:
    static constexpr int32_t kMaxEnergy = 5;
    static constexpr int32_t kTimedPropSeconds = 7200;
    // Grants of one addItem call that make a record each.
    static constexpr int32_t kMaxTimedGrants = 100;
    static constexpr std::size_t kMaxListEntries = 1000;

    ~UserManager() override;

    void load();
    void save(int state);

    UserRef* getUserRef() { return &_user; }
    UserExtendRef* getUserExtendRef() { return &_extend; }
    UserAnalysisRef* getUserAnalysisRef() { return &_analysis; }

    // Gold: a spend the balance cannot cover is refused (false) and changes nothing.
    int32_t getGolds() const { return _user.getGolds(); }
    void setGolds(int32_t golds) { _user.setGolds(golds); }
    bool addGolds(int32_t amount);

    // Lives: false, and nothing changes, when they would go below 0.
    int32_t getEnergy() const { return _user.getEnergy(); }
    bool addEnergy(int32_t amount, bool broadcast);
    void setEnergy(int32_t lives);
    void addInfiniteEnergyTime(int32_t minutes);
    void setInfiniteEnergyOverTime(int32_t time);
    // Stores the lives period start held in memory (going to the background).
    void saveEnergyUpdateTime();

    const PropRef* getUserProp(int32_t id) const;
    int32_t getUserPropNumber(int32_t itemId) const override;
    void setUserPropNumber(int32_t id, int32_t count);
    void removeUserProp(int32_t id);
    // Empties the booster list and stores it at once.
    void clearUserProps();
    void addUserPropNumber(int32_t id, int32_t delta, bool broadcast);
    const std::vector<PropRef>& getUserProps() const { return _props; }
    const std::vector<TimePropRef>& getUserTimeProps() const { return _timeProps; }

    bool isTeached(int32_t teachId) const override;
    void setTeachList(int32_t teachId);

    const VideoRef* getUserVideo(int32_t id) const;
    int32_t getUserVideoTime(int32_t id) const;

    // False when the item type grants nothing or the grant was refused.
    bool addItem(int32_t itemId, int32_t count);
    void addItems(const std::vector<vesk::Goods>& goods);

    bool isFirstRevive() const override { return _extend.isFirstRevive(); }
    void setFirstRevive(bool flag) override { _extend.setFirstRevive(flag); }

    int32_t getTopLevelId() const { return _user.getTopLevelId(); }
    void setTopLevelId(int32_t level) { _user.setTopLevelId(level); }
    void setUserScore(int32_t level, int32_t score) { _user.setUserScore(level, score); }
    void setUserStar(int32_t level, int32_t stars) { _user.setUserStar(level, stars); }
    void setUserStarsMap(const std::map<int, int>& stars) { _user.setUserStarsMap(stars); }
    void setNewPlayer(bool flag) { _user.setNewPlayer(flag); }
    void setDailySignInLv(int32_t level) { _extend.setDailySignInLv(level); }
    void setCanGetDailyGift(bool flag) { _extend.setCanGetDailyGift(flag); }
    void setReviveCount(int32_t count) { _extend.setReviveCount(count); }
    void setDay(const std::string& day) { _extend.setDay(day); }
    void setLanguage(int32_t language) { _extend.setLanguage(language); }
    void setNickName(const std::string& name) { _extend.setNickName(name); }
    void setLoginInFBFirstTime(bool flag) { _extend.setLoginInFBFirstTime(flag); }
    void addFailADTimes(int32_t n);
    void resetDailyPlayTime();
    void resetDailyLifeVideoCount() { _extend.resetDailyLifeVideoCount(); }
    void resetDailyPayResult() {}
    void updatePayResult(int32_t payId) { _extend.updatePayMap(payId); }
    void setFirstEnterGameDay(int32_t day);
    void addAllEnterGameDay(int32_t days);
    void setFirstEnterBigMapDay(int32_t day) { _analysis.setFirstEnterBigMap(day); }
    void increaseEnterBigMap() { _analysis.increaseEnterBigMap(); }
    int32_t getEnterBigMapCount() const { return _analysis.getEnterBigMapCount(); }

    bool isLevelPass(int32_t level) const;

    bool isMusicCanPlay() const { return _musicOn; }
    bool isSoundCanPlay() const { return _soundOn; }
    void setMusicCanPlay(bool on);
    void setSoundCanPlay(bool on);

    // Runs the daily reset when today's day number is past the stored day
    // (or none is stored); the day text is written last, so a reset cut
    // short runs again at the next start. True when it ran.
    bool checkDailyReset();

    // The cloud snapshot text.
    std::string buildUserDefaultInfoJson() const;

private:
    friend class qk::SingletonT<UserManager>;
    UserManager() = default;

    void updateTimeProp();
    void runDailyReset(int32_t today);

    UserRef _user;
    UserExtendRef _extend;
    UserAnalysisRef _analysis;
    std::vector<PropRef> _props;
    std::vector<TimePropRef> _timeProps;
    std::vector<VideoRef> _videos;
    std::vector<int32_t> _teach;
    bool _musicOn = true;
    bool _soundOn = true;
    bool _loaded = false;
};
