// Rescue copies: what an end could not save, kept where only the user can read it and named at the next
// start of the data file it belongs to.
#include "mainwnd/RescueCopy.h"

#include "platform/EndRequest.h"
#include "platform/MessageBox.h"
#include "platform/ShellOpen.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Points XDG_STATE_HOME at a folder for the life of the object.
class StateHome
{
public:
    explicit StateHome(const QString &path)
        : m_old(qgetenv("XDG_STATE_HOME"))
        , m_had(qEnvironmentVariableIsSet("XDG_STATE_HOME"))
    {
        qputenv("XDG_STATE_HOME", QFile::encodeName(path));
    }
    ~StateHome()
    {
        if (m_had)
            qputenv("XDG_STATE_HOME", m_old);
        else
            qunsetenv("XDG_STATE_HOME");
    }

private:
    QByteArray m_old;
    bool m_had;
};

RecordTable oneDay()
{
    RecordTable t;
    t[0].f = { "2026", "04", "20", "rescued", "", "" };
    return t;
}

const QDateTime kEnd(QDate(2026, 4, 15), QTime(10, 0, 0));

// A copy is the user's alone (0600) in a folder that is the user's alone (0700), one an earlier start left
// open included; beside the data file (when the state folder cannot be written) the copy is private and the
// user's own folder keeps its mode. A name taken by a link, even one to nothing elsewhere, is passed over
// and nothing is written through it.
TEST(RescueCopy, ACopyIsTheUsersAloneAndTakesNoTakenName)
{
    struct Case
    {
        const char *name;
        enum { Missing, OpenFolder, Unusable } state;
    };
    const Case cases[] = {
        { "no state folder yet", Case::Missing },
        { "a state folder open to all", Case::OpenFolder },
        { "the state folder cannot be written", Case::Unusable },
    };
    const mode_t oldMask = ::umask(022);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        QTemporaryDir home, other;
        const QString stateHome = home.filePath(QStringLiteral("state"));
        if (c.state == Case::OpenFolder) {
            ASSERT_TRUE(QDir().mkpath(stateHome + QStringLiteral("/Hiyomi")));
            ::chmod(QFile::encodeName(stateHome + QStringLiteral("/Hiyomi")).constData(), 0755);
        }
        if (c.state == Case::Unusable) {
            QFile f(stateHome);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        StateHome env(stateHome);
        const QString folder
            = c.state == Case::Unusable ? data.path() : stateHome + QStringLiteral("/Hiyomi");
        ::chmod(QFile::encodeName(data.path()).constData(), 0755);
        // A name taken by a link to nothing in another folder, where the folder is there to hold one.
        const bool linked = c.state != Case::Missing;
        const QString missing = other.filePath(QStringLiteral("missing.CSV"));
        const QString first = folder + QStringLiteral("/Hiyomi-rescue-20260415-100000.CSV");
        if (linked) {
            ASSERT_EQ(
                ::symlink(QFile::encodeName(missing).constData(), QFile::encodeName(first).constData()), 0);
        }
        DataFileTarget target;
        target.path = data.modelPath(QStringLiteral("Hiyomi.CSV"));

        QString error;
        const QString copy = rescue::writeCopy(oneDay(), target, kEnd, &error);

        EXPECT_EQ(copy, linked ? folder + QStringLiteral("/Hiyomi-rescue-20260415-100000-2.CSV") : first)
            << error.toStdString();
        EXPECT_EQ(modeOf(copy), mode_t(0600));
        EXPECT_EQ(modeOf(folder), c.state == Case::Unusable ? mode_t(0755) : mode_t(0700));
        if (c.state == Case::Missing) {
            EXPECT_EQ(modeOf(stateHome), mode_t(0700));
        }
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("2026,04,20,rescued"));
        EXPECT_FALSE(QFileInfo::exists(missing));
        EXPECT_EQ(QFileInfo(first).isSymLink(), linked);
    }
    ::umask(oldMask);
}

DataFileTarget targetFor(const TempDir &dir, const char *name)
{
    DataFileTarget t;
    t.path = dir.modelPath(QString::fromLatin1(name));
    return t;
}

// The start of a data file names only its own copies (and those of no recorded data file): the data file,
// the folder, the newest few by name and how many more, and what to do; "Yes" opens the folder. Another data
// file's copies wait for that file's start; a copy is named once.
TEST(RescueCopy, TheStartBoxNamesAFewCopiesOfItsOwnDataFileAndOpensTheirFolder)
{
    TempDir data;
    QTemporaryDir home;
    StateHome env(home.path());
    const QString folder = home.path() + QStringLiteral("/Hiyomi");
    const DataFileTarget a = targetFor(data, "A.CSV"), b = targetFor(data, "B.CSV");
    // Five ends of A, three of them within one second.
    for (int k : { 0, 0, 0, 1, 1 })
        ASSERT_FALSE(rescue::writeCopy(oneDay(), a, kEnd.addSecs(k)).isEmpty());
    ASSERT_FALSE(rescue::writeCopy(oneDay(), b, kEnd.addSecs(60)).isEmpty());
    // A copy whose data file is not recorded is named at any start.
    {
        QFile f(folder + QStringLiteral("/Hiyomi-rescue-20260101-000000.CSV"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    std::vector<QUrl> opened;
    const shellopen::Handler previous = shellopen::setHandler([&opened](const QUrl &u) {
        opened.push_back(u);
        return true;
    });

    struct Step
    {
        const char *name;
        const DataFileTarget &target;
        int answer;
        QStringList says;
        QStringList saysNot;
        bool opens;
    };
    const Step steps[] = {
        { "B's start", b, msgbox::IdNo,
            { data.file("B.CSV"), folder, QStringLiteral("Hiyomi-rescue-20260415-100100.CSV"),
                QStringLiteral(u"（記録がありません）"),
                QStringLiteral("Hiyomi-rescue-20260101-000000.CSV") },
            { data.file("A.CSV"), QStringLiteral("Hiyomi-rescue-20260415-100000"), QStringLiteral(u"ほか") },
            false },
        { "A's start", a, msgbox::IdYes,
            { data.file("A.CSV"), folder,
                QStringLiteral(u"Hiyomi-rescue-20260415-100001-2.CSV\n　Hiyomi-rescue-20260415-100001.CSV\n"
                               u"　Hiyomi-rescue-20260415-100000-3.CSV\n　ほか 2 件"),
                QStringLiteral(u"テキストエディタ") },
            { data.file("B.CSV"), QStringLiteral("Hiyomi-rescue-20260415-100000.CSV"),
                QStringLiteral("Hiyomi-rescue-20260415-100000-2.CSV"), QStringLiteral(u"記録がありません") },
            true },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        MessageRecorder rec;
        rec.answers = { step.answer };
        opened.clear();
        rescue::showUnshown(step.target, nullptr);
        ASSERT_EQ(rec.boxes.size(), 1u);
        const QString said = rec.boxes[0].text;
        EXPECT_EQ(rec.boxes[0].buttons, msgbox::Buttons::YesNo);
        for (const QString &s : step.says)
            EXPECT_TRUE(said.contains(s)) << s.toStdString() << "\n" << said.toStdString();
        for (const QString &s : step.saysNot)
            EXPECT_FALSE(said.contains(s)) << s.toStdString() << "\n" << said.toStdString();
        EXPECT_EQ(
            opened, step.opens ? std::vector<QUrl> { QUrl::fromLocalFile(folder) } : std::vector<QUrl> {});
    }
    MessageRecorder again;
    rescue::showUnshown(a, nullptr);
    rescue::showUnshown(b, nullptr);
    EXPECT_TRUE(again.boxes.empty()) << again.texts().join("|").toStdString();
    shellopen::setHandler(previous);
}

// "Yes" where no program of the desktop opens folders: the user is told which folder to open, rather than
// nothing happening.
TEST(RescueCopy, AFolderNoProgramOpensIsNamedInABox)
{
    TempDir data;
    QTemporaryDir home;
    StateHome env(home.path());
    const DataFileTarget a = targetFor(data, "A.CSV");
    ASSERT_FALSE(rescue::writeCopy(oneDay(), a, kEnd).isEmpty());
    const shellopen::Handler previous = shellopen::setHandler([](const QUrl &) { return false; });
    MessageRecorder rec;
    rec.answers = { msgbox::IdYes };
    rescue::showUnshown(a, nullptr);
    shellopen::setHandler(previous);
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_TRUE(
        rec.boxes[1].text.startsWith(QStringLiteral(u"控えのフォルダを開くことができませんでした。")));
    EXPECT_TRUE(rec.boxes[1].text.contains(home.path() + QStringLiteral("/Hiyomi")));
}

// Only the copies' own names count, in either case: not the marks beside them, other files, a folder or a
// link that carries such a name.
TEST(RescueCopy, OnlyCopyNamesAreFound)
{
    TempDir dir;
    for (const char *name : { "Hiyomi-rescue-20260101-000000.CSV", "hiyomi-rescue-20260102-000000.csv",
             "HIYOMI-RESCUE-20260103-000000.HYRC", "Hiyomi-rescue-20260103-000000.CSV.shown",
             "Hiyomi-rescue-20260103-000000.CSV.from", "Hiyomi-rescue-20260104-000000.txt",
             "Hiyomi-rescue.CSV", "xHiyomi-rescue-20260105-000000.CSV", "Hiyomi.CSV" })
        dir.writeBytes(QString::fromLatin1(name), "");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Hiyomi-rescue-20260106-000000.CSV")));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("Hiyomi.CSV")),
        dir.file(QStringLiteral("Hiyomi-rescue-20260107-000000.hyrc"))));
    QStringList found;
    for (const rescue::Copy &c : rescue::findUnshown({ dir.path() }, dir.file(QStringLiteral("Hiyomi.CSV"))))
        found << QFileInfo(c.path).fileName();
    found.sort();
    EXPECT_EQ(found.join(QLatin1Char('|')).toStdString(),
        "HIYOMI-RESCUE-20260103-000000.HYRC|Hiyomi-rescue-20260101-000000.CSV|"
        "hiyomi-rescue-20260102-000000.csv");
}

// The night the clocks are put back, the hour from 2:00 runs twice: a copy written at the second 2:10 is
// newer than one of the first 2:30, though its name reads earlier. The newest is named first all the same.
TEST(RescueCopy, CopiesOfTheHourThatRunsTwiceAreListedNewestFirst)
{
    TempDir data;
    QTemporaryDir home;
    StateHome env(home.path());
    const DataFileTarget a = targetFor(data, "A.CSV");
    const QDate night(2026, 10, 25);
    const QString older = rescue::writeCopy(oneDay(), a, QDateTime(night, QTime(2, 30, 0)));
    const QString newer = rescue::writeCopy(oneDay(), a, QDateTime(night, QTime(2, 10, 0)));
    ASSERT_FALSE(older.isEmpty());
    ASSERT_FALSE(newer.isEmpty());
    // As the two ends wrote them, forty minutes apart.
    const auto setWritten = [](const QString &path, time_t at) {
        const timespec times[2] = { { at, 0 }, { at, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    setWritten(older, 1793061000);
    setWritten(newer, 1793061000 + 40 * 60);
    const std::vector<rescue::Copy> found = rescue::findUnshown(rescue::folders(a), rescue::dataFileOf(a));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path.toStdString(), newer.toStdString());
    EXPECT_EQ(found[1].path.toStdString(), older.toStdString());
}

// Many copies: the box comes at once, with nothing written before it (a file a copy, each waiting for the
// disk, held the window black for seconds). The copies count as shown only once the user has answered: a box
// an end request closed or answered, or one a crash took away, comes again at the next start, as each copy's
// own message promised.
TEST(RescueCopy, TheBoxOfManyCopiesComesAtOnceAndOnlyAnAnswerMarksThemShown)
{
    TempDir data;
    QTemporaryDir home;
    StateHome env(home.path());
    const QString folder = home.path() + QStringLiteral("/Hiyomi");
    const DataFileTarget target = targetFor(data, "Hiyomi.CSV");
    // Written as an end writes them, without waiting for the disk, so the fixture costs no time of its own.
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int k = 0; k < 151; ++k) {
        const QString name
            = folder + QStringLiteral("/Hiyomi-rescue-20260415-%1.CSV").arg(100000 + k);
        QFile copy(name), from(name + QStringLiteral(".from"));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly) && from.open(QIODevice::WriteOnly));
        copy.write("2026,04,20,rescued\r\n");
        from.write(rescue::dataFileOf(target).toUtf8());
    }
    const shellopen::Handler previousOpen = shellopen::setHandler([](const QUrl &) { return true; });
    auto marks = [&folder] { return QDir(folder).entryList({ QStringLiteral("*.shown") }, QDir::Files).size(); };
    // What finding the copies costs on this machine now; the box may take a few times that, but not the
    // seconds a write for each copy takes.
    QElapsedTimer scan;
    scan.start();
    ASSERT_EQ(rescue::findUnshown(rescue::folders(target), rescue::dataFileOf(target)).size(), 151u);
    const qint64 budget = 3 * scan.elapsed() + 700;

    struct Start
    {
        const char *name;
        bool onTheWayOut; // an end signal came before the box (whose text then goes to standard error)
        bool endRequested; // an end signal arrives while the box is up and closes it
        int boxes;
        qsizetype marksAfter;
    };
    const Start starts[] = {
        { "the program is ending already", true, false, 1, 0 },
        { "an end closes the box", false, true, 1, 0 },
        { "the user answers", false, false, 1, 151 },
        { "a later start", false, false, 0, 151 },
    };
    for (const Start &s : starts) {
        SCOPED_TRACE(s.name);
        MessageRecorder rec;
        rec.answers = { msgbox::IdNo };
        QElapsedTimer clock;
        qint64 toBox = -1;
        qsizetype marksWhileUp = -1;
        rec.whileUp = [&](const msgbox::Request &) {
            toBox = clock.elapsed();
            marksWhileUp = marks();
            if (s.endRequested)
                endrequest::note(false);
        };
        if (s.onTheWayOut)
            endrequest::note(true);
        clock.start();
        rescue::showUnshown(target, nullptr);
        endrequest::withdraw();
        ASSERT_EQ(int(rec.boxes.size()), s.boxes);
        if (s.boxes > 0) {
            EXPECT_LT(toBox, budget) << "ms on the window's thread before the box";
            EXPECT_EQ(marksWhileUp, 0);
            EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral(u"ほか 148 件")))
                << rec.boxes[0].text.toStdString();
        }
        EXPECT_EQ(marks(), s.marksAfter);
    }
    shellopen::setHandler(previousOpen);
}

// The real box with a hundred and fifty copies fits on the screen, its buttons in reach.
TEST(RescueCopy, TheBoxOfManyCopiesFitsTheScreen)
{
    TempDir data;
    QTemporaryDir home;
    StateHome env(home.path());
    const DataFileTarget target = targetFor(data, "Hiyomi.CSV");
    for (int k = 0; k < 151; ++k)
        ASSERT_FALSE(rescue::writeCopy(oneDay(), target, kEnd.addSecs(k)).isEmpty());
    const msgbox::Handler previous = msgbox::setHandler({});
    const shellopen::Handler previousOpen = shellopen::setHandler([](const QUrl &) { return true; });
    QRect box, screen, button; // button: around all the box's buttons
    bool seen = false;
    QTimer::singleShot(300, [&] {
        auto *mb = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!mb)
            return;
        seen = true;
        box = mb->frameGeometry();
        screen = mb->screen()->availableGeometry();
        for (QAbstractButton *b : mb->buttons())
            button |= QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
        QAbstractButton *no = mb->button(QMessageBox::No);
        QTest::mouseClick(no ? no : mb->buttons().front(), Qt::LeftButton);
    });
    // Should the box not be found, the watchdog closes whatever is modal so the run goes on.
    QTimer::singleShot(3000, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    rescue::showUnshown(target, nullptr);
    msgbox::setHandler(previous);
    shellopen::setHandler(previousOpen);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(screen.contains(box)) << box.height() << " px high on a screen of " << screen.height();
    EXPECT_TRUE(screen.contains(button));
}

} // namespace
