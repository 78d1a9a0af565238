// The real program started offscreen in a sandbox of its own (home and runtime folder), as other
// local users and later starts see it.

#include "app/SingleInstance.h"
#include "support/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace {

const QString kevra = QStringLiteral(KEVRA_BINARY_DIR "/kevra");

class ProgramStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("c")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        first.setProcessEnvironment(environment);
        second.setProcessEnvironment(environment);
    }

    void TearDown() override
    {
        ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
        first.kill();
        first.waitForFinished(5000);
    }

    void startFirst(const QStringList& arguments)
    {
        first.start(kevra, arguments);
        for (int i = 0; i < 300 && !QFile::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(QFile::exists(socket)) << first.readAllStandardError().toStdString();
    }

    TemporaryFolder folder{QStringLiteral("start")};
    const QString runtime = folder.filePath(QStringLiteral("run"));
    const QString socket = runtime + QStringLiteral("/kevra.socket");
    QProcess first;
    QProcess second;
};

TEST_F(ProgramStartTest, PasswordOfTheAddressLeavesTheProcessList)
{
    startFirst({QStringLiteral("ftp://alice:hunter2@127.0.0.1:1/")});
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(first.processId()));
    ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
    const QByteArray arguments = commandLine.readAll();
    EXPECT_TRUE(arguments.contains("ftp://alice:") && !arguments.contains("hunter2"))
        << arguments.toStdString();
}

// A stopped instance answers nobody but still holds its lock: a later start waits, ends, and
// leaves the socket to the first.
TEST_F(ProgramStartTest, LaterStartBesideAStoppedInstanceEnds)
{
    startFirst({});
    ::kill(static_cast<pid_t>(first.processId()), SIGSTOP);
    second.start(kevra, {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 1);
    ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
    EXPECT_TRUE(SingleInstance(socket).handOver(QString(), std::chrono::milliseconds(5000)));
}

} // namespace
