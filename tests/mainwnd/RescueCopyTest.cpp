// Rescue copies: what an end could not save, kept where only the user can read it and named at the next
// start of the data file it belongs to.
#include "mainwnd/RescueCopy.h"

#include "tests/common/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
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

} // namespace
