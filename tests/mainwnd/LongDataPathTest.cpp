// A data file whose path is longer than the old 259-byte buffer: the start-up load, the specific days filed
// under the path, the save and the recent-file list all use the whole path.
#include "platform/ProfileFile.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QDir>

namespace {

class LongDataPathTest : public MainWindowTest
{
protected:
    // The name of a file whose path is exactly `bytes` bytes long, in a folder of the program folder (no
    // name part may pass 255 bytes).
    QString longName(std::size_t bytes)
    {
        const QString folder(150, QLatin1Char('a'));
        EXPECT_TRUE(QDir(dir.path()).mkdir(folder));
        const std::size_t used = dir.modelPath(folder).size() + 1 + 4;
        return folder + QLatin1Char('/') + QString(static_cast<qsizetype>(bytes - used), QLatin1Char('d'))
            + QStringLiteral(".CSV");
    }
    ProfileFile ini() const { return ProfileFile(dir.file("Hiyomi.INI")); }
};

} // namespace

TEST_F(LongDataPathTest, AStartUpLoadsTheFileAndItsSpecificDaysByTheWholePath)
{
    const QString file = longName(300);
    const std::string path = dir.modelPath(file);
    ASSERT_EQ(path.size(), 300u);
    dir.writeBytes(file,
        plainFile("2026,04,07," + sjisRaw("長い道") + "\r\n" + std::string(words::kEveryYear) + ",04,10,"
            + sjisRaw("記念日") + "\r\n"));
    writeIni("[Settings]\nFilePath=" + path + "\n[Recent File]\n0=" + path + "\n[Tokuteibi@" + path
        + "]\n00=毎年/04/10/\n");

    dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    ready();
    EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join(u'|').toStdString();
    EXPECT_EQ(dlg->m_FilePath, path);
    EXPECT_EQ(ini().readString("Settings", "FilePath", {}, std::string::npos), path);
    EXPECT_EQ(dlg->m_recentFiles[0], path);
    EXPECT_FALSE(QFile::exists(dir.file("Hiyomi.CSV")));
    EXPECT_EQ(dayCell(7)->toPlainText(), QStringLiteral(u"長い道"));
    EXPECT_EQ(dlg->m_tokuteibiTable.count(), 1);
    EXPECT_TRUE(dayCell(10)->toPlainText().startsWith(QStringLiteral(u"記念日")));

    typeAtEnd(dayCell(8), QStringLiteral("saved"));
    dlg->OnFileSave();
    EXPECT_NE(dir.readBytes(file).find("2026,04,08,saved\r\n"), std::string::npos);
    EXPECT_FALSE(QFile::exists(dir.file("Hiyomi.CSV")));
}
