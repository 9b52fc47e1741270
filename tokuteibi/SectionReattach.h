#pragma once

#include "platform/ProfileFile.h"
#include "records/RecordTable.h"

#include <functional>
#include <string>
#include <string_view>

// Carrying the specific days of a data file that was moved or renamed outside the program over to the file
// as it is now opened. Specific days are filed under "Tokuteibi@" + the data file path; after a rename that
// section names a file that is gone. When exactly one such section lists the same specific-day dates, in
// the same order, as the opened file's records, it is taken to be the file's own and moved to its path.
namespace tokuteibi {

// The dates of the specific-day records in table order: month then day of each, as stored ("0503",
// "毎月32", "毎週03"). The year takes no part.
std::string recordsFingerprint(const RecordTable &records);

// The same dates read from a section's values, keys "00" upwards until the first empty one: the month field
// runs from byte 5 to the next "/", the day field is the two bytes after it.
std::string sectionFingerprint(const ProfileFile &settings, std::string_view section);

enum class PathState { Exists, Missing, Unknown };

// Whether anything (file, folder, link) is at the path. Missing only when the system says so (ENOENT); a
// path that cannot be examined (no permission, for one) is Unknown and never counts as gone.
PathState pathState(std::string_view cp932Path);

enum class ReattachOutcome {
    NoSpecificDays, // the records hold no specific-day row: nothing was looked at
    TargetInUse, // the opened file already has specific days: nothing is moved onto them
    NoMatch, // no orphan section lists the same dates
    Ambiguous, // more than one does: moving any could give the file another file's days, so none moves
    Moved, // one section moved to the opened file's path
    WriteFailed, // the settings file could not be written; the orphan section stays where it was
};

struct ReattachResult
{
    ReattachOutcome outcome = ReattachOutcome::NoSpecificDays;
    std::string movedFrom; // the section name moved, for Moved
};

using PathStateFn = std::function<PathState(std::string_view)>;

// Runs right after filePath has been loaded into records. Only the settings file changes.
ReattachResult reattachSection(ProfileFile &settings, const RecordTable &records, std::string_view filePath,
    const PathStateFn &state = pathState);

} // namespace tokuteibi
