/*
 * Checks ParseCommandLine() with a table of argument lists, and the usage and version texts for
 * what they must contain. The current folder is passed in as a fixed string, so the expected paths
 * do not depend on where the tests run.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace kuvo {
namespace {

TEST(CommandLineTest, OptionsAndFiles)
{
    struct Case {
        const char *what;
        QStringList arguments;
        bool help, version, newInstance;
        QStringList files;
        bool error;
    };
    const QString here = QStringLiteral("/home/u/docs");
    // Relative names are joined to the given folder and then tidied: "../x/./c.txt" from
    // /home/u/docs becomes /home/u/x/c.txt. After "--" every argument is a file, even "--help".
    // The last row shows that an unknown option sets the error but does not stop the files after
    // it from being collected.
    const Case cases[] = {
        {"nothing", {}, false, false, false, {}, false},
        {"relative and absolute files, in order",
         {"b.txt", "/tmp/a.txt", "../x/./c.txt"}, false, false, false,
         {"/home/u/docs/b.txt", "/tmp/a.txt", "/home/u/x/c.txt"}, false},
        {"Japanese names", {"日本語.txt"}, false, false, false, {"/home/u/docs/日本語.txt"}, false},
        {"help", {"--help"}, true, false, false, {}, false},
        {"short help", {"-h"}, true, false, false, {}, false},
        {"version", {"--version"}, false, true, false, {}, false},
        {"a new instance with a file", {"--new-instance", "a.txt"}, false, false, true, {"/home/u/docs/a.txt"}, false},
        {"a file named like an option after --", {"--", "--help", "-"}, false, false, false,
         {"/home/u/docs/--help", "/home/u/docs/-"}, false},
        {"a lone dash is a file name", {"-"}, false, false, false, {"/home/u/docs/-"}, false},
        {"an unknown option", {"--frobnicate", "a.txt"}, false, false, false, {"/home/u/docs/a.txt"}, true},
    };
    // EXPECT and not ASSERT, so one failing row does not hide the rows after it.
    for (const Case &c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments, here);
        EXPECT_EQ(line.help, c.help) << c.what;
        EXPECT_EQ(line.version, c.version) << c.what;
        EXPECT_EQ(line.newInstance, c.newInstance) << c.what;
        EXPECT_EQ(line.files, c.files) << c.what;
        // Only whether there is an error text is compared, not its wording.
        EXPECT_EQ(!line.error.isEmpty(), c.error) << c.what;
    }
}

TEST(CommandLineTest, UsageNamesEveryOption)
{
    // FILE is the usage text's word for a file argument, not an option.
    for (const char *option : {"--new-instance", "--help", "--version", "FILE"})
        EXPECT_TRUE(UsageText().contains(QLatin1String(option))) << option;
    EXPECT_TRUE(VersionText().startsWith(QStringLiteral("KUVO TEXT EDITOR ")));
}

} // namespace
} // namespace kuvo
