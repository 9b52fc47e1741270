#include "platform/WindowLink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/common/PrivateRuntimeDir.h"
#include <link.h>
#include <memory>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString kCaption = QStringLiteral("devididV12.0");

using WindowLinkTest = PrivateRuntimeDir;

// What a crashed program leaves: a socket file that nobody listens on.
void leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    ASSERT_LT(std::size_t(p.size()), sizeof addr.sun_path);
    memcpy(addr.sun_path, p.constData(), p.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
}

TEST_F(WindowLinkTest, RequestsReachTheServer)
{
    WindowLinkServer server;
    ASSERT_TRUE(server.listen(kCaption));
    QSignalSpy spy(&server, &WindowLinkServer::commandReceived);
    EXPECT_TRUE(windowlink::exists(kCaption));
    EXPECT_TRUE(windowlink::exists(QStringLiteral("DEVIDIDv12.0"))) << "captions compare ignoring case";
    for (int command : { windowlink::ScMinimize, windowlink::ScRestore, windowlink::ScClose }) {
        ASSERT_TRUE(windowlink::post(kCaption, command));
        ASSERT_TRUE(spy.count() > 0 || spy.wait(2000));
        EXPECT_EQ(spy.takeFirst().at(0).toInt(), command);
    }
    // A request that is not one of ours is dropped.
    ASSERT_TRUE(windowlink::post(kCaption, 0x1234));
    EXPECT_FALSE(spy.wait(300));
}

TEST_F(WindowLinkTest, SocketIsPrivateToTheUser)
{
    WindowLinkServer server;
    ASSERT_TRUE(server.listen(kCaption));
    const QFile::Permissions p = QFileInfo(windowlink::serverPath(kCaption)).permissions();
    EXPECT_FALSE(p & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup));
}

TEST_F(WindowLinkTest, NothingRunningAnswersAtOnce)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(windowlink::exists(kCaption));
    EXPECT_FALSE(windowlink::post(kCaption, windowlink::ScClose));

    leaveStaleSocket(windowlink::serverPath(kCaption));
    EXPECT_FALSE(windowlink::exists(kCaption));
    EXPECT_FALSE(windowlink::post(kCaption, windowlink::ScClose));
    EXPECT_LT(clock.elapsed(), 1000);

    // The next calendar takes the stale file over.
    WindowLinkServer server;
    EXPECT_TRUE(server.listen(kCaption));
    EXPECT_TRUE(windowlink::exists(kCaption));
}

TEST_F(WindowLinkTest, LiveServerIsNotTakenOver)
{
    WindowLinkServer first;
    ASSERT_TRUE(first.listen(kCaption));
    WindowLinkServer second;
    EXPECT_FALSE(second.listen(kCaption));
    QSignalSpy spy(&first, &WindowLinkServer::commandReceived);
    ASSERT_TRUE(windowlink::post(kCaption, windowlink::ScMinimize));
    EXPECT_TRUE(spy.count() > 0 || spy.wait(2000));
}

TEST_F(WindowLinkTest, ClosingLeavesALaterServersSocket)
{
    auto first = std::make_unique<WindowLinkServer>();
    ASSERT_TRUE(first->listen(kCaption));
    // The file went (a clean-up of the runtime folder) and the next calendar came up meanwhile.
    ASSERT_TRUE(QFile::remove(windowlink::serverPath(kCaption)));
    WindowLinkServer second;
    ASSERT_TRUE(second.listen(kCaption));
    first.reset();
    QSignalSpy spy(&second, &WindowLinkServer::commandReceived);
    ASSERT_TRUE(windowlink::post(kCaption, windowlink::ScRestore));
    EXPECT_TRUE(spy.count() > 0 || spy.wait(2000));
}

// The link rides on the C library's sockets: a network library would be loaded and bound at every start
// (with the authentication and proxy libraries it brings) for one line between two local programs.
TEST(WindowLinkLibraries, NoNetworkLibraryIsLoaded)
{
    bool network = false;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("libQt6Network") != std::string_view::npos)
                *static_cast<bool *>(data) = true;
            return 0;
        },
        &network);
    EXPECT_FALSE(network);
}

} // namespace
