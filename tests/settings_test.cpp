#include <allegro.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "fixtures.h"
#include "platform/settings.h"

namespace {

struct VolumeCase {
    int sound;
    int volume;
};

class EffectVolumeTest : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(EffectVolumeTest, SliderStepsClampedToPlaySampleRange)
{
    ScopedSettings settings;
    WriteSetting("sound", GetParam().sound);
    EXPECT_EQ(EffectVolume(), GetParam().volume);
}

INSTANTIATE_TEST_SUITE_P(Steps, EffectVolumeTest,
                         ::testing::Values(VolumeCase{0, 0}, VolumeCase{1, 25}, VolumeCase{5, 128},
                                           VolumeCase{9, 230}, VolumeCase{10, 255}, VolumeCase{12, 255},
                                           VolumeCase{-3, 0}, VolumeCase{INT_MAX, 255}, VolumeCase{INT_MIN, 0}));

TEST(Settings, MissingKeyReadsZeroAndWritesReachTheFileAtOnce)
{
    ScopedSettings settings;
    EXPECT_EQ(ReadSetting("Level"), 0);
    WriteSetting("Level", 3);
    EXPECT_EQ(ReadSetting("level"), 3);  // keys ignore case
    EXPECT_NE(ReadTextFile(settings.path()).find("Level = 3"), std::string::npos);
}

// What an edited file gives: the value as stored (what a slider shows),
// and the value the game uses.
struct ReadCase {
    const char* name;
    const char* line;
    const char* key;
    int stored;
    int used;
};

class EditedValues : public ::testing::TestWithParam<ReadCase> {};

TEST_P(EditedValues, ReadIntoTheRangesTheGameUses)
{
    const ReadCase& c = GetParam();
    ScopedSettings settings(std::string("[config]\n") + c.line + "\n");
    EXPECT_EQ(ReadStoredSetting(c.key), c.stored);
    EXPECT_EQ(ReadSetting(c.key), c.used);
}

const ReadCase kReadCases[] = {
    {"Plain", "Music = 7", "Music", 7, 7},
    {"KeyCaseIgnored", "music = 7", "Music", 7, 7},
    {"AboveTheSlider", "Music = 15", "music", 15, 10},
    {"NegativeSensitivity", "Sensitivity = -4", "Sensitivity", -4, 0},
    {"HugeSensitivity", "Sensitivity = 2147483647", "Sensitivity", INT_MAX, 10},
    {"HugeSound", "Sound = 2147483647", "sound", INT_MAX, 10},
    {"NegativeLevel", "Level = -5", "Level", -5, 0},
    {"HugeLevelLeavesRoomForOneMore", "Level = 2147483647", "Level", INT_MAX, INT_MAX - 1},
    // Beyond an int: the int's limit, not what is left after wrapping.
    {"LevelBeyondAnInt", "Level = 99999999999999999999", "Level", INT_MAX, INT_MAX - 1},
    {"LevelWrapsToZeroInAnInt", "Level = 4294967296", "Level", INT_MAX, INT_MAX - 1},
    {"FarBelowAnInt", "Music = -99999999999", "Music", INT_MIN, 0},
    {"NotANumber", "Level = lots", "Level", 0, 0},
    {"Empty", "Level =", "Level", 0, 0},
    {"HexAsAllegroReadsIt", "Level = 0x10", "Level", 16, 16},
    {"TrailingText", "Sound = 3 loud", "Sound", 3, 3},
    {"OtherKeysUntouched", "Volume = -8", "Volume", -8, -8},
};

INSTANTIATE_TEST_SUITE_P(File, EditedValues, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BytesCase {
    const char* name;
    std::string bytes;
    std::string safe;
};

class SafeText : public ::testing::TestWithParam<BytesCase> {};

std::string AsciiBytes()
{
    std::string bytes;
    for (int c = 0; c < 0x80; ++c)
        bytes += static_cast<char>(c);
    return bytes;
}

std::string Repeat(const std::string& unit, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

TEST_P(SafeText, OnlyAsciiReachesAllegro)
{
    EXPECT_EQ(SafeSettingsText(GetParam().bytes), GetParam().safe);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, SafeText,
    ::testing::Values(BytesCase{"Ascii", "[config]\nLevel = 2\n", "[config]\nLevel = 2\n"},
                      BytesCase{"EveryAsciiByte", AsciiBytes(), AsciiBytes()},
                      BytesCase{"TwoThreeFourByteForms", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                                "?????????"},
                      // Allegro wrote a byte past its 256-byte line buffer
                      // on this line (seen by valgrind).
                      BytesCase{"LineOf128TwoByteForms", Repeat("\xC3\xA9", 128) + "\n",
                                std::string(256, '?') + "\n"},
                      BytesCase{"SixByteForm", "\xFD\xAC\x90\x8A\x91\x9B", "??????"},
                      BytesCase{"CutOffAtTheEnd", "a = \xE2\x82", "a = ??"},
                      BytesCase{"StrayContinuation", "\x80x", "?x"},
                      BytesCase{"Latin1", "caf\xE9 = 1", "caf? = 1"},
                      BytesCase{"Overlong", "\xC0\xAF", "??"},
                      BytesCase{"Surrogate", "\xED\xA0\x80", "???"},
                      BytesCase{"AboveUnicode", "\xF4\x90\x80\x80", "????"},
                      BytesCase{"LeadThenAscii", "\xE2x", "?x"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files that made Allegro's reader spin for ever: six bytes (a code point
// above 2^30 in its 6-byte UTF-8 form), and 166 bytes of no text that the
// settings fuzzer found. Each is read in a child process, so that a hang
// ends in the alarm instead of stopping the suite.
TEST(SettingsDeathTest, FilesThatHungTheReaderAreReadAtOnce)
{
    const std::string found = ReadTextFile(SOURCE_DIR "/tests/data/regress/settings/hang-166-bytes.cfg");
    ASSERT_EQ(found.size(), 166u);
    for (const std::string& bytes : {std::string("\xFD\xAC\x90\x8A\x91\x9B"), found}) {
        ScopedSettings settings;
        WriteTextFile(settings.path(), bytes);
        EXPECT_EXIT(
            {
                alarm(10);
                settings.Reopen();
                exit(ReadSetting("Level") == 0 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << bytes.size() << " bytes";
    }
}

TEST(Settings, SavedFileKeepsWhatThePlayerAddedAndItsPermissions)
{
    ScopedSettings settings("[config]\nlevel = 2\nVolume = loud\n\n[keys]\nfire = space\n");
    ASSERT_EQ(chmod(settings.path().c_str(), 0640), 0);
    WriteSetting("Level", 3);
    WriteSetting("Music", 4);
    EXPECT_EQ(ReadTextFile(settings.path()),
              "[config]\nlevel = 3\nVolume = loud\nMusic = 4\n\n[keys]\nfire = space\n");
    struct stat info;
    ASSERT_EQ(stat(settings.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    settings.Reopen();
    EXPECT_EQ(ReadSetting("Level"), 3);
    EXPECT_EQ(ReadSetting("Music"), 4);
}

TEST(Settings, FirstSaveWritesTheFileAsTheGameAlwaysHas)
{
    ScopedSettings settings;
    WriteSetting("Level", 1);
    WriteSetting("Music", 0);
    EXPECT_EQ(ReadTextFile(settings.path()), "[config]\nLevel = 1\nMusic = 0\n");
}

TEST(Settings, SettingsInMemoryNeverTouchTheFile)
{
    ScopedSettings settings("[config]\nLevel = 2\n");
    UseSettingsText("[config]\nLevel = 5\n");
    EXPECT_EQ(ReadSetting("Level"), 5);
    WriteSetting("Level", 6);
    EXPECT_EQ(ReadSetting("Level"), 6);
    EXPECT_EQ(ReadTextFile(settings.path()), "[config]\nLevel = 2\n");
}

// A key as Allegro's reader finds it: "[name]" or nullptr for the keys
// before any section.
struct Stored {
    const char* section;
    const char* key;
    const char* value;
};

// The keys the game saves, each in a section of its own: progress at a
// portal, a binding on the Controls screen, the window on Alt+Enter.
const Stored kSaved[] = {
    {"[config]", "Level", "1"},
    {"[controls]", "forward", "Q"},
    {"[display]", "Fullscreen", "1"},
};

void SaveAsTheGameDoes()
{
    WriteSetting("Level", 1);
    set_config_string("controls", "forward", "Q");
    SaveSettings();
    set_config_int("display", "Fullscreen", 1);
    SaveSettings();
}

// What Allegro's own reader makes of the file, read as OpenSettings reads
// it but with none of the settings' own code on the way.
void ReadWithAllegro(const std::string& path)
{
    std::string text = SafeSettingsText(ReadTextFile(path));
    set_config_data(text.data(), static_cast<int>(text.size()));
}

struct LayoutCase {
    const char* name;
    std::string text;
    std::vector<Stored> kept;  // what was in the file and must stay as it was
};

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, EverySavedKeyStaysInItsSectionAndTheRestKeepTheirValues)
{
    const LayoutCase& c = GetParam();
    ScopedSettings settings(c.text);
    SaveAsTheGameDoes();
    const std::string saved = ReadTextFile(settings.path());
    ReadWithAllegro(settings.path());
    std::vector<Stored> expected(std::begin(kSaved), std::end(kSaved));
    expected.insert(expected.end(), c.kept.begin(), c.kept.end());
    for (const Stored& key : expected) {
        const char* value = get_config_string(key.section, key.key, nullptr);
        EXPECT_STREQ(value, key.value) << (key.section ? key.section : "no section") << " " << key.key << " in:\n"
                                       << saved;
    }
    for (const Stored& key : kSaved) {
        for (const char* other : {"[config]", "[controls]", "[display]"}) {
            if (strcmp(other, key.section) == 0)
                continue;
            EXPECT_EQ(get_config_string(other, key.key, nullptr), nullptr)
                << key.key << " also in " << other << " of:\n" << saved;
        }
    }
}

const LayoutCase kLayouts[] = {
    {"PartedByBlankLines", "[config]\nMusic = 3\n\n[display]\nScale = 1\n\n[controls]\nback = S\n",
     {{"[config]", "Music", "3"}, {"[display]", "Scale", "1"}, {"[controls]", "back", "S"}}},
    {"NoBlankLines", "[config]\nMusic = 3\n[display]\nScale = 1\n[controls]\nback = S\n",
     {{"[config]", "Music", "3"}, {"[display]", "Scale", "1"}, {"[controls]", "back", "S"}}},
    {"CrLfLineEnds", "[config]\r\nMusic = 3\r\n[display]\r\nScale = 1\r\n[controls]\r\nback = S\r\n",
     {{"[config]", "Music", "3"}, {"[display]", "Scale", "1"}, {"[controls]", "back", "S"}}},
    {"CrLineEnds", "[config]\rMusic = 3\r[display]\rScale = 1\r",
     {{"[config]", "Music", "3"}, {"[display]", "Scale", "1"}}},
    {"Comments", "# by hand\n[config]\n# 0 to 10\nMusic = 3\n# next\n[display]\nScale = 1\n#\n[controls]\nback = S\n# end",
     {{"[config]", "Music", "3"}, {"[display]", "Scale", "1"}, {"[controls]", "back", "S"}}},
    // Allegro reads both parts as one section, and a key from the first.
    {"SectionTwice", "[config]\nMusic = 3\n[display]\nScale = 1\n[config]\nSound = 2\nMusic = 9\n[controls]\nback = S\n",
     {{"[config]", "Music", "3"}, {"[config]", "Sound", "2"}, {"[display]", "Scale", "1"}, {"[controls]", "back", "S"}}},
    {"SectionsMissing", "[display]\nScale = 1\n", {{"[display]", "Scale", "1"}}},
    {"OnlyAnEmptySection", "[display]", {}},
    {"EmptySectionBeforeAnother", "[controls]\n[config]\nMusic = 3\n", {{"[config]", "Music", "3"}}},
    {"NoLineEndAtTheEnd", "[config]\nMusic = 3\n[display]\nScale = 1", {{"[config]", "Music", "3"}, {"[display]", "Scale", "1"}}},
    {"NamesInOtherCases", "[CONFIG]\nlevel = 0\nmusic = 3\n[Display]\nFULLSCREEN = 0\n[controls]\nFORWARD = W\n",
     {{"[config]", "Music", "3"}}},
    {"KeyTwiceInASection", "[config]\nMusic = 3\nmusic = 5\n[display]\nScale = 1\n",
     {{"[config]", "Music", "3"}, {"[display]", "Scale", "1"}}},
    {"KeysBeforeAnySection", "Music = 9\n[config]\nMusic = 3\n[display]\nScale = 1\n",
     {{nullptr, "Music", "9"}, {"[config]", "Music", "3"}, {"[display]", "Scale", "1"}}},
    {"OtherSectionsBetween", "[config]\nMusic = 3\n[mine]\nx = 1\n[display]\nScale = 1\n[more]\n",
     {{"[config]", "Music", "3"}, {"[mine]", "x", "1"}, {"[display]", "Scale", "1"}}},
};

INSTANTIATE_TEST_SUITE_P(File, Layouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, AHandWrittenFileIsSavedWithItsSectionsPartedByBlankLines)
{
    ScopedSettings settings("[config]\r\nMusic = 3\r\n# by hand\r\n[display]\r\nScale = 1\r\n[controls]\r\nback = S");
    SaveAsTheGameDoes();
    EXPECT_EQ(ReadTextFile(settings.path()),
              "[config]\nMusic = 3\nLevel = 1\n\n[display]\nScale = 1\nFullscreen = 1\n\n[controls]\nback = S\nforward = Q\n");
}

// Runs the settings probe in `dir`; returns its exit status and, through
// `err`, what it wrote to standard error.
int RunProbe(const std::string& dir, std::string& err)
{
    std::string command = "cd '" + dir + "' && '" SETTINGS_PROBE "' 2>probe.err";
    int status = system(command.c_str());
    err = ReadTextFile(dir + "/probe.err");
    return status;
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(Settings, UnsavableSettingsAreReportedOnceAndPlayGoesOn)
{
    // A folder where the file should be cannot be replaced, not even by
    // root, for whom a read-only file or folder is no obstacle.
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("virus.cfg").c_str(), 0755), 0);
    std::string err;
    ASSERT_EQ(RunProbe(dir.path(), err), 0);
    EXPECT_EQ(Count(err, "Settings not saved: virus.cfg"), 1) << err;
    std::string log = ReadTextFile(dir.file("debug.txt"));
    EXPECT_EQ(Count(log, "Settings not saved: virus.cfg"), 1) << log;
    EXPECT_NE(log.find("probe read back 2"), std::string::npos) << log;
}

const int kPads = 64;

// Saves for ever, a new "Level" each time, after kPads other entries;
// writes a byte to `ready` as it starts saving.
[[noreturn]] void SaveForEver(const std::string& path, int ready)
{
    OpenSettings(path.c_str());
    char key[16];
    for (int i = 0; i < kPads; ++i) {
        snprintf(key, sizeof key, "Pad%02d", i);
        set_config_int("config", key, 1234567890);
    }
    if (write(ready, "s", 1) != 1)
        _exit(2);
    for (int level = 1;; ++level)
        WriteSetting("Level", level);
}

// What SaveForEver leaves with "Level" at `level`.
std::string SavedText(int level)
{
    std::string text = "[config]\n";
    char line[64];
    for (int i = 0; i < kPads; ++i) {
        snprintf(line, sizeof line, "Pad%02d = 1234567890\n", i);
        text += line;
    }
    return text + "Level = " + std::to_string(level) + "\n";
}

// A writer killed at random instants, hundreds of times, must always leave
// a whole file behind: the old one or the new, never a part.
TEST(Settings, KilledWriterNeverLeavesAPartOfTheFile)
{
    TempDir dir;
    const std::string path = dir.file("virus.cfg");
    // The first save makes the file; every kill after it may land anywhere
    // in a save: a few saves' time at most.
    {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            SaveForEver(path, ready[1]);
        char byte;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        while (ReadTextFile(path).empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(ready[0]);
        close(ready[1]);
    }
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayUs(0, 6000);
    const int kKills = 300;
    int broken = 0;
    std::string example;
    for (int i = 0; i < kKills; ++i) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            SaveForEver(path, ready[1]);
        }
        close(ready[1]);
        char byte;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the writer did not start";
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(child, SIGKILL);
        int status;
        waitpid(child, &status, 0);

        std::string text = ReadTextFile(path);
        size_t at = text.rfind("Level = ");
        if (at == std::string::npos || text != SavedText(atoi(text.c_str() + at + 8))) {
            ++broken;
            example = text;
        }
    }
    EXPECT_EQ(broken, 0) << "e.g. " << example.size() << " bytes:\n" << example;
}

}  // namespace

namespace {

struct AccessCase {
    const char* name;
    const char* text;
    Accessibility expected;
};

Accessibility Choices(Flashes flashes, bool apart, bool captions, bool fixedTitle)
{
    Accessibility a;
    a.flashes = flashes;
    a.apartColours = apart;
    a.captions = captions;
    a.fixedTitle = fixedTitle;
    return a;
}

const AccessCase kAccessCases[] = {
    {"NoSection", "[config]\nLevel = 2\n", Accessibility()},
    {"EveryChoiceOn", "[accessibility]\nFlashes = 2\nColours = 1\nCaptions = 1\nFixedTitle = 1\n",
     Choices(Flashes::Off, true, true, true)},
    {"Reduced", "[accessibility]\nFlashes = 1\n", Choices(Flashes::Reduced, false, false, false)},
    // Out of range or not a number: the default, not a neighbour.
    {"OutOfRange", "[accessibility]\nFlashes = 3\nColours = 2\nCaptions = -1\nFixedTitle = 7\n", Accessibility()},
    {"NotNumbers", "[accessibility]\nFlashes = off\nColours = 1x\nCaptions = \n", Accessibility()},
    // A key of the same name in another section is not the choice.
    {"OtherSection", "[config]\nFlashes = 2\nCaptions = 1\n", Accessibility()},
};

class AccessChoices : public ::testing::TestWithParam<AccessCase> {};

TEST_P(AccessChoices, ReadAsStoredOrTheDefault)
{
    ScopedSettings settings(GetParam().text);
    EXPECT_TRUE(ReadAccessibility() == GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(File, AccessChoices, ::testing::ValuesIn(kAccessCases),
                         [](const ::testing::TestParamInfo<AccessCase>& info) { return info.param.name; });

TEST(Settings, AccessibilityChoicesReachTheirOwnSectionAtOnce)
{
    ScopedSettings settings("[config]\nLevel = 4\n");
    Accessibility chosen = Choices(Flashes::Reduced, true, false, true);
    WriteAccessibility(chosen);
    std::string text = ReadTextFile(settings.path());
    EXPECT_NE(text.find("[accessibility]\nFlashes = 1\nColours = 1\nCaptions = 0\nFixedTitle = 1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[config]\nLevel = 4\n"), std::string::npos) << text;
    settings.Reopen();
    EXPECT_TRUE(ReadAccessibility() == chosen);
}

}  // namespace
