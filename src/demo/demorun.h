// Recording a run into a demo and replaying a demo through the rules: what
// the game's window loop, the window playback and the headless tools
// (demoverify, demorecord, the automatic player) share. Nothing here opens
// a window or plays a sound.
//
// A demo holds the input of every tick. Drawing changes nothing in the
// world, so a replay reaches the game's world whether it draws more frames,
// fewer or none. Files of versions 1 and 2 also mark where the game drew a
// frame, which then settled the world (Level::Settle); their replay settles
// it there and runs the ticks without settling, as that game did.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/error.h"
#include "demo/demo.h"
#include "sim/digest.h"
#include "sim/level.h"

struct TickInput;

// One tick of the rules and whether it ended the attempt: DEMO_MAP_FINISHED
// (a portal, and the progression entered a map), DEMO_DIED (the breakdown
// reloaded the map), DEMO_GAME_WON (a portal, with no map left), or
// DEMO_UNFINISHED when play goes on. When the attempt ended, `end` is the
// world where it ended, before the map changed. An error the rules threw (a
// map that failed to load) is in `error`, with `failed` set.
struct TickVerdict {
    DemoOutcome outcome = DEMO_UNFINISHED;
    WorldPrint end;
    bool failed = false;
    GameError error;
};
// Unsettled: the tick of a file that marks frames (Level::RunUnsettledTick).
// With `olderSensitivity` the end is printed as files of versions 2 and 3
// print it (PrintAsRecorded).
TickVerdict RunJudgedTick(Level& level, const TickInput& input, Progression& progression, bool settle = true,
                          const int32_t* olderSensitivity = nullptr);

// The world's print, or with `olderSensitivity` the print of versions 2 and
// 3, which took the sensitivity in force then (TakeOlderWorldPrint).
WorldPrint PrintAsRecorded(const Level& level, const int32_t* olderSensitivity);

// "map finished after 812 ticks, digest 00c0ffee00c0ffee"
std::string DemoSummary(DemoOutcome outcome, uint32_t ticks, uint64_t digest);

// Readies a level for a demo's replay: refuses (throws an error) a demo made
// for other maps, loads the saved map the way the game resumes, and gives
// the world the demo's seed and a cleared fire cooldown.
void StartDemoRun(Level& level, const Demo& demo);

// Where a replay first parted from the recording.
struct DemoDifference {
    bool found = false;
    uint32_t tick = 0;        // the checkpoint (or the end) that differs
    bool atEnd = false;       // the end of the attempt, not a checkpoint
    uint32_t lastAgreed = 0;  // the last checkpoint that agreed; 0 for none
    std::string what;         // "the player and the objects", or how the end differs
};

// "first at tick 70: the player and the objects (the checkpoint at tick 35
// agreed)", "at the end, tick 181: the attempt ends otherwise"
std::string DescribeDifference(const DemoDifference& difference);

// Steps a started level through a demo, one tick per Step.
class DemoReplay {
public:
    DemoReplay(Level& level, const Demo& demo) : level_(level), demo_(demo), sensitivity_(demo.sensitivity) {}

    // Applies the events due (and, in a file that marks frames, settles the
    // world where the game drew one), then runs one tick and compares the checkpoint that follows it; after
    // the last tick it also ends the replay. Returns whether a tick ran (a
    // demo of no ticks runs none).
    bool Step();
    bool Done() const { return done_; }
    uint32_t Ticks() const { return ticks_; }
    // The ticks that count in the attempt's time (attempttime.h).
    uint32_t TimeTicks() const { return timeTicks_; }
    // When done: how the replayed attempt ended. Running out of ticks gives
    // DEMO_QUIT where the recording quit there, DEMO_UNFINISHED otherwise.
    DemoOutcome Outcome() const { return outcome_; }
    // The world at the end, taken as the demo's version takes it.
    uint64_t Digest() const { return end_.digest; }
    const WorldPrint& End() const { return end_; }
    // An error the rules threw (a map that failed to load), when Failed();
    // the replay stopped there.
    bool Failed() const { return failed_; }
    const GameError& Error() const { return error_; }
    // The first place the replay parted from the recording; once done, the
    // end of the attempt too (its outcome, its tick, the world there).
    const DemoDifference& Difference() const { return difference_; }
    // Outcome, ticks, every checkpoint and the end all as recorded (a demo
    // without an end block never matches).
    bool Matches() const;

private:
    void ApplyEvents();
    void CompareCheckpoint();
    void Finish(DemoOutcome outcome, const WorldPrint& end);
    // The sensitivity the prints of an older file take, or none.
    const int32_t* OlderSensitivity() const;
    WorldPrint Print() const;

    Level& level_;
    const Demo& demo_;
    uint32_t ticks_ = 0;
    uint32_t timeTicks_ = 0;
    size_t run_ = 0;
    uint32_t usedOfRun_ = 0;
    size_t event_ = 0;
    size_t checkpoint_ = 0;
    bool done_ = false;
    DemoOutcome outcome_ = DEMO_UNFINISHED;
    WorldPrint end_;
    DemoDifference difference_;
    bool failed_ = false;
    GameError error_;
    // The game's way through the maps, which the recording played.
    Progression progression_;
    // Files of versions 1 to 3: the sensitivity in force, for their prints.
    int32_t sensitivity_ = 0;
};

// Records the ticks the game runs into a demo file, from the first tick
// after the saved map loaded to the end of that attempt; after that the
// game plays on unrecorded. An inactive recorder just runs the ticks.
//
// One other thread may end the recording (EndFromElsewhere, when the
// display is lost): every call here holds the recorder while it runs, and
// whoever plays holds it (Hold) while changing the world outside a tick.
class DemoRecorder {
public:
    using Holding = std::unique_lock<std::recursive_timed_mutex>;

    // Creates the file (throws an error if it cannot), writes the header from
    // the level (the map being played and the map list), then
    // seeds the world's generator and clears the fire cooldown.
    void Start(const std::string& path, Level& level, uint32_t seed);
    // What the recordings started from now on name as their data (the
    // campaign until set).
    DemoData data;
    // The same with a seed from the clock.
    void Start(const std::string& path, Level& level);
    bool Active() const { return active_; }

    // Runs one tick of the rules with the caller's progression, recording
    // it and the checkpoints, and says what it did. What the rules throw is
    // thrown on after the demo is closed.
    TickResult RunTick(Level& level, const TickInput& input, Progression& progression);
    // The pause menu chose Continue (1) or Restart (-1), before the game
    // acts on it. The world's generator takes a fresh seed, which the event
    // carries. A changed sensitivity is no event: the turns carry it.
    void PauseEnded(int choice, Level& level);
    // The same with a given seed, for recording a demo's events again.
    void PauseEnded(int choice, Level& level, uint32_t seed);
    // The player quit (pause menu, Escape on it, the close button).
    void Quit(const Level& level);
    // A fatal error: the file keeps what was recorded, without an end.
    void Abandon();
    // Writes what is pending; the tools call it before they look at the file.
    void Flush()
    {
        Holding hold(lock_);
        writer_.Flush();
    }
    // Keeps EndFromElsewhere waiting while the caller changes the world
    // outside RunTick (the pause menu's effects), so
    // that a recording ended meanwhile ends at a world a replay reaches.
    Holding Hold() { return Holding(lock_); }
    // Ends the recording as a quit, from a thread other than the one that
    // plays, at the world as it stands once that thread lets go of the
    // recorder; gives up after `patience`. Says so in the log through
    // LogLineNow. Returns whether a recording was ended.
    bool EndFromElsewhere(std::chrono::milliseconds patience);

    // How the last recording ended, its ticks and digest (for the log and
    // the tools).
    DemoOutcome Outcome() const { return outcome_; }
    uint32_t Ticks() const { return ticks_; }
    uint64_t Digest() const { return end_.digest; }

private:
    void End(DemoOutcome outcome, const WorldPrint& end);
    // Writes the end and closes the file; returns the log line.
    std::string Ended(DemoOutcome outcome, const WorldPrint& end);

    std::recursive_timed_mutex lock_;
    DemoWriter writer_;
    Level* level_ = nullptr;
    std::string path_;
    bool active_ = false;
    uint32_t ticks_ = 0;
    DemoOutcome outcome_ = DEMO_UNFINISHED;
    WorldPrint end_;
};

// A seed for the world's generator from the clock.
uint32_t SeedFromClock();
