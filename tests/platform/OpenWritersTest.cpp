// Telling whether a process holds a file open for writing, by a read lease: the writer may be this process,
// another one, or none; and where no lease can tell (no regular file, no file), the answer says so at once.
#include "platform/OpenWriters.h"

#include "tests/common/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using openwriters::Held;

TEST(OpenWriters, AWriterIsSeenWhileItHoldsTheFileAndNotAfter)
{
    TempDir dir;
    dir.writeBytes("a.CSV", "x\r\n");
    const QString file = dir.file("a.CSV");
    const QByteArray native = QFile::encodeName(file);
    EXPECT_EQ(openwriters::heldForWriting(file), Held::No);

    // A reader is no writer; a handle of this process opened for writing is one.
    const int reader = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(openwriters::heldForWriting(file), Held::No);
    const int writer = ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(openwriters::heldForWriting(file), Held::Yes);
    ::close(writer);
    ::close(reader);
    EXPECT_EQ(openwriters::heldForWriting(file), Held::No);

    // Another process that holds it open for appending, as a shell's >> does.
    QProcess child;
    child.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), QStringLiteral("exec 3>>\"$0\"; echo ready; read line"), file });
    ASSERT_TRUE(child.waitForReadyRead(10000));
    EXPECT_EQ(openwriters::heldForWriting(file), Held::Yes);
    // Waited for, it is still held; the wait is bounded.
    QElapsedTimer waited;
    waited.start();
    EXPECT_TRUE(openwriters::stillHeldAfter(file, 200));
    EXPECT_LT(waited.elapsed(), 2000);
    child.write("done\n");
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_FALSE(openwriters::stillHeldAfter(file, 200));

    // The look beside the file leaves nothing there.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("a.CSV") });
}

TEST(OpenWriters, WhatNoLeaseCanTellIsSaidAtOnce)
{
    TempDir dir;
    const QString fifo = dir.file("fifo.CSV");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString cases[] = { fifo, dir.file("missing.CSV"), dir.path() };
    for (const QString &path : cases) {
        SCOPED_TRACE(path.toStdString());
        QElapsedTimer waited;
        waited.start();
        EXPECT_EQ(openwriters::heldForWriting(path), Held::CannotTell);
        EXPECT_FALSE(openwriters::stillHeldAfter(path, 1000));
        EXPECT_LT(waited.elapsed(), 500);
    }
}

} // namespace
