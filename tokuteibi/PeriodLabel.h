#pragma once

#include "tokuteibi/TokuteibiEntry.h"

#include <QString>

#include <string>

namespace tokuteibi {

// The name the period dialog and its messages give a recurring day, from its key fields ("毎年", month or
// week word, day or weekday code): "毎年 05月 03日", "毎年 毎月 月末", "第２ 水曜日". CP932 bytes.
std::string periodLabel(const TokuteibiEntry &key);

// What the specific-day dialog says when the period dialog's limits wait for a day not registered yet.
// Only one day's limits can wait at a time: replacedLabel names the day whose waiting limits these
// replaced, or is empty when none did.
QString pendingLimitsNotice(const std::string &replacedLabel);

} // namespace tokuteibi
