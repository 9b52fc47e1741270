/*
 * Checks that reattachSection moves the profile section of a data file renamed outside the program
 * onto the section of the opened file, and leaves the INI's bytes untouched in every case where it
 * refuses. The fixture gives each test a temporary folder with its own Hiyomi.INI. Helpers build
 * day records and write sections whose keys are numbered from zero. The path-state function handed
 * to reattachSection decides whether an orphan section's file is gone. pathState itself is checked
 * against a real file, a folder, a missing name and a path through a file.
 */
#include "tokuteibi/SectionReattach.h"
#include "tokuteibi/TokuteibiSection.h"

#include "platform/ProfileFile.h"
#include "records/Words.h"
#include "tests/common/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tokuteibi;

namespace {

// Each field goes through sjisRaw. A record with no images passes an empty view.
DayRecord rec(
    std::string_view year, std::string_view month, std::string_view day, std::string_view images = {})
{
    DayRecord r;
    r[DayRecord::Year] = sjisRaw(year);
    r[DayRecord::Month] = sjisRaw(month);
    r[DayRecord::Day] = sjisRaw(day);
    r[DayRecord::Images] = sjisRaw(images);
    return r;
}

// A file with a one-off day on 3 May, a month end and a weekly Wednesday, and an ordinary day between.
RecordTable renamedFileRecords()
{
    // The row of 04 May has a year and no images, and it adds nothing to the fingerprint checked
    // below.
    RecordTable t;
    t[0] = rec("2024", "05", "03", "特定日");
    t[1] = rec("2024", "05", "04");
    t[2] = rec("毎年", "毎月", "32");
    t[3] = rec("毎年", "毎週", "03");
    return t;
}

// The section such a file had: the same dates in the same order, with colours and a shift.
const char *const kSectionValues[] = { "2024/05/03/255", "毎年/毎月/32d/16711680*08*12", "毎年/毎週/03/" };

class SectionReattachTest : public ::testing::Test
{
public:
    TempDir dir;
    ProfileFile ini { dir.file("Hiyomi.INI") };
    std::string path(const char *name) const { return dir.modelPath(name); }

    // Keys come from the entry count before each insert, so the values get keys 0, 1, 2 in the
    // order given.
    void writeSectionOf(const std::string &dataPath, std::initializer_list<const char *> values)
    {
        ProfileFile::Entries e;
        for (const char *v : values)
            e.emplace_back(keyName(static_cast<int>(e.size())), sjisRaw(v));
        ini.writeSection(sectionName(dataPath), e);
    }
    void writeOldSection(const std::string &dataPath)
    {
        writeSectionOf(dataPath, { kSectionValues[0], kSectionValues[1], kSectionValues[2] });
    }
};

} // namespace

TEST_F(SectionReattachTest, FingerprintsOfRecordsAndSectionAgree)
{
    // Rows 0, 2 and 3 give 0503, 毎月32 and 毎週03, with years left out. The section's value
    // 毎年/毎月/32d/16711680*08*12 yields the same 毎月32, so its suffix, colour and shift take no part
    // in the fingerprint.
    EXPECT_EQ(recordsFingerprint(renamedFileRecords()), sjisRaw("0503毎月32毎週03"));
    writeOldSection(path("A.CSV"));
    EXPECT_EQ(sectionFingerprint(ini, sectionName(path("A.CSV"))), sjisRaw("0503毎月32毎週03"));
    EXPECT_EQ(recordsFingerprint(RecordTable()), "");
}

// A.CSV is never created, so its section is an orphan, while B.CSV exists.
TEST_F(SectionReattachTest, ARenamedFilesSectionMovesToTheNewName)
{
    // A.CSV was renamed to B.CSV outside the program.
    dir.writeBytes("B.CSV", "");
    writeOldSection(path("A.CSV"));
    const ProfileFile::Entries old = ini.readSection(sectionName(path("A.CSV")));

    const ReattachResult r = reattachSection(ini, renamedFileRecords(), path("B.CSV"));
    EXPECT_EQ(r.outcome, ReattachOutcome::Moved);
    // The moved entries equal the old ones key for key and value for value.
    EXPECT_EQ(ini.readSection(sectionName(path("B.CSV"))), old);
    EXPECT_TRUE(ini.readSection(sectionName(path("A.CSV"))).empty());
    // The old section's name is gone from the file, not just left empty.
    for (const std::string &name : ini.sectionNames())
        EXPECT_NE(name, sectionName(path("A.CSV")));
}

TEST_F(SectionReattachTest, SectionsThatMustStayWhereTheyAre)
{
    struct Case
    {
        const char *name;
        std::function<void(SectionReattachTest &)> setUp;
        RecordTable records;
        PathStateFn state;
        ReattachOutcome expected;
    };
    const auto missing = [](std::string_view) { return PathState::Missing; };
    const Case cases[] = {
        { "no specific-day rows", [](SectionReattachTest &t) { t.writeOldSection(t.path("A.CSV")); },
            [] {
                RecordTable r;
                r[0] = rec("2024", "05", "03");
                return r;
            }(),
            missing, ReattachOutcome::NoSpecificDays },
        // The orphan's file is still there: it belongs to that file.
        { "its file exists",
            [](SectionReattachTest &t) {
                t.writeOldSection(t.path("A.CSV"));
                t.dir.writeBytes("A.CSV", "");
            },
            renamedFileRecords(), pathState, ReattachOutcome::NoMatch },
        // A file that cannot be examined is not gone.
        { "its file cannot be examined", [](SectionReattachTest &t) { t.writeOldSection(t.path("A.CSV")); },
            renamedFileRecords(), [](std::string_view) { return PathState::Unknown; },
            ReattachOutcome::NoMatch },
        { "same dates in another order",
            [](SectionReattachTest &t) {
                // The swapped order gives 毎月32 0503 毎週03, which no longer equals the records'
                // fingerprint.
                t.writeSectionOf(
                    t.path("A.CSV"), { kSectionValues[1], kSectionValues[0], kSectionValues[2] });
            },
            renamedFileRecords(), missing, ReattachOutcome::NoMatch },
        // Two renamed files with the same dates: their days would overwrite each other.
        { "two orphans match",
            [](SectionReattachTest &t) {
                t.writeOldSection(t.path("A.CSV"));
                t.writeOldSection(t.path("C.CSV"));
            },
            renamedFileRecords(), missing, ReattachOutcome::Ambiguous },
        // The opened file has specific days of its own: nothing is moved onto them.
        { "the opened file's section is in use",
            [](SectionReattachTest &t) {
                t.writeOldSection(t.path("A.CSV"));
                // B.CSV already has one entry of its own.
                t.writeSectionOf(t.path("B.CSV"), { "2025/01/01/" });
            },
            renamedFileRecords(), missing, ReattachOutcome::TargetInUse },
    };
    // Each case starts with no INI and no A.CSV. Otherwise the file that "its file exists" creates
    // would still be there for the cases after it.
    for (const Case &c : cases) {
        QFile::remove(dir.file("Hiyomi.INI"));
        QFile::remove(dir.file("A.CSV"));
        c.setUp(*this);
        // Every refusal is checked byte for byte against the INI as its setup wrote it.
        const std::string before = dir.readBytes("Hiyomi.INI");
        EXPECT_EQ(reattachSection(ini, c.records, path("B.CSV"), c.state).outcome, c.expected) << c.name;
        EXPECT_EQ(dir.readBytes("Hiyomi.INI"), before) << c.name;
    }
}

TEST_F(SectionReattachTest, PathStateSaysMissingOnlyWhenTheSystemDoes)
{
    dir.writeBytes("here.CSV", "");
    QDir(dir.path()).mkdir("folder");
    EXPECT_EQ(pathState(path("here.CSV")), PathState::Exists);
    EXPECT_EQ(pathState(path("folder")), PathState::Exists);
    EXPECT_EQ(pathState(path("gone.CSV")), PathState::Missing);
    // A path through a file is no answer about the file it names.
    EXPECT_EQ(pathState(path("here.CSV") + "/x.CSV"), PathState::Unknown);
}

TEST_F(SectionReattachTest, AnEmptyPathNamesNoSection)
{
    writeOldSection(path("A.CSV"));
    const std::string before = dir.readBytes("Hiyomi.INI");
    // The records have specific days and the state says Missing, yet an empty target still gives
    // NoSpecificDays and writes nothing.
    EXPECT_EQ(
        reattachSection(ini, renamedFileRecords(), "", [](std::string_view) { return PathState::Missing; })
            .outcome,
        ReattachOutcome::NoSpecificDays);
    EXPECT_EQ(dir.readBytes("Hiyomi.INI"), before);
}
