/*
 * Builds the CP932 label that names a recurring day from its key fields, and the notice that says
 * limits set now wait for a later registration.
 */
#include "tokuteibi/PeriodLabel.h"

#include "platform/Cp932.h"
#include "records/RecordOps.h"
#include "records/Words.h"
#include "tokuteibi/TokuteibiSection.h"

namespace tokuteibi {

namespace {

using E = TokuteibiEntry;

const char16_t *const kWeekdayNames[7]
    = { u"日曜日", u"月曜日", u"火曜日", u"水曜日", u"木曜日", u"金曜日", u"土曜日" };

} // namespace

std::string periodLabel(const TokuteibiEntry &key)
{
    if (isWeekdayEntry(key)) {
        // A day field outside 0 to 6 gives an empty weekday name instead of reading past the
        // table.
        const int weekday = leadingNumber(key[E::Day]);
        return key[E::Month] + " "
            + cp932::encode(
                weekday >= 0 && weekday < 7 ? QString::fromUtf16(kWeekdayNames[weekday]) : QString());
    }
    // A month end is stored as day "32" and shows as 月末; for example month "03" and day "15" give
    // the every-year word, then "03月 15日".
    return std::string(words::kEveryYear) + " "
        + (key[E::Month] == words::kEveryMonth ? std::string(words::kEveryMonth) + " "
                                               : key[E::Month] + cp932::encode(QStringLiteral(u"月 ")))
        + (key[E::Day] == "32" ? cp932::encode(QStringLiteral(u"月末"))
                               : key[E::Day] + cp932::encode(QStringLiteral(u"日")));
}

QString pendingLimitsNotice(const std::string &replacedLabel)
{
    QString notice
        = QStringLiteral(u"只今の適用期間・除外日の設定は\nこのあと特定日に登録したとき適用されます");
    // An empty label means no other day's limits were discarded, so the notice keeps only its
    // first paragraph.
    if (!replacedLabel.empty())
        notice += QStringLiteral(u"\n\n先に %1 に設定した適用期間・除外日・除外月は取り消されました")
                      .arg(cp932::decode(replacedLabel));
    return notice;
}

} // namespace tokuteibi
