// Sessions opened from ftp:// addresses, at start-up and handed over by a later start, against
// a real vsftpd that keeps names in UTF-8, as addresses carry them.

#include "app/gui/UrlOpener.h"

#include "app/AnotherStart.h"
#include "app/FtpUrl.h"
#include "config/Configuration.h"
#include "support/ProfileSandbox.h"
#include "support/ScriptedPrompt.h"
#include "support/TemporaryFolder.h"
#include "support/VsftpdServer.h"
#include "view/gui/CftpView.h"
#include "view/gui/FileListModel.h"
#include "view/gui/SessionController.h"

#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class UrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.errorText().toStdString();
        ASSERT_TRUE(QDir().mkpath(server.pubPath() + QStringLiteral("/报告 2026")));
        view.initialUpdate(LoadConfiguration(documents.path()));
        sessions.setNetworkTimeout(std::chrono::milliseconds(5000));
    }

    void TearDown() override
    {
        while (view.sessionTabs()->count() > 0)
            sessions.OnDisconnect();
    }

    QString address(const QString& path) const
    {
        return QStringLiteral("ftp://anonymous:S3cret%21pw@127.0.0.1:%1").arg(server.port()) + path;
    }

    bool waitForRemoteName(const QString& name) const
    {
        const FileListModel* files = view.remoteFiles();
        return QTest::qWaitFor(
            [&] { return !files->match(files->index(0, 0), Qt::DisplayRole, name).isEmpty(); },
            10000);
    }

    const QString password = QStringLiteral("S3cret!pw");
    ProfileSandbox profile;
    TemporaryFolder documents{QStringLiteral("documents")};
    VsftpdServer server{VsftpdOptions{/*utf8Filesystem=*/true}};
    CftpView view;
    ScriptedPrompt prompt;
    SessionController sessions{view, prompt, documents.path()};
    UrlOpener opener{view, view, sessions};
};

TEST_F(UrlOpenerTest, OpensTheAddressFolderOnceLoggedOnAndNeverLogsThePassword)
{
    QFile(server.pubPath() + QStringLiteral("/报告 2026/summary.txt")).open(QIODevice::WriteOnly);
    QString error;
    opener.open(*FtpUrl::parse(address(QStringLiteral("/pub/%E6%8A%A5%E5%91%8A%202026")), error));

    ASSERT_TRUE(waitForRemoteName(QStringLiteral("summary.txt"))) << view.logText().toStdString();
    EXPECT_EQ(view.remotePathText(), QStringLiteral("/pub/报告 2026"));
    EXPECT_EQ(view.sessionTabs()->count(), 1);
    EXPECT_EQ(view.password(), password);
    EXPECT_FALSE(view.logText().contains(password)) << view.logText().toStdString();
}

TEST_F(UrlOpenerTest, HandedOverAddressOpensASecondTab)
{
    TemporaryFolder runtime(QStringLiteral("runtime"));
    const QString socket = runtime.filePath(QStringLiteral("kevra.socket"));
    SingleInstance running(socket);
    ASSERT_TRUE(running.listen());
    QObject::connect(&running, &SingleInstance::requestReceived, &opener, &UrlOpener::openRequest);
    QString error;
    opener.open(*FtpUrl::parse(address(QString()), error));
    ASSERT_TRUE(waitForRemoteName(QStringLiteral("pub")));

    ASSERT_TRUE(handOverFromAnotherStart(socket, address(QStringLiteral("/pub"))));
    ASSERT_TRUE(waitForRemoteName(QStringLiteral("报告 2026")));
    EXPECT_EQ(view.sessionTabs()->count(), 2);
    EXPECT_EQ(view.remotePathText(), QStringLiteral("/pub"));

    // A start without an address only raises the window; an unusable one is noted in the log.
    ASSERT_TRUE(handOverFromAnotherStart(socket, QString()));
    ASSERT_TRUE(handOverFromAnotherStart(socket, QStringLiteral("ftp://127.0.0.1:99999/")));
    QTest::qWait(300);
    EXPECT_EQ(view.sessionTabs()->count(), 2);
    EXPECT_TRUE(
        view.logText().endsWith(QStringLiteral("不是有效的 ftp://、ftpes:// 或 sftp:// 地址\r\n")));
}

} // namespace
