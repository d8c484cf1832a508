#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "base/debug.h"
#include "fixtures.h"

namespace {

// Runs the log probe (a program that writes one log line) in `dir`.
int RunProbeIn(const std::string& dir)
{
    std::string command = "cd '" + dir + "' && '" LOG_PROBE "'";
    return system(command.c_str());
}

TEST(LogPrefix, NamesFileAndLineOfTheStatement)
{
    std::ostringstream out;
    int line = __LINE__ + 1;
    out << LOG_AT << "Framerate count = " << 0;
    EXPECT_EQ(out.str(), "(" + std::string(__FILE__) + ":" + std::to_string(line) + ") Framerate count = 0");
}

TEST(LogFile, EachRunStartsEmpty)
{
    TempDir dir;
    WriteTextFile(dir.file("debug.txt"), "a line from an older run\n");
    ASSERT_EQ(RunProbeIn(dir.path()), 0);
    ASSERT_EQ(RunProbeIn(dir.path()), 0);
    std::string text = ReadTextFile(dir.file("debug.txt"));
    EXPECT_EQ(text.find("older run"), std::string::npos);
    // Exactly one line: the second run's.
    EXPECT_EQ(text.find("probe 42\n"), text.size() - 9);
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    EXPECT_EQ(text.substr(0, 1), "(");
    EXPECT_NE(text.find("log_probe.cpp:"), std::string::npos);
}

// A line written at once from another thread lands after what the log
// already holds, and what the log writes next lands after it.
TEST(LogFile, LinesWrittenAtOnceKeepTheirPlace)
{
    TempDir dir;
    OpenLog(dir.file("debug.txt"));
    debug << "first" << std::endl;
    LogLineNow("here.cpp", 7, "second");
    debug << "third" << std::endl;
    EXPECT_EQ(ReadTextFile(dir.file("debug.txt")), "first\n(here.cpp:7) second\nthird\n");
    OpenLog(dir.file("debug.txt"));
    LogLineNow("here.cpp", 8, "alone");
    EXPECT_EQ(ReadTextFile(dir.file("debug.txt")), "(here.cpp:8) alone\n");
    debug.close();
}

TEST(LogFile, UncreatableLogIsIgnored)
{
    // A folder where the log file should be: it cannot be opened for
    // writing, and the program runs on normally.
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("debug.txt").c_str(), 0755), 0);
    EXPECT_EQ(RunProbeIn(dir.path()), 0);
    struct stat info;
    ASSERT_EQ(stat(dir.file("debug.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

// The reasons the loaders give the log when a file will not open.
TEST(OpenProblem, SaysWhyAFileCannotBeRead)
{
    TempDir dir;
    WriteTextFile(dir.file("there.txt"), "1 2 3\n");
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir.file("there.txt"), ""},
        {dir.file("missing.txt"), "No such file or directory"},
        {dir.file("there.txt/below"), "Not a directory"},
        {dir.file("folder"), "Is a directory"},
        {"", "no file name: the list that names it ends early"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(OpenProblem(c.path.c_str()), c.reason);
    }
}

}  // namespace
