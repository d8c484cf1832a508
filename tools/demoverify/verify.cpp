/*
 * Checks recorded demos by replaying them without a display, and makes new ones from a script of
 * inputs or from an older recording. Verifying reads the demo, compares the digests of the data it
 * names, loads a Level, sets it to the demo's start and steps a replay until it is done. Recording
 * goes the other way: runs of identical ticks, parsed from a script or read from a demo, are fed
 * one tick at a time through a DemoRecorder. In each case the Level is loaded before the run
 * starts, and a GameError thrown during setup or recording becomes a printed reason and a false
 * result.
 */
#include "verify.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "app/packplay.h"
#include "base/error.h"
#include "demo/demorun.h"
#include "platform/mapfiles.h"
#include "sim/attempttime.h"
#include "sim/digest.h"
#include "sim/headless.h"
#include "sim/input.h"
#include "sim/level.h"

namespace {

// The keys a script names, and the actions they are bound to by default.
struct ScriptKey {
    const char* name;
    uint16_t action;
};

// Several names may share an action, but each name must stay unique: the lookup in
// ParseInputScript does not stop at its first hit, so a later duplicate would win.
const ScriptKey kScriptKeys[] = {
    {"right", ACTION_TURN_RIGHT}, {"left", ACTION_TURN_LEFT}, {"w", ACTION_FORWARD},     {"up", ACTION_FORWARD},
    {"s", ACTION_BACK},           {"down", ACTION_BACK},      {"a", ACTION_STEP_LEFT},   {"d", ACTION_STEP_RIGHT},
    {"space", ACTION_FIRE},       {"fire", ACTION_FIRE},
};

// A script's counts and mickeys stay well inside what a demo holds.
const long kMaxScriptCount = 1000000;
const long kMaxScriptMickeys = 100000;

// Accepts a whole decimal number within limit on either side of zero. The end pointer must reach
// the terminator, so "12x" fails, and strtol clamps an overflowing number to the range of long,
// which lies beyond both limits used here. value may be overwritten even when the result is false.
bool ParseNumber(const std::string& text, long limit, long& value)
{
    // strtol would read an empty string as 0 with nothing left over, so a bare "mouse=" would pass
    // as zero mickeys.
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && value >= -limit && value <= limit;
}

// The pack a demo names: the one given if it has that name, else the one
// installed under it.
bool FindRecordedPack(const std::string& name, const DemoDataPlaces& places, Pack& pack, std::string& error)
{
    // A pack given by the caller settles the matter: if it fails to open, the installed ones are
    // not tried. Its name is not compared with the demo's, so the digests SameData checks
    // afterwards are what tie it to the recording.
    if (!places.levels.empty()) {
        if (!OpenPack(places.levels, pack, error)) {
            error = "recorded on level pack " + name + "; " + places.levels + " is none: " + error;
            return false;
        }
        return true;
    }
    // The first installed pack with an equal name is copied out; later ones of that name are not
    // looked at.
    for (const Pack& installed : FindPacks(places.packFolders)) {
        if (installed.name == name) {
            pack = installed;
            return true;
        }
    }
    error = "recorded on level pack " + name + ", which is not installed here: give it with --levels DIR";
    return false;
}

// Whether every file the demo names is there with the bytes it was
// recorded on; prints the first that is not.
bool SameData(const DemoData& data, const std::function<std::string(const std::string&)>& find, std::ostream& out)
{
    // Only packs get this prefix; for other data the message shows the file name alone.
    const std::string whose = data.kind == DEMO_DATA_PACK ? "level pack " + data.name + "'s " : std::string();
    for (const DemoDataFile& file : data.files) {
        uint64_t digest = 0;
        std::string found;
        // find turns a recorded name into a path to open and may throw. The exception is caught
        // here so that it is reported as differing data, not as the "refused" of VerifyDemoFile.
        try {
            found = find(file.name);
        } catch (const GameError& error) {
            out << "recorded on other data: " << error.text << "\n";
            return false;
        }
        if (!FileDigest(found, digest)) {
            out << "recorded on other data: " << whose << file.name << " is not there\n";
            return false;
        }
        if (digest != file.digest) {
            out << "recorded on other data: " << whose << file.name << " differs from the one it was recorded on\n";
            return false;
        }
    }
    return true;
}

// savedLevel counts from 0 and must index demo.maps, while the text counts from 1: savedLevel 0
// with three maps gives "map 1 of 3" and the first map's name.
std::string StartingMap(const Demo& demo)
{
    return "map " + std::to_string(demo.savedLevel + 1) + " of " + std::to_string(demo.maps.size()) + ", " +
           demo.maps[demo.savedLevel];
}

}  // namespace

bool VerifyDemoFile(const std::string& path, const std::string& manifest, std::ostream& out,
                    const DemoDataPlaces& places)
{
    Demo demo;
    std::string error;
    if (!ReadDemoFile(path, demo, error)) {
        out << path << ": cannot read it: " << error << "\n";
        return false;
    }
    // No newline yet: each way out below finishes this line, so a demo that could be read yields
    // one line of output.
    out << path << " (" << StartingMap(demo) << "): ";
    Level level;
    // Outlive the replay, which reads the pack's maps through them.
    std::unique_ptr<PackFiles> packFiles;
    // Built on *packFiles, so it is declared second and thus destroyed first.
    std::unique_ptr<PackMapReader> packMaps;
    try {
        if (demo.data.kind == DEMO_DATA_PACK) {
            Pack pack;
            if (!FindRecordedPack(demo.data.name, places, pack, error)) {
                out << error << "\n";
                return false;
            }
            packFiles.reset(new PackFiles(pack, places.gameRoot));
            packMaps.reset(new PackMapReader(*packFiles));
            PackFiles& files = *packFiles;
            // Comes before loading, so that changed files are named as such rather than showing up
            // as a load error or a digest mismatch at the end.
            if (!SameData(demo.data, [&files](const std::string& name) { return files.Find(name); }, out))
                return false;
            LoadHeadless(level, (pack.folder + "/level.txt").c_str(), *packMaps,
                         [&files](const std::string& name) { return files.Find(name); });
        } else {
            // A lone map's files are looked up under the very names the demo stores, with no
            // folder put in front.
            if (demo.data.kind == DEMO_DATA_MAP &&
                !SameData(demo.data, [](const std::string& name) { return name; }, out))
                return false;
            if (demo.data.kind == DEMO_DATA_MAP && !std::ifstream(manifest) && places.gameRoot != ".") {
                // A map played alone names itself in full; the game's own
                // animations are found where the game found them.
                const std::string root = places.gameRoot;
                LoadHeadless(level, (root + "/data/level.txt").c_str(), SharedMapFiles(),
                             [&root](const std::string& name) { return root + "/" + name; });
            } else {
                LoadHeadless(level, manifest.c_str(), SharedMapFiles());
            }
            // A map played alone, with the game's textures and animations.
            if (demo.data.kind == DEMO_DATA_MAP)
                level.maps.assign(demo.maps.begin(), demo.maps.end());
        }
        StartDemoRun(level, demo);
    } catch (const GameError& error) {
        out << "refused: " << error.text << "\n";
        return false;
    }
    // Errors during the replay do not arrive as exceptions here: the replay stops, and Failed and
    // Error tell why. That is why this stands outside the try block.
    DemoReplay replay(level, demo);
    while (!replay.Done())
        replay.Step();
    if (replay.Failed()) {
        out << "the replay stopped at tick " << replay.Ticks() << ": " << replay.Error().text << "\n";
        return false;
    }
    out << "time " << TimeText(replay.TimeTicks()) << ", " << DemoOutcomeName(replay.Outcome()) << " after "
        << replay.Ticks() << " ticks, ";
    // Without a recorded end there is nothing to compare with, so the digest is printed for
    // information and the result is false even though the replay ran through.
    if (!demo.finished) {
        out << "digest " << DigestText(replay.Digest()) << ", not verified: the recording is unfinished\n";
        return false;
    }
    if (replay.Matches()) {
        out << "digest ok\n";
        return true;
    }
    out << "digest MISMATCH " << DescribeDifference(replay.Difference()) << "; recorded "
        << DemoSummary(demo.outcome, demo.tickCount, demo.end.digest) << "\n";
    return false;
}

// Turns each line that holds words into one DemoRun: "60 w space" becomes a count of 60 with the
// forward and fire actions set. The first bad line ends parsing with false and its number in
// error, leaving the runs of the lines before it in runs. A script with only blank lines or
// comments succeeds with no runs.
bool ParseInputScript(const std::string& text, std::vector<DemoRun>& runs, std::string& error)
{
    runs.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before any line is skipped, so the number in an error matches the script as an
        // editor shows it.
        ++number;
        const auto comment = line.find('#');
        if (comment != std::string::npos)
            line.erase(comment);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        long count = 0;
        // Returns false itself, so a caller can set the message and leave in one statement.
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        // ParseNumber also lets through zero and negative numbers, hence the extra test for at
        // least 1.
        if (!ParseNumber(word, kMaxScriptCount, count) || count < 1)
            return fail("a tick count from 1 to " + std::to_string(kMaxScriptCount) + " first, not '" + word + "'");
        DemoRun run;
        run.count = static_cast<uint32_t>(count);
        while (words >> word) {
            long mickeys = 0;
            // rfind with position 0 only tests for the prefix, whose six characters substr then
            // drops. If a line has several mouse= words, the last one counts.
            if (word.rfind("mouse=", 0) == 0) {
                if (!ParseNumber(word.substr(6), kMaxScriptMickeys, mickeys))
                    return fail("mouse= takes mickeys from -" + std::to_string(kMaxScriptMickeys) + " to " +
                                std::to_string(kMaxScriptMickeys) + ", not '" + word + "'");
                // The turn at sensitivity 0; RecordScript makes it at the
                // sensitivity asked for.
                run.input.turn = MouseTurn(0, static_cast<int32_t>(mickeys));
                continue;
            }
            const ScriptKey* key = nullptr;
            for (const ScriptKey& k : kScriptKeys) {
                if (word == k.name)
                    key = &k;
            }
            if (!key)
                return fail("unknown key '" + word + "'");
            // Actions add up in any order, and naming one twice, as in "w up", changes nothing.
            run.input.actions |= key->action;
        }
        runs.push_back(run);
    }
    return true;
}

bool RecordScript(const std::vector<DemoRun>& script, const RecordOptions& options, const std::string& outPath,
                  std::ostream& log)
{
    Level level;
    DemoRecorder recorder;
    try {
        LoadHeadless(level, options.manifest.c_str(), SharedMapFiles());
        // Can only be checked once the manifest is loaded. options.level counts from 0, whereas
        // EnterMap below is given a number counting from 1.
        if (options.level < 0 || options.level >= static_cast<int>(level.maps.size()))
            throw FatalError("the saved level is not one of the manifest's maps");
        if (options.sensitivity < 0 || options.sensitivity > kDemoMaxSensitivity)
            throw FatalError("the sensitivity is not one the options give (0 to 10)");
        level.EnterMap(options.level + 1);
        recorder.Start(outPath, level, options.seed);
        Progression progression;
        for (const DemoRun& run : script) {
            // The script's mouse as the game makes a tick of it.
            TickInput input = run.input;
            // Changes the copy, leaving the script as it was. The turn applies in full to every
            // tick of the run: "10 right mouse=-4" turns by four mickeys' worth ten times over.
            input.turn = MouseTurn(options.sensitivity, run.input.turn);
            // The attempt may end in the middle of a run; Active then stops this loop, and the
            // remaining runs add no ticks.
            for (uint32_t i = 0; i < run.count && recorder.Active(); ++i)
                recorder.RunTick(level, input, progression);
        }
        recorder.Quit(level);
    } catch (const GameError& error) {
        log << "cannot record: " << error.text << "\n";
        return false;
    }
    log << outPath << ": " << DemoSummary(recorder.Outcome(), recorder.Ticks(), recorder.Digest()) << "\n";
    return true;
}

// Replays the old demo's inputs and pause events through a fresh recorder, then compares how the
// run ended with what the old file says.
bool RecordAgain(const std::string& inPath, const std::string& manifest, const std::string& outPath,
                 std::ostream& log)
{
    Demo old;
    std::string error;
    if (!ReadDemoFile(inPath, old, error)) {
        log << inPath << ": cannot read it: " << error << "\n";
        return false;
    }
    if (!old.finished) {
        log << inPath << ": the recording is unfinished\n";
        return false;
    }
    Level level;
    DemoRecorder recorder;
    try {
        LoadHeadless(level, manifest.c_str(), SharedMapFiles());
        StartDemoRun(level, old);
        recorder.Start(outPath, level, old.seed);
        // The next event to handle. It only moves forward, so the events must be in order of tick:
        // one whose tick has already passed would block all those after it.
        size_t event = 0;
        // What the game did between two ticks: a pause's changes. The new
        // recording settles the world at every tick; where the old one marks
        // frames, it settled there instead, so the run may end otherwise.
        auto pauses = [&](uint32_t tick) {
            for (; event < old.events.size() && old.events[event].tick == tick; ++event) {
                const DemoEvent& e = old.events[event];
                // The reader applied it to the old file's turns, which the
                // new one carries.
                if (e.kind == DEMO_EVENT_SENSITIVITY)
                    continue;
                // A restart is passed on as -1, and every other kind that gets here as 1.
                // PauseEnded records it before RestartMap changes the level.
                int choice = e.kind == DEMO_EVENT_RESTART ? -1 : 1;
                recorder.PauseEnded(choice, level, static_cast<uint32_t>(e.value));
                if (choice == -1 && !level.RestartMap())
                    throw FatalError("the level list has no maps");
            }
        };
        uint32_t tick = 0;
        Progression progression;
        for (const DemoRun& run : old.runs) {
            // tick runs on across the runs: with counts of 60 and 10, the second run covers ticks
            // 60 to 69. Events carrying a tick's number are applied before that tick is played.
            for (uint32_t i = 0; i < run.count && recorder.Active(); ++i, ++tick) {
                pauses(tick);
                recorder.RunTick(level, run.input, progression);
            }
        }
        // Events may also fall after the last tick, at tick 70 in that example, and have to be
        // applied before quitting. Quit is called only if the old run ended that way; a run that
        // should have ended by itself stays active and is caught by the check below.
        if (recorder.Active()) {
            pauses(tick);
            if (old.outcome == DEMO_QUIT)
                recorder.Quit(level);
        }
        recorder.Flush();
    } catch (const GameError& error) {
        log << inPath << ": cannot record it again: " << error.text << "\n";
        return false;
    }
    // Compares outcome and tick count but not the digest, since settling the world at other
    // moments may change the state.
    if (recorder.Active() || recorder.Outcome() != old.outcome || recorder.Ticks() != old.tickCount) {
        log << inPath << ": the run no longer ends as recorded: " << DemoSummary(recorder.Outcome(), recorder.Ticks(), 0)
            << "\n";
        return false;
    }
    log << outPath << ": " << DemoSummary(recorder.Outcome(), recorder.Ticks(), recorder.Digest()) << "\n";
    return true;
}
