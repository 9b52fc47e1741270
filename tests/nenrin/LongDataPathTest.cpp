// The annual calendar finds the specific days of a data file whose path is longer than the old 259-byte
// buffer: they are filed under the whole path.
#include "nenrin/CNenrinDlg.h"
#include "nenrin/YearModel.h"
#include "records/Words.h"
#include "tests/nenrin/NenrinFixture.h"

namespace {
class LongDataPathTest : public NenrinFixture
{
};
} // namespace

TEST_F(LongDataPathTest, SpecificDaysOfADataFileWithALongPathAreFound)
{
    std::string path = m_dir.modelPath(QString(150, QLatin1Char('a'))) + "/";
    path += std::string(300 - path.size() - 4, 'd') + ".CSV";
    ASSERT_EQ(path.size(), 300u);
    ProfileFile s = ini();
    s.writeString("Settings", "FilePath", path);
    s.writeString("Tokuteibi@" + path, "00", std::string(words::kEveryYear) + "/05/03/");
    // A shorter path's section, which a path cut at 259 bytes would find instead.
    s.writeString("Tokuteibi@" + path.substr(0, 259), "00", std::string(words::kEveryYear) + "/06/01/");

    CNenrinDlg dlg;
    EXPECT_EQ(dlg.m_filePath, path);
    ASSERT_EQ(dlg.m_year->m_tokCount, 1);
    EXPECT_EQ(dlg.m_year->m_tokDay[0], "03");
}
