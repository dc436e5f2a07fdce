/*
 * Turns one level's counters into a sum of revives and into the flat JSON text of the statistics.
 * Several values are spread over a group of 0/1 fields, of which at most one is 1.
 */
#include "profile/LevelInfo.h"

// furtherRevives counts here but has no field of its own in AllToString().
int32_t LevelInfo::reviveTotal() const {
    return videoRevives + goldRevives + discountRevives + purchaseRevives + furtherRevives + secondPromptRevives +
           teachRevives;
}

// The names are fixed words plus numbers, so nothing needs JSON escaping. "level_id" opens the
// object, which lets every added field start with a comma.
std::string LevelInfo::AllToString() const {
    std::string out = "[{\"level_id\":" + std::to_string(level);
    auto add = [&out](const std::string& name, int32_t value) {
        out += ",\"" + name + "\":" + std::to_string(value);
    };
    // These guard the revival groups below: revivesBeforeWin is 0 by default, so without the test
    // a level never won would report success_revival_0 as 1.
    const bool won = winCount != 0;
    const bool failed = failCount != 0;
    add("standby_props1", standbyProps[0]);
    add("standby_props2", standbyProps[1]);
    add("standby_props3", standbyProps[2]);
    add("avg_time", endPlayTime - startPlayTime);
    add("standby_props1_limited", standbyLimited[0]);
    add("standby_props2_limited", standbyLimited[1]);
    for (int i = 0; i < 5; ++i) add("props" + std::to_string(i + 1), props[std::size_t(i)]);
    add("props2_limited", propsLimited[1]);
    add("props3_limited", propsLimited[2]);
    add("props4_limited", propsLimited[3]);
    add("revival_video_times", videoRevives);
    add("revival_coin_times", goldRevives);
    add("revival_iap_times", purchaseRevives);
    add("revival_props_times", props[5]);
    add("revival_discount_times", discountRevives);
    add("revival_teach_times", teachRevives);
    // With 2 stars only star_2 is 1; with 0 stars all three are 0.
    for (int s = 1; s <= 3; ++s) add("star_" + std::to_string(s), stars == s ? 1 : 0);
    add("revival_secondprompt_times", secondPromptRevives);
    // A win after 1 revive sets success_revival_1. From 3 revives on, these three stay 0 and
    // success_revival_more2 is 1.
    for (int r = 0; r <= 2; ++r) add("success_revival_" + std::to_string(r), won && revivesBeforeWin == r ? 1 : 0);
    for (int r = 0; r <= 2; ++r) add("fail_revival_" + std::to_string(r), failed && revivesBeforeFail == r ? 1 : 0);
    add("success_revival_more2", won && revivesBeforeWin > 2 ? 1 : 0);
    add("fail_revival_more2", failed && revivesBeforeFail > 2 ? 1 : 0);
    add("props1_limited", propsLimited[0]);
    add("fail_times", failCount);
    add("win_times", winCount);
    add("exit_times", exitCount);
    add("golden_mark", goldLandmark);
    add("standby_props3_limited", standbyLimited[2]);
    add("props5_limited", propsLimited[4]);
    // The stage is part of the name: stage 2 gives "streak_2":1, and no other streak field is
    // written.
    add("streak_" + std::to_string(streakStage), 1);
    add("first_move_0", revivePrompts);
    add("avg_moves_revival_0", movesOnFirstWin);
    add("avg_target_revival_0", targetsLeftAtRevive);
    return out + "}]";
}
