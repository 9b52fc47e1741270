/*
 * Moves a data file's specific-day section from its old path name to the file's current path, but
 * only when one orphaned "Tokuteibi@" section is found. recordsFingerprint and sectionFingerprint
 * turn the records and a section into the same concatenated month-and-day string, so one string
 * comparison decides a match. pathState reports whether a section's path is gone. reattachSection
 * checks the file's print, then whether its own section is already used, then each candidate by
 * prefix, path state and fingerprint. It writes the settings file only when exactly one candidate
 * matches.
 */
#include "tokuteibi/SectionReattach.h"

#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "records/RecordOps.h"
#include "tokuteibi/TokuteibiSection.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace tokuteibi {

namespace {

constexpr std::string_view kPrefix = "Tokuteibi@";

// Needs at least one byte after the prefix, so a bare "Tokuteibi@" section never counts; the
// prefix is compared without regard to ASCII case.
bool hasPrefix(std::string_view name)
{
    return name.size() > kPrefix.size()
        && cp932::equalsIgnoreAsciiCase(name.substr(0, kPrefix.size()), kPrefix);
}

} // namespace

std::string recordsFingerprint(const RecordTable &records)
{
    std::string print;
    // Stops at the first empty row; rows that are neither recurring nor one-off add nothing to the
    // print.
    for (int row = 0; row < RecordTable::kRows && !records[row].empty(); ++row) {
        const DayRecord &r = records[row];
        if (!isRecurringRow(r) && !isOneOffRow(r))
            continue;
        print += r[DayRecord::Month];
        print += r[DayRecord::Day];
    }
    return print;
}

std::string sectionFingerprint(const ProfileFile &settings, std::string_view section)
{
    std::string print;
    for (int k = 0; k < TokuteibiTable::kMaxEntries; ++k) {
        const std::string value = settings.readString(section, keyName(k), {}, kValueReadLimit);
        if (value.empty())
            break;
        // "/" is below 0x40: no double-byte character hides one.
        const std::size_t slash = value.size() > 5 ? value.find('/', 5) : std::string::npos;
        if (slash == std::string::npos) {
            // A value without its day: it still counts, so that it can never match a file's dates.
            print += value.size() > 5 ? value.substr(5) : std::string();
            print += '/';
            continue;
        }
        // The month field and the two day bytes are appended with no separator, matching
        // recordsFingerprint's month-then-day concatenation row by row.
        print += value.substr(5, slash - 5);
        print += value.substr(slash + 1, 2);
    }
    return print;
}

PathState pathState(std::string_view cp932Path)
{
    const QByteArray native = QFile::encodeName(fileio::pathFromModel(cp932Path));
    struct stat st;
    // lstat does not follow links, so a dangling link counts as Exists and keeps its section from
    // being taken as orphaned.
    if (::lstat(native.constData(), &st) == 0)
        return PathState::Exists;
    return errno == ENOENT ? PathState::Missing : PathState::Unknown;
}

ReattachResult reattachSection(
    ProfileFile &settings, const RecordTable &records, std::string_view filePath, const PathStateFn &state)
{
    ReattachResult result;
    const std::string print = recordsFingerprint(records);
    // With no specific-day records the outcome stays NoSpecificDays; otherwise an empty print
    // could equal an empty section's print.
    if (print.empty() || filePath.empty())
        return result;

    const std::string own = sectionName(filePath);
    if (!settings.readSection(own).empty()) {
        result.outcome = ReattachOutcome::TargetInUse;
        return result;
    }

    std::string match;
    int matches = 0;
    // Every match is counted instead of stopping at the first, so two orphans with identical dates
    // give Ambiguous rather than an arbitrary move.
    for (const std::string &name : settings.sectionNames()) {
        if (!hasPrefix(name) || ProfileFile::sectionNamesEqual(name, own))
            continue;
        // Exists and Unknown both keep a section with its own path; only a path the system reports
        // as absent qualifies.
        if (state(std::string_view(name).substr(kPrefix.size())) != PathState::Missing)
            continue;
        if (sectionFingerprint(settings, name) != print)
            continue;
        if (++matches == 1)
            match = name;
    }
    if (matches == 0) {
        result.outcome = ReattachOutcome::NoMatch;
        return result;
    }
    if (matches > 1) {
        result.outcome = ReattachOutcome::Ambiguous;
        return result;
    }
    // The old section goes only once the new one is written.
    if (!settings.writeSection(own, settings.readSection(match)) || !settings.deleteSection(match)) {
        // Also reached when the delete fails after the write succeeded, which leaves both sections
        // in place.
        result.outcome = ReattachOutcome::WriteFailed;
        return result;
    }
    result.outcome = ReattachOutcome::Moved;
    result.movedFrom = match;
    return result;
}

} // namespace tokuteibi
