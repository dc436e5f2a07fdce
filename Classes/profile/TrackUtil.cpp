/*
 * Reports the day's coin spending and revives as analytics events, read from UserAnalysisRef's
 * daily counters. Both methods must run before those counters are set back for the new day.
 */
#include "profile/TrackUtil.h"

#include "profile/UserManager.h"
#include "profile/VelaSDK.h"

namespace {

void track(const char* name) { VelaSDK::trackEvent(name, "default,default"); }

} // namespace

// Steps run from high to low and the first match ends the search, so one event at most is sent:
// 350 coins pass 299 and send the 300 event, 99 send none.
void TrackUtil::_trackExpendCoins() {
    static const struct {
        int above;
        const char* event;
    } kSteps[] = {{499, "expend_coins_500_in1day"},
                  {399, "expend_coins_400_in1day"},
                  {299, "expend_coins_300_in1day"},
                  {199, "expend_coins_200_in1day"},
                  {99, "expend_coins_100_in1day"}};
    const int spent = UserManager::getInstance()->getUserAnalysisRef()->getDailyCostCoins();
    for (const auto& step : kSteps) {
        if (spent > step.above) {
            track(step.event);
            return;
        }
    }
}

// Two or more revives send only the higher event. Wishes are tested separately, and a single one
// sends nothing.
void TrackUtil::_trackRevivalTimes() {
    const UserAnalysisRef* analysis = UserManager::getInstance()->getUserAnalysisRef();
    if (analysis->getDailyRevivalTimes() > 1)
        track("revival_2_in1day");
    else if (analysis->getDailyRevivalTimes() > 0)
        track("revival_1_in1day");
    if (analysis->getDailyWishingTimes() > 1) track("wishing_2_in1day");
}
