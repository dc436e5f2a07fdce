#pragma once

// Analytics events of the day's spending, sent by the daily reset.
class TrackUtil {
public:
    static void _trackExpendCoins();
    static void _trackRevivalTimes();
};
