#include "platform/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/common/FileSizeLimit.h"
#include "tests/common/PrivateRuntimeDir.h"

namespace {

using InstanceLockTest = PrivateRuntimeDir;

TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstLetsGo)
{
    InstanceLock first(QStringLiteral("NenrinInstance"));
    InstanceLock second(QStringLiteral("NenrinInstance"));
    InstanceLock other(QStringLiteral("HiyomiInstance"));
    ASSERT_TRUE(first.tryAcquire());
    EXPECT_EQ(QFileInfo(first.lockPath()).absolutePath(), QDir(m_runtime.path()).absolutePath());
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_TRUE(other.tryAcquire()) << "the two programs lock apart";
    first.release();
    EXPECT_TRUE(second.tryAcquire());
}

TEST_F(InstanceLockTest, LockOfADeadProcessDoesNotBlock)
{
    // A process that took the lock and died without cleaning up: its file names a pid that is gone.
    QProcess child;
    child.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(child.waitForFinished(5000));
    const qint64 deadPid = child.processId() ? child.processId() : 999999;
    InstanceLock probe(QStringLiteral("NenrinInstance"));
    {
        QFile f(probe.lockPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(deadPid) + "\nNenrin\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    EXPECT_TRUE(probe.tryAcquire());
}

TEST_F(InstanceLockTest, RuntimeFolderFallsBackWhenTheVariableIsUnsafe)
{
    QTemporaryDir open;
    QFile::setPermissions(open.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther
            | QFile::ExeOther);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
    const QString folder = InstanceLock::runtimeFolder();
    EXPECT_NE(folder, open.path());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// A runtime folder that looks private but takes no file (here one of the kernel's own, which neither mode
// bits nor root's rights tell) is passed over for the next folder, where the lock works.
TEST_F(InstanceLockTest, ARuntimeFolderThatTakesNoFileIsPassedOver)
{
    QTemporaryDir tmp;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qputenv("XDG_RUNTIME_DIR", "/proc/self/fd");
    const QString folder = InstanceLock::runtimeFolder();
    EXPECT_TRUE(folder.startsWith(tmp.path())) << folder.toStdString();
    InstanceLock lock(QStringLiteral("HiyomiInstance"));
    EXPECT_EQ(lock.acquire(), InstanceLock::Outcome::Acquired);
    lock.release();
    qputenv("TMPDIR", oldTmp);
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
}

// Only another holder means another copy runs: a lock file that cannot be written (the disk is full) is a
// failure of its own.
TEST_F(InstanceLockTest, ALockFileThatCannotBeWrittenIsNotAnotherHolder)
{
    InstanceLock lock(QStringLiteral("NenrinInstance"));
    {
        FileSizeLimit full(0);
        ASSERT_TRUE(full.active());
        EXPECT_EQ(lock.acquire(), InstanceLock::Outcome::Failed);
    }
    InstanceLock other(QStringLiteral("NenrinInstance"));
    ASSERT_EQ(other.acquire(), InstanceLock::Outcome::Acquired);
    EXPECT_EQ(lock.acquire(), InstanceLock::Outcome::HeldElsewhere);
}

} // namespace
