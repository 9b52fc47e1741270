// The UTF-8 conversion keeps the original file beside the data file: a new file, the user's alone, under a
// name nothing had, a link included.
#include "records/DataFileLoader.h"
#include "tests/records/DataFileFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Utf8ConversionTest : public DataFileFixture
{
};

mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// The name the box offers for the original is taken by a link: to nothing, in another folder, or to a file
// there. The original goes under the next free name; the link and what it names are left as they were.
TEST_F(Utf8ConversionTest, TheKeptOriginalIsPrivateAndNeverWrittenThroughALink)
{
    const std::string utf8 = "年,月,日,プレーン記事,画像パス\r\n2026,04,12,日本語のメモ\r\n";
    const std::string elsewhereText = "someone else's file";
    struct Case
    {
        const char *name;
        bool link; // Hiyomi.CSV.utf8 is a link into another folder
        bool linkTargetExists;
    };
    const Case cases[] = {
        { "the name is free", false, false },
        { "a link to a missing file", true, false },
        { "a link to a file", true, true },
    };
    const mode_t oldMask = ::umask(022);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir other;
        const QString target = other.filePath(QStringLiteral("kept"));
        for (const QString &n :
            QDir(dir.path())
                .entryList({ QStringLiteral("Hiyomi.CSV*") }, QDir::AllEntries | QDir::System | QDir::Hidden))
            QFile::remove(dir.file(n));
        dir.writeBytes("Hiyomi.CSV", utf8);
        if (c.linkTargetExists) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(elsewhereText.data(), qint64(elsewhereText.size()));
        }
        if (c.link) {
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                          QFile::encodeName(dir.file("Hiyomi.CSV.utf8")).constData()),
                0);
        }
        boxes.boxes.clear();
        boxes.answers = { msgbox::IdOk };

        EXPECT_EQ(loadPlain("Hiyomi.CSV"), LoadResult::Loaded);

        const QString kept = dir.file(c.link ? "Hiyomi.CSV.utf8.2" : "Hiyomi.CSV.utf8");
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_TRUE(boxes.boxes[0].text.contains(kept + QLatin1Char('\n')))
            << boxes.boxes[0].text.toStdString();
        EXPECT_EQ(dir.readBytes(QFileInfo(kept).fileName()), utf8);
        EXPECT_EQ(modeOf(kept), mode_t(0600));
        EXPECT_EQ(dir.readBytes("Hiyomi.CSV").rfind(sjisRaw("年,月,日"), 0), 0u);
        if (c.link) {
            EXPECT_TRUE(QFileInfo(dir.file("Hiyomi.CSV.utf8")).isSymLink());
            EXPECT_EQ(QFileInfo::exists(target), c.linkTargetExists);
            if (c.linkTargetExists) {
                QFile f(target);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll().toStdString(), elsewhereText);
            }
        }
    }
    ::umask(oldMask);
}

// Only a file that is UTF-8 beyond doubt brings the question. Half-width katakana in Shift-JIS can be valid
// UTF-8 too ("ﾈｺ", C8 BA, reads "Ⱥ"): such a file loads as it stands, its bytes untouched. A conversion names
// every line that would lose a character, and the character, the first line of a file without a header too.
TEST_F(Utf8ConversionTest, OnlyClearUtf8IsOfferedAndEveryLostCharacterIsNamed)
{
    const std::string kana = "2026,12,01,tea\r\n2026,12,02,lunch \xC8\xBA\r\n"; // ﾈｺ
    dir.writeBytes("Hiyomi.CSV", kana);
    EXPECT_EQ(loadPlain("Hiyomi.CSV"), LoadResult::Loaded);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
    ASSERT_GE(count, 1);
    EXPECT_EQ(records[count - 1][DayRecord::Plain], sjisRaw("lunch ﾈｺ"));
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), kana);

    const std::string utf8 = "2026,12,01,会議☃\r\n2026,12,02,ok\r\n2026,12,03,x🎍y\r\n";
    dir.writeBytes("Hiyomi.CSV", utf8);
    boxes.answers = { msgbox::IdCancel };
    EXPECT_EQ(loadPlain("Hiyomi.CSV"), LoadResult::NotShiftJis);
    ASSERT_FALSE(boxes.boxes.empty());
    const QString question = boxes.boxes[0].text;
    EXPECT_TRUE(question.contains(QStringLiteral(u"2026/12/01（☃）、2026/12/03（🎍）"))) << question.toStdString();
    EXPECT_FALSE(question.contains(QStringLiteral("2026/12/02"))) << question.toStdString();
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), utf8);
}

} // namespace
