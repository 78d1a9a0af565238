#include "app/CommandLine.h"

#include "support/NamedCases.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namedcases::caseName;
using namedcases::operator<<;

struct UrlCase {
    const char* name;
    const char* text;
    const char* expected; // host|port|user|password|path
};

class UsableUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UsableUrlTest, FieldsAreDecoded)
{
    const CommandLine command = CommandLine::parse({QString::fromUtf8(GetParam().text)});
    ASSERT_TRUE(command.url) << command.error.toStdString();
    const FtpUrl& url = *command.url;
    EXPECT_EQ(QStringList({url.host, QString::number(url.port), url.user, url.password, url.path})
                  .join(QLatin1Char('|')),
              QString::fromUtf8(GetParam().expected));
    EXPECT_EQ(command.urlText, QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Urls, UsableUrlTest,
    ::testing::Values(
        UrlCase{"HostOnly", "ftp://Example.com", "example.com|21|anonymous|kevra@|"},
        UrlCase{"Everything", "ftp://alice:s3cret@ftp.example.com:2121/pub/docs/",
                "ftp.example.com|2121|alice|s3cret|/pub/docs"},
        UrlCase{"UserWithoutPassword", "ftp://bob@host/", "host|21|bob||"},
        UrlCase{"PercentEscapes", "ftp://us%40er:p%3Aw%2Fd%20x@host/%E6%96%87%E6%A1%A3/a%20b%23c",
                "host|21|us@er|p:w/d x|/文档/a b#c"},
        UrlCase{"UnescapedChinese", "ftp://host/文档", "host|21|anonymous|kevra@|/文档"},
        UrlCase{"Ipv6Literal", "ftp://u:p@[::1]:2121/x", "::1|2121|u|p|/x"},
        UrlCase{"SshPortByDefault", "sftp://alice@host/srv/文档", "host|22|alice||/srv/文档"}),
    caseName);

struct SchemeCase {
    const char* name;
    const char* text;
    TlsMode mode;
    const char* server; // as the server box shows it
};

class UrlSchemeTest : public ::testing::TestWithParam<SchemeCase> {};

// The scheme stays with the host, so the session the address opens keeps to it.
TEST_P(UrlSchemeTest, KeepsTheSchemeWithTheServer)
{
    const CommandLine command = CommandLine::parse({QString::fromUtf8(GetParam().text)});
    ASSERT_TRUE(command.url) << command.error.toStdString();
    EXPECT_EQ(command.url->tlsMode, GetParam().mode);
    EXPECT_EQ(command.url->server(), QString::fromUtf8(GetParam().server));
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, UrlSchemeTest,
    ::testing::Values(
        SchemeCase{"Plain", "ftp://u:p@Example.com:2121/pub", TlsMode::Plain, "ftp://example.com"},
        SchemeCase{"Required", "ftpes://u:p@example.com:2121/pub", TlsMode::Required,
                   "ftpes://example.com"},
        SchemeCase{"RequiredInCapitals", "FTPES://example.com", TlsMode::Required,
                   "ftpes://example.com"},
        SchemeCase{"RequiredIpv6", "ftpes://[::1]:990/", TlsMode::Required, "ftpes://[::1]"},
        SchemeCase{"Sftp", "SFTP://u@[::1]:2222/", TlsMode::Plain, "sftp://[::1]"}),
    caseName);

struct RefusedCase {
    const char* name;
    QStringList arguments;
};

class RefusedArgumentsTest : public ::testing::TestWithParam<RefusedCase> {};

// One line, never repeating a password from the address.
TEST_P(RefusedArgumentsTest, FailWithOneLine)
{
    const CommandLine command = CommandLine::parse(GetParam().arguments);
    EXPECT_EQ(command.action, CommandLine::Action::Fail);
    EXPECT_FALSE(command.error.isEmpty() || command.error.contains(QLatin1Char('\n')) ||
                 command.error.contains(QStringLiteral("hunter2")));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedArgumentsTest,
    ::testing::Values(RefusedCase{"UnknownOption", {QStringLiteral("-x")}},
                      RefusedCase{"OtherScheme", {QStringLiteral("http://u:hunter2@host/")}},
                      RefusedCase{"NoHost", {QStringLiteral("ftp://")}},
                      RefusedCase{"ImplicitTls", {QStringLiteral("ftps://u:hunter2@host/")}},
                      RefusedCase{"RequiredWithoutHost", {QStringLiteral("ftpes:///pub")}},
                      RefusedCase{"PortZero", {QStringLiteral("ftp://host:0/")}},
                      RefusedCase{"UnclosedBracket", {QStringLiteral("ftp://[::1/")}},
                      RefusedCase{"BrokenEscape", {QStringLiteral("ftp://host/%zz")}},
                      RefusedCase{"LineBreakInPath", {QStringLiteral("ftp://h/a%0D%0ADELE%20b")}},
                      RefusedCase{"LineBreakInPassword", {QStringLiteral("ftp://u:hunter2%0A@h/")}},
                      RefusedCase{"Query", {QStringLiteral("ftp://host/a?b")}},
                      RefusedCase{"TwoAddresses",
                                  {QStringLiteral("ftp://one/"), QStringLiteral("ftp://two/")}}),
    caseName);

struct ProgramCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* output; // pattern for stdout, then stderr after a NUL
};

class ProgramArgumentsTest : public ::testing::TestWithParam<ProgramCase> {};

// The real executable, without a display: what it prints must not need one.
TEST_P(ProgramArgumentsTest, PrintsAndExits)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KEVRA_BINARY_DIR "/kevra"), GetParam().arguments);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), GetParam().exitCode);
    const QString output =
        QString::fromUtf8(program.readAllStandardOutput() + '\0' + program.readAllStandardError());
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8(GetParam().output),
                                   QRegularExpression::DotMatchesEverythingOption)
                    .match(output)
                    .hasMatch())
        << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Program, ProgramArgumentsTest,
    ::testing::Values(
        ProgramCase{"Help", {QStringLiteral("--help")}, 0, "^用法: kevra .*--version.*\n\\x00$"},
        ProgramCase{"Version", {QStringLiteral("--version")}, 0, "^KEVRA [0-9]+\\.[0-9.]+\n\\x00$"},
        ProgramCase{"BadAddress",
                    {QStringLiteral("ftp://u:hunter2@host:99999/")},
                    2,
                    "^\\x00kevra: [^\n]*\n用法: kevra (?!.*hunter2)"},
        ProgramCase{"NotAnIpv6Address", {QStringLiteral("ftp://[v1.x]/")}, 2, "^\\x00kevra: "}),
    caseName);

} // namespace
