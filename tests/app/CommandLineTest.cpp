#include "app/CommandLine.h"

#include "support/NamedCases.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namedcases::caseName;
using namedcases::operator<<;

struct UrlCase {
    const char* name;
    const char* text;
    const char* host;
    int port;
    const char* user;
    const char* password;
    const char* path;
};

class UsableUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UsableUrlTest, FieldsAreDecoded)
{
    const UrlCase& row = GetParam();
    const CommandLine command = CommandLine::parse({QString::fromUtf8(row.text)});
    ASSERT_EQ(command.action, CommandLine::Action::Start) << command.error.toStdString();
    ASSERT_TRUE(command.url);
    EXPECT_EQ(command.urlText, QString::fromUtf8(row.text));
    EXPECT_EQ(command.url->host, QString::fromUtf8(row.host));
    EXPECT_EQ(command.url->port, row.port);
    EXPECT_EQ(command.url->user, QString::fromUtf8(row.user));
    EXPECT_EQ(command.url->password, QString::fromUtf8(row.password));
    EXPECT_EQ(command.url->path, QString::fromUtf8(row.path));
}

INSTANTIATE_TEST_SUITE_P(
    Urls, UsableUrlTest,
    ::testing::Values(
        UrlCase{"HostOnlyIsAnonymousOnPort21", "ftp://example.com", "example.com", 21, "anonymous",
                "kevra@", ""},
        UrlCase{"UserPasswordPortAndFolder", "ftp://alice:s3cret@ftp.example.com:2121/pub/docs/",
                "ftp.example.com", 2121, "alice", "s3cret", "/pub/docs"},
        UrlCase{"UserWithoutPassword", "ftp://bob@host/", "host", 21, "bob", "", ""},
        UrlCase{"PasswordWithoutUserStaysAnonymous", "ftp://:pw@host", "host", 21, "anonymous",
                "pw", ""},
        UrlCase{"PercentEscapesEverywhere",
                "ftp://us%40er:p%3Aw%2Fd%20x@host/%E6%96%87%E6%A1%A3/a%20b%23c", "host", 21,
                "us@er", "p:w/d x", "/文档/a b#c"},
        UrlCase{"UnescapedChineseFolder", "ftp://host/文档/年度报告", "host", 21, "anonymous",
                "kevra@", "/文档/年度报告"},
        UrlCase{"Ipv6LiteralInBrackets", "ftp://u:p@[::1]:2121/x", "::1", 2121, "u", "p", "/x"},
        UrlCase{"SchemeAndHostInCapitals", "FTP://Host.Example:21", "host.example", 21, "anonymous",
                "kevra@", ""}),
    caseName);

struct RefusedCase {
    const char* name;
    QStringList arguments;
};

class RefusedArgumentsTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedArgumentsTest, FailWithOneLine)
{
    const CommandLine command = CommandLine::parse(GetParam().arguments);
    EXPECT_EQ(command.action, CommandLine::Action::Fail);
    EXPECT_FALSE(command.error.isEmpty());
    EXPECT_FALSE(command.error.contains(QLatin1Char('\n')));
    // The reason must not carry a password from the address back to the screen or a log.
    EXPECT_FALSE(command.error.contains(QStringLiteral("hunter2")));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedArgumentsTest,
    ::testing::Values(
        RefusedCase{"UnknownLongOption", {QStringLiteral("--bogus")}},
        RefusedCase{"UnknownShortOption", {QStringLiteral("-x")}},
        RefusedCase{"OtherScheme", {QStringLiteral("http://u:hunter2@host/")}},
        RefusedCase{"NoScheme", {QStringLiteral("example.com")}},
        RefusedCase{"NoHost", {QStringLiteral("ftp://")}},
        RefusedCase{"PortZero", {QStringLiteral("ftp://host:0/")}},
        RefusedCase{"PortTooLarge", {QStringLiteral("ftp://host:70000/")}},
        RefusedCase{"UnclosedIpv6Bracket", {QStringLiteral("ftp://[::1/")}},
        RefusedCase{"BrokenEscape", {QStringLiteral("ftp://host/%zz")}},
        RefusedCase{"LineBreakInPath", {QStringLiteral("ftp://host/a%0D%0ADELE%20b")}},
        RefusedCase{"LineBreakInPassword", {QStringLiteral("ftp://u:hunter2%0A@host/")}},
        RefusedCase{"Query", {QStringLiteral("ftp://host/a?b")}},
        RefusedCase{"TwoAddresses", {QStringLiteral("ftp://one/"), QStringLiteral("ftp://two/")}}),
    caseName);

TEST(CommandLineTest, HelpAndVersionWinOverEverythingBeforeThem)
{
    EXPECT_EQ(CommandLine::parse({QStringLiteral("ftp://host/"), QStringLiteral("--help")}).action,
              CommandLine::Action::Help);
    EXPECT_EQ(CommandLine::parse({QStringLiteral("--version"), QStringLiteral("--bogus")}).action,
              CommandLine::Action::Version);
    const CommandLine bare = CommandLine::parse({});
    EXPECT_EQ(bare.action, CommandLine::Action::Start);
    EXPECT_FALSE(bare.url);
}

QString projectVersion()
{
    QFile lists(QStringLiteral(KEVRA_SOURCE_DIR "/CMakeLists.txt"));
    if (!lists.open(QIODevice::ReadOnly))
        return QString();
    const auto match = QRegularExpression(QStringLiteral("project\\(kevra VERSION ([0-9.]+)"))
                           .match(QString::fromUtf8(lists.readAll()));
    return match.captured(1);
}

struct ProgramCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* stdoutPattern;
    const char* stderrPattern;
};

class ProgramArgumentsTest : public ::testing::TestWithParam<ProgramCase> {};

// The real executable, without a display: what it prints must not need one.
TEST_P(ProgramArgumentsTest, PrintsAndExits)
{
    const ProgramCase& row = GetParam();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KEVRA_BINARY_DIR "/kevra"), row.arguments);
    ASSERT_TRUE(program.waitForFinished(10000));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), row.exitCode) << err.toStdString();
    QString expectedOut = QString::fromUtf8(row.stdoutPattern);
    expectedOut.replace(QStringLiteral("VERSION"), QRegularExpression::escape(projectVersion()));
    const auto dotAll = QRegularExpression::DotMatchesEverythingOption;
    EXPECT_TRUE(QRegularExpression(expectedOut, dotAll).match(out).hasMatch()) << out.toStdString();
    EXPECT_TRUE(
        QRegularExpression(QString::fromUtf8(row.stderrPattern), dotAll).match(err).hasMatch())
        << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Program, ProgramArgumentsTest,
    ::testing::Values(
        ProgramCase{"Help", {QStringLiteral("--help")}, 0, "^用法: kevra .*--version", "^$"},
        ProgramCase{"Version", {QStringLiteral("--version")}, 0, "^KEVRA VERSION\n$", "^$"},
        ProgramCase{"UnknownOption",
                    {QStringLiteral("--verbose")},
                    2,
                    "^$",
                    "^kevra: 无法识别的选项: --verbose\n用法: kevra "},
        ProgramCase{"BadAddress",
                    {QStringLiteral("ftp://u:hunter2@host:99999/")},
                    2,
                    "^$",
                    "^kevra: [^\n]*\n用法: kevra (?!.*hunter2)"}),
    caseName);

} // namespace
