#include "dialogs/CDlgDeleteRecent.h"
#include "dialogs/CDlgIchiran.h"
#include "mainwnd/MainMenus.h"
#include "platform/DataFileDialog.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "records/DataFileLoader.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

// Every fsync of this test program passes here, so a test can act (and wait) on the worker that writes the
// data file, in the moment before its temporary takes the name.
namespace workerflush {
std::mutex mutex;
std::function<void()> once; // run at the next flush of a temporary of Hiyomi.CSV, then cleared
} // namespace workerflush

extern "C" int fsync(int fd)
{
    std::function<void()> act;
    {
        const std::lock_guard guard(workerflush::mutex);
        if (workerflush::once) {
            char link[64];
            char name[4096];
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            const ssize_t n = ::readlink(link, name, sizeof name - 1);
            const QString file = n > 0
                ? QFileInfo(QFile::decodeName(QByteArray(name, static_cast<int>(n)))).fileName()
                : QString();
            if (file.startsWith(QStringLiteral(".Hiyomi.CSV.")) && file.size() == 12 + 6)
                act = std::exchange(workerflush::once, nullptr);
        }
    }
    if (act)
        act();
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

// Answers the data-file dialog from a script of paths (an empty one = cancelled) and records each request.
class DialogScript
{
public:
    DialogScript()
    {
        m_previous = datafiledialog::setHandler([this](const datafiledialog::Request &r) {
            requests.push_back(r);
            if (answers.empty())
                return QString();
            const QString a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~DialogScript() { datafiledialog::setHandler(std::move(m_previous)); }

    std::vector<datafiledialog::Request> requests;
    std::deque<QString> answers;

private:
    datafiledialog::Handler m_previous;
};

class FileCommandsTest : public MainWindowTest
{
protected:
    ProfileFile ini() const { return ProfileFile(dir.file("Hiyomi.INI")); }
    std::string stored(const char *key) const { return ini().readString("Settings", key, {}, 1024); }
    QString title(const QString &name) const { return QStringLiteral(u"ヒヨミ！ - ") + dir.file(name); }
    void typeAndKeep(int day, const QString &text) { typeAtEnd(dayCell(day), text); }
    bool holds(const QString &name, const std::string &bytes) const
    {
        return dir.readBytes(name).find(bytes) != std::string::npos;
    }

    DialogScript files;
};

} // namespace

TEST_F(FileCommandsTest, OpeningAnotherFileSavesFirstAndShowsItsRecords)
{
    dir.writeBytes("B.CSV", plainFile("2026,04,12," + sjisRaw("桜") + ",\r\n"));
    open();
    typeAndKeep(20, QStringLiteral("typed"));
    files.answers = { dir.file("B.CSV") };
    QTest::keyClick(dayCell(20), Qt::Key_O, Qt::ControlModifier);

    ASSERT_EQ(files.requests.size(), 1u);
    const datafiledialog::Request &r = files.requests[0];
    EXPECT_EQ(r.mode, datafiledialog::Mode::OpenOrNew);
    EXPECT_EQ(r.initialPath, dir.file("Hiyomi.CSV"));
    EXPECT_EQ(r.defaultSuffix, QStringLiteral("CSV"));
    ASSERT_EQ(r.filters.size(), 2);
    EXPECT_TRUE(
        r.filters[0].contains(QStringLiteral("*.CSV")) && r.filters[0].contains(QStringLiteral("*.csv")));
    EXPECT_TRUE(r.filters[1].contains(QStringLiteral("*.hyrc")));

    EXPECT_TRUE(holds("Hiyomi.CSV", "2026,04,20,typed"));
    EXPECT_EQ(dlg->m_FilePath, dir.modelPath("B.CSV"));
    EXPECT_EQ(stored("FilePath"), dir.modelPath("B.CSV"));
    EXPECT_EQ(dlg->windowTitle(), title("B.CSV"));
    EXPECT_EQ(dlg->m_recentFiles[0], dir.modelPath("B.CSV"));
    EXPECT_EQ(dlg->m_recentFiles[1], dir.modelPath("Hiyomi.CSV"));
    EXPECT_EQ(dayCell(12)->toPlainText(), QStringLiteral(u"桜"));
    EXPECT_TRUE(dayCell(20)->toPlainText().isEmpty());
    EXPECT_EQ(dlg->m_dirty, 0);
    EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join("|").toStdString();

    // Ctrl was taken by the command: S alone runs nothing further.
    QTest::keyClick(dlg.get(), Qt::Key_S);
    EXPECT_EQ(files.requests.size(), 1u);
}

TEST_F(FileCommandsTest, ANewNameIsCreatedEmptyWithoutTheWelcome)
{
    open("2026,04,10,old,\r\n");
    files.answers = { dir.file("New.CSV") };
    dlg->OnFileOpen();
    EXPECT_TRUE(QFile::exists(dir.file("New.CSV")));
    EXPECT_EQ(dlg->m_FilePath, dir.modelPath("New.CSV"));
    EXPECT_EQ(dlg->m_recentFiles[0], dir.modelPath("New.CSV"));
    EXPECT_EQ(dlg->m_records.count(), 0);
    EXPECT_TRUE(dayCell(10)->toPlainText().isEmpty());
    EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join("|").toStdString();
}

TEST_F(FileCommandsTest, CancellingTheDialogKeepsEverythingButTheSave)
{
    open();
    typeAndKeep(9, QStringLiteral("kept"));
    const std::string iniBefore = dir.readBytes("Hiyomi.INI");
    dlg->OnFileOpen();
    EXPECT_TRUE(holds("Hiyomi.CSV", "2026,04,09,kept"));
    EXPECT_EQ(dlg->m_FilePath, dataPath());
    EXPECT_EQ(dir.readBytes("Hiyomi.INI"), iniBefore);
}

TEST_F(FileCommandsTest, TheModeFollowsTheExtensionAfterAQuestion)
{
    struct Case
    {
        const char *name;
        int startMode;
        const char *file;
        QString question; // empty: none asked
        int answer;
        int mode; // afterwards
        bool opened;
    };
    const Case cases[] = {
        { "hyrc in plain mode, cancelled", 0, "x.hyrc", kToRichQuestion, msgbox::IdCancel, 0, false },
        { "hyrc in plain mode, OK", 0, "x.hyrc", kToRichQuestion, msgbox::IdOk, 1, true },
        { "CSV in rich mode, OK", 1, "x.CSV", kToPlainQuestion, msgbox::IdOk, 0, true },
        { "csv in rich mode", 1, "x.csv", QString(), 0, 1, true },
        { "txt in plain mode", 0, "x.txt", QString(), 0, 0, true },
        { "HYRC in plain mode", 0, "x.HYRC", QString(), 0, 0, true },
    };
    for (const Case &c : cases) {
        dlg.reset();
        for (const char *f :
            { "Hiyomi.INI", "Hiyomi.CSV", "start.hyrc", "x.hyrc", "x.CSV", "x.csv", "x.txt", "x.HYRC" })
            QFile::remove(dir.file(f));
        if (c.startMode == 1) {
            dir.writeBytes("start.hyrc", "");
            writeIni("[Settings]\nRichMode=1\nFilePath=" + dir.file("start.hyrc").toStdString() + "\n");
        }
        open();
        rec.boxes.clear();
        const std::string startPath = dlg->m_FilePath;
        const QString startTitle = dlg->windowTitle();
        const auto startList = dlg->m_recentFiles;
        if (c.answer)
            rec.answers = { c.answer };
        files.answers = { dir.file(c.file) };
        dlg->OnFileOpen();

        if (c.question.isEmpty()) {
            EXPECT_TRUE(rec.boxes.empty()) << c.name;
        } else {
            ASSERT_EQ(rec.boxes.size(), 1u) << c.name;
            EXPECT_EQ(rec.boxes[0].text, c.question) << c.name;
            EXPECT_EQ(rec.boxes[0].caption, QStringLiteral(u"モード変更の確認")) << c.name;
            EXPECT_EQ(rec.boxes[0].buttons, msgbox::Buttons::OkCancel) << c.name;
        }
        EXPECT_EQ(dlg->m_RichMode, c.mode) << c.name;
        if (c.opened) {
            EXPECT_EQ(dlg->m_FilePath, dir.modelPath(c.file)) << c.name;
            if (c.mode != c.startMode) {
                EXPECT_EQ(ini().readInt("Settings", "RichMode", -1), c.mode) << c.name;
            }
        } else {
            EXPECT_EQ(dlg->m_FilePath, startPath) << c.name;
            EXPECT_EQ(dlg->windowTitle(), startTitle) << c.name;
            EXPECT_EQ(dlg->m_recentFiles, startList) << c.name;
            EXPECT_FALSE(ini().hasKey("Settings", "RichMode")) << c.name;
            EXPECT_FALSE(QFile::exists(dir.file(c.file))) << c.name;
        }
    }
}

TEST_F(FileCommandsTest, AFileThatDoesNotLoadLeavesThePreviousOneCurrent)
{
    // Not a data file (no line end), and a .hyrc file that also asks to switch the mode.
    for (const char *name : { "junk.CSV", "junk.hyrc" }) {
        dlg.reset();
        QFile::remove(dir.file("Hiyomi.INI"));
        dir.writeBytes(name, "no line end here");
        open("2026,04,10,mine,\r\n");
        const std::string iniBefore = dir.readBytes("Hiyomi.INI");
        const auto listBefore = dlg->m_recentFiles;
        rec.boxes.clear();
        files.answers = { dir.file(name) };
        dlg->OnFileOpen();

        EXPECT_EQ(dlg->m_FilePath, dataPath()) << name;
        EXPECT_EQ(dlg->m_RichMode, 0) << name;
        EXPECT_EQ(dlg->windowTitle(), title("Hiyomi.CSV")) << name;
        EXPECT_EQ(dlg->m_recentFiles, listBefore) << name;
        EXPECT_EQ(dir.readBytes("Hiyomi.INI"), iniBefore) << name;
        EXPECT_EQ(dayCell(10)->toPlainText(), QStringLiteral("mine")) << name;
        ASSERT_FALSE(rec.boxes.empty()) << name;
        EXPECT_TRUE(rec.boxes.back().text.contains(QStringLiteral(u"を引き続き使います"))) << name;

        // The page still saves into its own file; the refused file is untouched.
        typeAndKeep(11, QStringLiteral("more"));
        QTest::keyClick(dlg.get(), Qt::Key_F5);
        EXPECT_TRUE(holds("Hiyomi.CSV", "2026,04,11,more")) << name;
        EXPECT_EQ(dir.readBytes(name), "no line end here") << name;
    }
}

TEST_F(FileCommandsTest, OpeningARenamedFileBringsItsSpecificDays)
{
    // A.CSV had a yearly day on 29 April; it was renamed to B.CSV outside the program.
    writeIni("[Tokuteibi@" + dir.file("A.CSV").toStdString() + "]\n00=毎年/04/29/255\n");
    dir.writeBytes(
        "B.CSV", plainFile(std::string(words::kEveryYear) + ",04,29," + sjisRaw("昭和の日") + "\r\n"));
    open();
    files.answers = { dir.file("B.CSV") };
    dlg->OnFileOpen();
    EXPECT_EQ(ini().readString("Tokuteibi@" + dir.modelPath("B.CSV"), "00"), sjisRaw("毎年/04/29/255"));
    EXPECT_TRUE(ini().readSection("Tokuteibi@" + dir.modelPath("A.CSV")).empty());
    EXPECT_EQ(dlg->m_tokuteibiTable.count(), 1);
    EXPECT_TRUE(dayCell(29)->toPlainText().startsWith(QStringLiteral(u"昭和の日")));
}

TEST_F(FileCommandsTest, RecentEntriesOpenAndMoveToTheFront)
{
    std::string history = "[Recent File]\n0=" + dataPath() + "\n";
    for (int k = 1; k < 5; ++k) {
        const QString name = QStringLiteral("r%1.CSV").arg(k);
        dir.writeBytes(name, plainFile("2026,04,0" + std::to_string(k) + ",r" + std::to_string(k) + ",\r\n"));
        history += std::to_string(k) + "=" + dir.modelPath(name) + "\n";
    }
    writeIni(history);
    open();
    const auto before = dlg->m_recentFiles;

    dlg->OnRecentFile(mainmenus::ID_RECENT_FILE0 + 3);
    EXPECT_EQ(dlg->m_FilePath, dir.modelPath("r3.CSV"));
    EXPECT_EQ(dlg->windowTitle(), title("r3.CSV"));
    EXPECT_EQ(dayCell(3)->toPlainText(), QStringLiteral("r3"));
    const std::array<std::string, 10> expected { before[3], before[0], before[1], before[2], before[4] };
    EXPECT_EQ(dlg->m_recentFiles, expected);
    EXPECT_EQ(recentfiles::read(ini()), expected);

    // The first entry: the file is loaded again, the list stays.
    dlg->OnRecentFile(mainmenus::ID_RECENT_FILE0);
    EXPECT_EQ(dlg->m_recentFiles, expected);
    // An empty entry: nothing.
    dlg->OnRecentFile(mainmenus::ID_RECENT_FILE0 + 7);
    EXPECT_EQ(dlg->m_FilePath, dir.modelPath("r3.CSV"));
    EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join("|").toStdString();
}

// A recent entry whose file was moved or deleted: the user hears that it is not found and may drop the entry;
// the current file stays current with its page, and nothing appears at the old path, with or without
// specific days registered for it.
TEST_F(FileCommandsTest, ARecentEntryWhoseFileIsGoneKeepsTheCurrentFileAndCanBeDropped)
{
    struct Case
    {
        const char *name;
        bool registered; // specific days are kept under the gone path
        int answer;
    };
    const Case cases[] = {
        { "dropped", false, msgbox::IdYes },
        { "kept in the list", false, msgbox::IdNo },
        { "with specific days, dropped", true, msgbox::IdYes },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dlg.reset();
        QFile::remove(dir.file("Hiyomi.CSV"));
        const std::string gone = dir.modelPath("gone.CSV");
        const std::string other = dir.modelPath("other.CSV");
        writeIni("[Recent File]\n0=" + dataPath() + "\n1=" + gone + "\n2=" + other + "\n"
            + (c.registered ? "[Tokuteibi@" + gone + "]\n00=毎年/01/01/\n" : ""));
        open("2026,04,10,mine\r\n");
        typeAndKeep(11, QStringLiteral("typed"));
        rec.boxes.clear();
        rec.answers = { c.answer };
        dlg->OnMenuCommand(mainmenus::ID_RECENT_FILE0 + 1);

        ASSERT_EQ(rec.boxes.size(), 1u) << rec.texts().join("|").toStdString();
        const msgbox::Request &box = rec.boxes[0];
        EXPECT_TRUE(box.text.startsWith(QStringLiteral(u"ファイルが見つかりません。")))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(dir.file("gone.CSV")));
        EXPECT_TRUE(box.text.contains(QStringLiteral(u"「最近使ったファイル」")));
        EXPECT_EQ(box.buttons, msgbox::Buttons::YesNo);

        EXPECT_EQ(dlg->m_FilePath, dataPath());
        EXPECT_EQ(stored("FilePath"), dataPath());
        EXPECT_EQ(dlg->windowTitle(), title("Hiyomi.CSV"));
        EXPECT_EQ(dayCell(10)->toPlainText(), QStringLiteral("mine"));
        EXPECT_FALSE(QFile::exists(dir.file("gone.CSV")));
        const std::array<std::string, 10> kept { dataPath(), gone, other };
        const std::array<std::string, 10> dropped { dataPath(), other };
        const auto &expected = c.answer == msgbox::IdYes ? dropped : kept;
        EXPECT_EQ(dlg->m_recentFiles, expected);
        EXPECT_EQ(recentfiles::read(ini()), expected);
        EXPECT_EQ(!ini().readSection("Tokuteibi@" + gone).empty(), c.registered);

        // The page goes on saving into its own file.
        QTest::keyClick(dlg.get(), Qt::Key_F5);
        EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), plainFile("2026,04,10,mine\r\n2026,04,11,typed\r\n"));
        EXPECT_FALSE(QFile::exists(dir.file("gone.CSV")));
        EXPECT_EQ(rec.boxes.size(), 1u) << rec.texts().join("|").toStdString();
    }
}

TEST_F(FileCommandsTest, SaveAsWritesTheNewFileAndCarriesTheSpecificDays)
{
    writeIni("[Tokuteibi@" + dataPath() + "]\n00=2026/04/29/255\n");
    open("2026,04,29,," + std::string(words::kOneOffMarker) + "\r\n");
    // The target's stale section has more keys than ours: none of them may survive.
    ProfileFile(dir.file("Hiyomi.INI"))
        .writeSection("Tokuteibi@" + dir.modelPath("New.CSV"),
            { { "00", "2020/01/01/" }, { "01", "2020/01/02/" }, { "02", "2020/01/03/" } });
    typeAndKeep(5, QStringLiteral("new"));
    const std::string oldBytes = dir.readBytes("Hiyomi.CSV");
    files.answers = { dir.file("New.CSV") };
    QTest::keyClick(dayCell(5), Qt::Key_B, Qt::ControlModifier);

    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_EQ(files.requests[0].mode, datafiledialog::Mode::Save);
    EXPECT_EQ(files.requests[0].caption, QStringLiteral(u"別のファイル名で保存"));
    EXPECT_EQ(files.requests[0].initialPath, QStringLiteral(u"（ここに名前を入れる）.CSV"));
    EXPECT_TRUE(holds("New.CSV", "2026,04,05,new"));
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), oldBytes);
    EXPECT_EQ(dlg->m_dirty, 0);
    EXPECT_EQ(dlg->m_FilePath, dir.modelPath("New.CSV"));
    EXPECT_EQ(stored("FilePath"), dir.modelPath("New.CSV"));
    EXPECT_EQ(dlg->windowTitle(), title("New.CSV"));
    EXPECT_EQ(dlg->m_recentFiles[0], dir.modelPath("New.CSV"));
    const ProfileFile::Entries copied { { "00", "2026/04/29/255" } };
    EXPECT_EQ(ini().readSection("Tokuteibi@" + dir.modelPath("New.CSV")), copied);
    EXPECT_EQ(ini().readSection("Tokuteibi@" + dataPath()), copied);
}

TEST_F(FileCommandsTest, SaveAsWithoutEditsOrSpecificDaysStillWrites)
{
    open("2026,04,10,kept,\r\n");
    ProfileFile(dir.file("Hiyomi.INI"))
        .writeString("Tokuteibi@" + dir.modelPath("P.hyrc"), "00", "2020/01/01/");
    files.answers = { dir.file("P.hyrc") };
    dlg->OnFileSaveAs();
    // The mode stays plain whatever the name says; the target's stale section goes.
    EXPECT_EQ(dir.readBytes("P.hyrc").rfind(words::kPlainHeader, 0), 0u);
    EXPECT_TRUE(holds("P.hyrc", "2026,04,10,kept"));
    EXPECT_EQ(dlg->m_RichMode, 0);
    EXPECT_TRUE(ini().readSection("Tokuteibi@" + dir.modelPath("P.hyrc")).empty());
}

// A settings file that cannot be written any more (here a folder where it stood): the switch itself is
// made, and the user hears that the next start may not know of it, on each road that makes another file
// current.
TEST_F(FileCommandsTest, ASwitchTheSettingsFileCannotRememberIsTold)
{
    const QString notRemembered = QStringLiteral(u"設定ファイル（Hiyomi.INI）に書き込めませんでした。");
    dir.writeBytes("B.CSV", plainFile("2026,04,12,b,\r\n"));
    open("2026,04,10,kept,\r\n");
    QFile::remove(dir.file("Hiyomi.INI"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Hiyomi.INI")));

    typeAndKeep(6, QStringLiteral("typed"));
    files.answers = { dir.file("New.CSV") };
    dlg->OnFileSaveAs();
    EXPECT_TRUE(holds("New.CSV", "2026,04,06,typed"));
    EXPECT_EQ(dlg->m_FilePath, dir.modelPath("New.CSV"));
    ASSERT_EQ(rec.boxes.size(), 1u) << rec.texts().join("|").toStdString();
    EXPECT_TRUE(rec.boxes[0].text.startsWith(notRemembered)) << rec.boxes[0].text.toStdString();
    EXPECT_TRUE(rec.boxes[0].text.contains(dir.file("New.CSV")));

    files.answers = { dir.file("B.CSV") };
    dlg->OnFileOpen();
    EXPECT_EQ(dlg->m_FilePath, dir.modelPath("B.CSV"));
    ASSERT_EQ(rec.boxes.size(), 2u) << rec.texts().join("|").toStdString();
    EXPECT_TRUE(rec.boxes[1].text.startsWith(notRemembered));

    // Written again, the settings file remembers the next switch, and nothing is said.
    QDir(dir.path()).rmdir(QStringLiteral("Hiyomi.INI"));
    files.answers = { dir.file("New.CSV") };
    dlg->OnFileOpen();
    EXPECT_EQ(stored("FilePath"), dir.modelPath("New.CSV"));
    EXPECT_EQ(rec.boxes.size(), 2u) << rec.texts().join("|").toStdString();
}

TEST_F(FileCommandsTest, AFailedSaveAsKeepsThePageModifiedAndTheOldFileCurrent)
{
    writeIni("[Tokuteibi@" + dataPath() + "]\n00=2026/04/29/255\n");
    open("2026,04,29,," + std::string(words::kOneOffMarker) + "\r\n");
    typeAndKeep(6, QStringLiteral("unsaved"));
    const std::string iniBefore = dir.readBytes("Hiyomi.INI");
    files.answers = { dir.file("no-such-folder/New.CSV") };
    dlg->OnFileSaveAs();

    // The box names the file, why it could not be written, and to choose a folder that can be: waiting
    // would not help.
    ASSERT_EQ(rec.boxes.size(), 1u);
    const QString said = rec.boxes[0].text;
    EXPECT_TRUE(said.startsWith(QStringLiteral(u"ファイルを開くことができません\n\n"
                                               u"ファイル、またはそのフォルダが見つかりません。\n"
                                               u"「別のファイル名で保存」で、書き込みのできるフォルダとファイル名を"
                                               u"選んで保存してください。")))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(dir.file("no-such-folder/New.CSV"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral(u"しばらくしてから"))) << said.toStdString();
    EXPECT_EQ(dlg->m_dirty, 1);
    EXPECT_EQ(dlg->m_FilePath, dataPath());
    EXPECT_EQ(dlg->windowTitle(), title("Hiyomi.CSV"));
    EXPECT_EQ(dir.readBytes("Hiyomi.INI"), iniBefore);
    // The typed text reaches the current file with the next save.
    QTest::keyClick(dlg.get(), Qt::Key_F5);
    EXPECT_TRUE(holds("Hiyomi.CSV", "2026,04,06,unsaved"));
}

TEST_F(FileCommandsTest, TheDataListShowsTheChosenMonth)
{
    struct Case
    {
        const char *year;
        int shown;
    };
    for (const Case &c : { Case { "2024", 202405 }, Case { "3000", 211712 } }) {
        dlg.reset();
        QFile::remove(dir.file("Hiyomi.CSV"));
        QFile::remove(dir.file("Hiyomi.INI"));
        open(std::string(c.year) + ",05,03,x,\r\n");
        typeAndKeep(7, QStringLiteral("saved first"));
        bool ran = false;
        QTimer::singleShot(0, dlg.get(), [&] {
            auto *list = qobject_cast<CDlgIchiran *>(QApplication::activeModalWidget());
            ASSERT_TRUE(list);
            ran = true;
            // The page was saved before the list was filled: the typed day is a row.
            EXPECT_EQ(list->list()->topLevelItemCount(), 2);
            list->list()->header();
            QTreeWidgetItem *item
                = list->list()->findItems(QString::fromLatin1(c.year), Qt::MatchExactly, 0).value(0);
            ASSERT_TRUE(item);
            list->list()->setCurrentItem(item);
            list->list()->itemDoubleClicked(item, 0);
        });
        QTest::keyClick(dlg.get(), Qt::Key_R, Qt::ControlModifier);
        EXPECT_TRUE(ran);
        EXPECT_EQ(shown(), c.shown) << c.year;
        EXPECT_TRUE(holds("Hiyomi.CSV", "2026,04,07,saved first"));
    }
}

TEST_F(FileCommandsTest, DeletingTheWholeHistoryKeepsTheCurrentFile)
{
    writeIni("[Recent File]\n0=/d/a.CSV\n1=/d/b.CSV\n");
    open();
    ASSERT_EQ(recentfiles::count(dlg->m_recentFiles), 3);
    QTimer::singleShot(0, dlg.get(), [] {
        if (auto *d = qobject_cast<CDlgDeleteRecent *>(QApplication::activeModalWidget()))
            d->deleteAllButton()->click();
    });
    dlg->OnDeleteRecent();
    EXPECT_EQ(recentfiles::count(dlg->m_recentFiles), 0);
    EXPECT_TRUE(ini().readSection("Recent File").empty());
    EXPECT_EQ(dlg->m_FilePath, dataPath());
    EXPECT_EQ(dlg->windowTitle(), title("Hiyomi.CSV"));
    typeAndKeep(8, QStringLiteral("still saved"));
    dlg->OnFileSave();
    EXPECT_TRUE(holds("Hiyomi.CSV", "2026,04,08,still saved"));
}

// A month step writes the file while the next page is filled and shown; a write that fails is told as soon
// as it ends, and the typed text waits for the next save.
TEST_F(FileCommandsTest, AStepWhoseSaveFailsTellsTheUserAndKeepsTheTextForTheNextSave)
{
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    dir.writeBytes("sub/A.CSV", plainFile(""));
    writeIni("[Settings]\nFilePath=" + dir.file("sub/A.CSV").toStdString() + "\n");
    open();
    typeAndKeep(14, QStringLiteral("precious"));
    const int month = dlg->m_page.m_shownMonth;
    QDir(dir.file("sub")).removeRecursively();
    rec.boxes.clear();
    dlg->StepMonthForward();
    letTheWriteEnd();

    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral(u"ファイルを開くことができません")));
    EXPECT_EQ(dlg->m_page.m_shownMonth, (month + 1) % 12);
    EXPECT_EQ(dlg->m_dirty, 1);
    // With the folder back, the next step writes what was typed.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    rec.boxes.clear();
    dlg->StepMonthBack();
    letTheWriteEnd();
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_EQ(dlg->m_dirty, 0);
    EXPECT_TRUE(holds("sub/A.CSV", "2026,04,14,precious"));
    // The mirror, brought up to date while the file is written, ends equal to the table.
    EXPECT_TRUE(dlg->m_recordsMirror == dlg->m_records);
    dlg->OnTimer(CHiyomiDlg::TIMER_CELLS_READY);
    typeAndKeep(15, QStringLiteral("by key"));
    dlg->StepMonthByKey(1);
    letTheWriteEnd();
    EXPECT_TRUE(holds("sub/A.CSV", "2026,04,15,by key"));
    EXPECT_TRUE(dlg->m_recordsMirror == dlg->m_records);
}

TEST_F(FileCommandsTest, APageThatCannotBeSavedKeepsItsFile)
{
    // The current file's folder disappears while the page holds typed text.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    dir.writeBytes("sub/A.CSV", plainFile(""));
    dir.writeBytes("B.CSV", plainFile(""));
    writeIni("[Settings]\nFilePath=" + dir.file("sub/A.CSV").toStdString() + "\n");
    open();
    typeAndKeep(14, QStringLiteral("precious"));
    QDir(dir.file("sub")).removeRecursively();
    rec.boxes.clear();
    files.answers = { dir.file("B.CSV") };
    dlg->OnFileOpen();
    dlg->OnRecentFile(mainmenus::ID_RECENT_FILE0);

    EXPECT_TRUE(files.requests.empty());
    EXPECT_EQ(dlg->m_FilePath, dir.modelPath("sub/A.CSV"));
    EXPECT_EQ(dlg->m_dirty, 1);
    EXPECT_EQ(dayCell(14)->toPlainText(), QStringLiteral("precious"));
    ASSERT_FALSE(rec.boxes.empty());
    EXPECT_TRUE(rec.boxes.back().text.contains(QStringLiteral(u"ファイルを切り替えませんでした")));
    // Saved under another name, nothing is lost.
    files.answers = { dir.file("C.CSV") };
    dlg->OnFileSaveAs();
    EXPECT_TRUE(holds("C.CSV", "2026,04,14,precious"));
    EXPECT_EQ(dlg->m_dirty, 0);
}

// A page whose file would be too large for the next start is not written, by the save or by Save As: the page
// stays modified, so the user can shorten the text and save again. The file is 14 bytes short of the loader's
// limit: the line "2026,04,05,t" fits exactly, "2026,04,05,typed" does not.
TEST_F(FileCommandsTest, ASaveTheNextStartCouldNotReadIsRefusedAndThePageStaysModified)
{
    const std::string kept = "2026,04,10,kept\r\n";
    std::string longLine = "2020,01,05,";
    longLine.resize(kMaxDataFileBytes - 14 - plainFile(kept).size() - 2, 'a');
    longLine += "\r\n";
    open(longLine + kept);
    const std::string before = dir.readBytes("Hiyomi.CSV");
    ASSERT_EQ(static_cast<long long>(before.size()), kMaxDataFileBytes - 14);
    ASSERT_EQ(dlg->m_recordCount, 2);
    typeAndKeep(5, QStringLiteral("typed"));
    rec.boxes.clear();
    QTest::keyClick(dlg.get(), Qt::Key_F5);

    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(
        rec.boxes[0].text.startsWith(QStringLiteral(u"データ量が多すぎるので、保存しませんでした。")));
    EXPECT_TRUE(dir.readBytes("Hiyomi.CSV") == before);
    EXPECT_EQ(dlg->m_dirty, 1);

    files.answers = { dir.file("New.CSV") };
    dlg->OnFileSaveAs();
    EXPECT_EQ(rec.boxes.size(), 2u);
    EXPECT_FALSE(QFile::exists(dir.file("New.CSV")));
    EXPECT_EQ(dlg->m_FilePath, dataPath());
    EXPECT_EQ(dlg->m_dirty, 1);

    // Shortened, the text is saved, and the next start reads it back.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(dayCell(5), Qt::Key_Backspace);
    QTest::keyClick(dlg.get(), Qt::Key_F5);
    EXPECT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(dlg->m_dirty, 0);
    const std::string saved = dir.readBytes("Hiyomi.CSV");
    EXPECT_EQ(static_cast<long long>(saved.size()), kMaxDataFileBytes);
    EXPECT_TRUE(saved == plainFile(longLine + "2026,04,05,t\r\n" + kept)); // no 6 MB dump on failure
    dlg.reset();
    open();
    EXPECT_EQ(dayCell(5)->toPlainText(), QStringLiteral("t"));
    EXPECT_EQ(dlg->m_recordCount, 3);
    EXPECT_EQ(rec.boxes.size(), 2u);
}

// A full disk is named as such, after the usual text; the page stays modified and is saved once there is
// room.
TEST_F(FileCommandsTest, ASaveOntoAFullDiskSaysSoAndKeepsTheText)
{
    open("2026,04,10,kept,\r\n");
    const std::string before = dir.readBytes("Hiyomi.CSV");
    typeAndKeep(5, QStringLiteral("typed"));
    rec.boxes.clear();
    fileio::failWritesForTesting(ENOSPC);
    QTest::keyClick(dlg.get(), Qt::Key_F5);
    fileio::failWritesForTesting(0);

    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text,
        QStringLiteral(u"ファイルを開くことができません\n\n"
                       u"ディスクの空き容量が足りないため、書き込めませんでした。\n"
                       u"不要なファイルを削除して空き容量を増やしてから、もう一度保存してください。\n\n")
            + dir.file("Hiyomi.CSV"));
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), before);
    EXPECT_EQ(dlg->m_dirty, 1);

    QTest::keyClick(dlg.get(), Qt::Key_F5);
    EXPECT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(dlg->m_dirty, 0);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), plainFile("2026,04,05,typed\r\n2026,04,10,kept\r\n"));
    dlg.reset();
    open();
    EXPECT_EQ(dayCell(5)->toPlainText(), QStringLiteral("typed"));
}

TEST_F(FileCommandsTest, SaveAsTakesAnotherProgramsChangesAlongOrSaysTheyStayInTheOldFile)
{
    struct Case
    {
        const char *name;
        std::string theirs;
        bool takenIn;
    };
    const Case cases[] = {
        { "a day added", plainFile(sjis("2026,04,10,朝\n2026,04,25,会議\n")), true },
        { "now no data file", "hello\r\nworld\r\n", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dlg.reset();
        QFile::remove(dir.file("Hiyomi.CSV"));
        QFile::remove(dir.file("New.CSV"));
        writeIni("");
        open(sjis("2026,04,10,朝\n"));
        dir.writeBytes("Hiyomi.CSV", c.theirs);
        rec.boxes.clear();
        typeAndKeep(20, QStringLiteral("night"));
        files.answers = { dir.file("New.CSV") };
        dlg->OnFileSaveAs();

        EXPECT_EQ(dlg->m_FilePath, dir.modelPath("New.CSV"));
        EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), c.theirs);
        if (c.takenIn) {
            EXPECT_EQ(dir.readBytes("New.CSV"),
                plainFile(sjis("2026,04,10,朝\n2026,04,20,night\n2026,04,25,会議\n")));
            EXPECT_EQ(dayCell(25)->toPlainText(), QStringLiteral(u"会議"));
        } else {
            EXPECT_EQ(dir.readBytes("New.CSV"), plainFile(sjis("2026,04,10,朝\n2026,04,20,night\n")));
            ASSERT_FALSE(rec.boxes.empty());
            EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral(u"元のファイルにそのまま残ります")));
            EXPECT_TRUE(rec.boxes[0].text.contains(dir.file("Hiyomi.CSV")));
        }
    }
}

// Save As right after a month step whose write is still on its worker, which finds another program's row
// in the file: that write ends (taking the row in) before Save As takes the page's text, so the old file
// holds what the step saved and the row, and the text typed since goes to the new file alone.
TEST_F(FileCommandsTest, SaveAsRightAfterAStepLetsTheStepsWriteEndFirst)
{
    open("2026,04,10,kept\r\n");
    typeAndKeep(14, QStringLiteral("before"));
    std::mutex gate;
    std::condition_variable opened;
    bool mayGoOn = false;
    bool flushed = false;
    workerflush::once = [&] {
        // Another program appends to the file after the step's look, while the step's file is written.
        const int fd = ::open(QFile::encodeName(dir.file("Hiyomi.CSV")).constData(), O_WRONLY | O_APPEND);
        const std::string row = "2026,04,20,theirs\r\n";
        EXPECT_EQ(::write(fd, row.data(), row.size()), static_cast<ssize_t>(row.size()));
        ::close(fd);
        std::unique_lock lock(gate);
        flushed = true;
        opened.notify_all();
        opened.wait_for(lock, std::chrono::seconds(10), [&] { return mayGoOn; });
    };
    dlg->StepMonthForward();
    dlg->OnTimer(CHiyomiDlg::TIMER_CELLS_READY);
    typeAndKeep(5, QStringLiteral("after"));
    {
        std::unique_lock lock(gate);
        EXPECT_TRUE(opened.wait_for(lock, std::chrono::seconds(10), [&] { return flushed; }))
            << "the step's write never reached its flush";
        mayGoOn = true;
    }
    opened.notify_all();
    files.answers = { dir.file("New.CSV") };
    dlg->OnFileSaveAs();
    workerflush::once = nullptr;

    EXPECT_EQ(dlg->m_FilePath, dir.modelPath("New.CSV"));
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"),
        plainFile("2026,04,10,kept\r\n2026,04,14,before\r\n2026,04,20,theirs\r\n"));
    EXPECT_EQ(dir.readBytes("New.CSV"),
        plainFile("2026,04,10,kept\r\n2026,04,14,before\r\n2026,04,20,theirs\r\n2026,05,05,after\r\n"));
    EXPECT_EQ(dlg->m_dirty, 0);
}
