#include "app/SingleInstance.h"
#include "support/TemporaryFolder.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

// The real program, offscreen, with a home and runtime folder of its own: the password of its
// address leaves the process list, and a later start beside it, stopped, waits and ends alone.
TEST(ProgramStartTest, PasswordLeavesTheProcessListAndAStoppedInstanceStaysTheOnlyOne)
{
    TemporaryFolder folder(QStringLiteral("start"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        environment.insert(QLatin1String(name), folder.path());
    QProcess first; // killed, stopped or not, when the test ends
    QProcess later;
    first.setProcessEnvironment(environment);
    later.setProcessEnvironment(environment);
    first.start(QStringLiteral(KEVRA_BINARY_DIR "/kevra"),
                {QStringLiteral("ftp://alice:hunter2@127.0.0.1:1/")});
    const QString socket = folder.filePath(QStringLiteral("kevra.socket"));
    for (int i = 0; i < 300 && !QFile::exists(socket); ++i)
        QThread::msleep(50);
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(first.processId()));
    ASSERT_TRUE(QFile::exists(socket) && commandLine.open(QIODevice::ReadOnly));
    const QByteArray arguments = commandLine.readAll();
    EXPECT_TRUE(arguments.contains("ftp://alice:") && !arguments.contains("hunter2"));

    ::kill(static_cast<pid_t>(first.processId()), SIGSTOP);
    later.start(QStringLiteral(KEVRA_BINARY_DIR "/kevra"), QStringList());
    ASSERT_TRUE(later.waitForFinished(20000));
    EXPECT_EQ(later.exitCode(), 1);
    ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
    EXPECT_TRUE(SingleInstance(socket).handOver(QString(), std::chrono::milliseconds(5000)));
}
