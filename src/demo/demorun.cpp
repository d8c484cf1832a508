/*
 * Replays a demo through the rules and records one as it is played, both running their ticks
 * through the same judged tick. That tick takes the world's print inside the progression
 * callbacks, so an ended attempt is judged by the world it ended in, not by the map loaded next. A
 * replay readies the level first, then each step applies the due events, runs one tick and
 * compares any checkpoint due. The recorder writes the input, runs the tick, then writes a
 * checkpoint or the end. A recursive timed lock covers each recording step, so another thread can
 * end the recording between ticks.
 */
#include "demo/demorun.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "base/debug.h"
#include "base/error.h"
#include "demo/demostart.h"
#include "sim/attempttime.h"
#include "sim/digest.h"
#include "sim/input.h"
#include "sim/level.h"

namespace {

// Hands the tick's map changes on to the progression of whoever runs the
// world, and keeps the world as it was when the attempt ended, before the
// map changed.
class JudgedProgression : public Progression {
public:
    JudgedProgression(Progression& inner, const int32_t* olderSensitivity)
        : inner_(inner), olderSensitivity_(olderSensitivity)
    {
    }
    bool MapFinished(Level& level) override
    {
        // The print has to come before the inner call, which may load another map into this same
        // level.
        end = PrintAsRecorded(level, olderSensitivity_);
        return inner_.MapFinished(level);
    }
    void BreakdownOver(Level& level) override
    {
        // Same order as for a finished map: once the inner progression has handled the breakdown,
        // the world that died may be gone.
        end = PrintAsRecorded(level, olderSensitivity_);
        inner_.BreakdownOver(level);
    }
    // Keeps its default value when neither callback runs, as on a tick after which play goes on.
    WorldPrint end;

private:
    Progression& inner_;
    const int32_t* olderSensitivity_;
};

}  // namespace

WorldPrint PrintAsRecorded(const Level& level, const int32_t* olderSensitivity)
{
    return olderSensitivity ? TakeOlderWorldPrint(level, *olderSensitivity) : TakeWorldPrint(level);
}

TickVerdict RunJudgedTick(Level& level, const TickInput& input, Progression& progression, bool settle,
                          const int32_t* olderSensitivity)
{
    TickVerdict verdict;
    TickResult result = TickResult::Played;
    JudgedProgression judged(progression, olderSensitivity);
    try {
        result = settle ? level.RunTick(input, judged) : level.RunUnsettledTick(input, judged);
    } catch (const GameError& error) {
        // A map that failed to load.
        verdict.error = error;
        verdict.failed = true;
        // The outcome is still DEMO_UNFINISHED here, the same as for a tick that played on, so
        // callers have to look at `failed` as well.
        return verdict;
    }
    switch (result) {
    case TickResult::MapFinished: verdict.outcome = DEMO_MAP_FINISHED; break;
    case TickResult::Retried: verdict.outcome = DEMO_DIED; break;
    case TickResult::GameWon: verdict.outcome = DEMO_GAME_WON; break;
    case TickResult::Played: break;
    }
    verdict.end = judged.end;
    return verdict;
}

std::string DemoSummary(DemoOutcome outcome, uint32_t ticks, uint64_t digest)
{
    return std::string(DemoOutcomeName(outcome)) + " after " + std::to_string(ticks) + " ticks, digest " +
           DigestText(digest);
}

void StartDemoRun(Level& level, const Demo& demo)
{
    std::vector<std::string> maps(level.maps.begin(), level.maps.end());
    if (maps != demo.maps)
        throw FatalError("This demo was recorded with other maps than the level list names (" +
                         std::to_string(demo.maps.size()) + " maps in the demo, " + std::to_string(maps.size()) +
                         " in the list)");
    // Undoes the recorder's subtraction: a demo recorded on map 3 holds savedLevel 2, and 2 + 1
    // enters map 3 again.
    if (!level.EnterMap(demo.savedLevel + 1))
        throw FatalError("The demo's saved level lies past the last map");
    // The start block is applied over the map just entered. The return skips the seeding below,
    // because such a demo leaves its seed unused.
    if (DemoStartsMidRun(demo.version)) {
        std::string error;
        if (!ApplyWorldStart(level, demo.start, error))
            throw FatalError("This demo cannot start here: " + error);
        return;
    }
    level.random.Seed(demo.seed);
    level.timeToBullet = 0;
}

// ---- DemoReplay

const int32_t* DemoReplay::OlderSensitivity() const
{
    // Points at the member rather than a copy, so a print taken after a sensitivity event uses the
    // new value.
    return DemoCarriesTurn(demo_.version) ? nullptr : &sensitivity_;
}

WorldPrint DemoReplay::Print() const
{
    return PrintAsRecorded(level_, OlderSensitivity());
}

void DemoReplay::ApplyEvents()
{
    // Several events may share a tick and run in file order. The cursor stops at the first event
    // for another tick, so this relies on the events being in tick order and on a call at every
    // tick count.
    while (event_ < demo_.events.size() && demo_.events[event_].tick == ticks_) {
        const DemoEvent& e = demo_.events[event_++];
        if (DemoMarksFrames(demo_.version) && e.frameBefore)
            level_.Settle();
        switch (e.kind) {
        case DEMO_EVENT_RESTART:
            // What the pause menu's Restart does, after the fresh seed.
            level_.random.Seed(static_cast<uint32_t>(e.value));
            // A new attempt, with a time of its own.
            timeTicks_ = 0;
            if (!level_.RestartMap())
                throw FatalError("The level list has no maps");
            break;
        case DEMO_EVENT_CONTINUE:
            level_.random.Seed(static_cast<uint32_t>(e.value));
            break;
        case DEMO_EVENT_SENSITIVITY:
            // The reader has applied it to the turns; the prints still
            // take it.
            sensitivity_ = e.value;
            break;
        }
    }
}

void DemoReplay::CompareCheckpoint()
{
    // Checkpoints are met strictly in order; one whose tick is never compared holds the cursor
    // there, and Matches then fails.
    if (checkpoint_ >= demo_.checkpoints.size() || demo_.checkpoints[checkpoint_].tick != ticks_)
        return;
    const DemoCheckpoint& recorded = demo_.checkpoints[checkpoint_++];
    WorldPrint now = Print();
    // The cursor has already moved on, but only the first difference is kept. With checkpoints at
    // 35, 70 and 105 and a mismatch at 70, tick stays 70 and lastAgreed 35, whatever 105 shows.
    if (difference_.found)
        return;
    if (now == recorded.print) {
        difference_.lastAgreed = ticks_;
        return;
    }
    difference_.found = true;
    difference_.tick = ticks_;
    difference_.what = now.Differences(recorded.print);
}

void DemoReplay::Finish(DemoOutcome outcome, const WorldPrint& end)
{
    done_ = true;
    outcome_ = outcome;
    end_ = end;
    // By now the tick has returned with the next map loaded, which is the world this version's
    // digest was taken of; the print passed in is dropped.
    if (demo_.version == kDemoFirstVersion) {
        // The first files took the end after the tick, in a digest of
        // their own.
        end_ = WorldPrint();
        end_.digest = LegacyDigest(level_);
    }
    // An earlier difference stays the reported one, and a demo without an end block has nothing to
    // compare. Callers set failed_ before calling, or a failed load would be reported as a
    // difference too.
    if (difference_.found || !demo_.finished || failed_)
        return;
    // Dying at tick 180 where the recording died at 181 counts as ending otherwise, even if the
    // worlds were equal.
    if (outcome_ != demo_.outcome || ticks_ != demo_.tickCount) {
        difference_.what = "the attempt ends otherwise";
    } else if (end_ != demo_.end) {
        difference_.what = end_.Differences(demo_.end);
    } else {
        return;
    }
    difference_.found = true;
    difference_.atEnd = true;
    difference_.tick = ticks_;
}

// The call that runs the last tick also finishes the replay, so it can return true with Done()
// already true.
bool DemoReplay::Step()
{
    if (done_)
        return false;
    bool ran = false;
    if (ticks_ < demo_.tickCount) {
        try {
            ApplyEvents();
        } catch (const GameError& error) {
            // Restart could not load the first map.
            error_ = error;
            failed_ = true;
            Finish(DEMO_UNFINISHED, Print());
            return false;
        }
        const DemoRun& run = demo_.runs[run_];
        // A run is left as its last tick is taken: with counts 3 and 2, ticks 0 to 2 use the first
        // run and ticks 3 and 4 the second. A run with count 0 would never match here, since the
        // counter is raised before the comparison.
        if (++usedOfRun_ == run.count) {
            ++run_;
            usedOfRun_ = 0;
        }
        const bool marksFrames = DemoMarksFrames(demo_.version);
        if (marksFrames && run.frameBefore)
            level_.Settle();
        // Asked before the tick runs, since the tick may replace the map and with it the state
        // being asked about.
        if (TickCountsInTime(level_))
            ++timeTicks_;
        TickVerdict verdict = RunJudgedTick(level_, run.input, progression_, !marksFrames, OlderSensitivity());
        ++ticks_;
        ran = true;
        // A tick that ends the attempt is judged by its end print alone; no checkpoint is compared
        // after it.
        if (verdict.outcome != DEMO_UNFINISHED) {
            Finish(verdict.outcome, verdict.end);
            return ran;
        }
        if (verdict.failed) {
            error_ = verdict.error;
            failed_ = true;
            Finish(DEMO_UNFINISHED, Print());
            return ran;
        }
        CompareCheckpoint();
    }
    if (ticks_ == demo_.tickCount) {
        // Out of ticks: what happened after the last one, then the end.
        try {
            ApplyEvents();
        } catch (const GameError& error) {
            error_ = error;
            failed_ = true;
            Finish(DEMO_UNFINISHED, Print());
            return ran;
        }
        if (DemoMarksFrames(demo_.version) && demo_.finished && demo_.frameAtEnd)
            level_.Settle();
        // Running out of ticks proves only a quit. If the recording says the player died or
        // finished the map, the DEMO_UNFINISHED passed here makes Finish report a different
        // ending.
        Finish(demo_.finished && demo_.outcome == DEMO_QUIT ? DEMO_QUIT : DEMO_UNFINISHED, Print());
    }
    return ran;
}

std::string DescribeDifference(const DemoDifference& difference)
{
    std::string tick = std::to_string(difference.tick);
    if (difference.atEnd)
        return "at the end, tick " + tick + ": " + difference.what;
    return "first at tick " + tick + ": " + difference.what +
           (difference.lastAgreed ? " (the checkpoint at tick " + std::to_string(difference.lastAgreed) + " agreed)"
                                  : " (at the first checkpoint)");
}

bool DemoReplay::Matches() const
{
    // Requiring the checkpoint cursor at the end catches recorded checkpoints that the replay
    // never reached.
    return done_ && !failed_ && demo_.finished && !difference_.found && checkpoint_ == demo_.checkpoints.size();
}

// ---- DemoRecorder

uint32_t SeedFromClock()
{
    uint64_t now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    // Folds the high half into the low one so both affect the seed: 0x0000000500000003 gives 5 ^ 3
    // = 6.
    return static_cast<uint32_t>(now ^ (now >> 32));
}

void DemoRecorder::Start(const std::string& path, Level& level)
{
    Start(path, level, SeedFromClock());
}

void DemoRecorder::Start(const std::string& path, Level& level, uint32_t seed)
{
    Holding hold(lock_);
    Demo header;
    // Playing map 3 stores 2; a map number of 0 is held at 0 rather than stored as -1.
    header.seed = seed;
    // The maps skipped to reach the one being played.
    header.savedLevel = std::max(0, level.MapNumber() - 1);
    header.maps.assign(level.maps.begin(), level.maps.end());
    header.data = data;
    std::string error;
    // Opened before the recorder's own state changes, so a failure throws without marking it
    // active.
    if (!writer_.Open(path, header, error))
        throw FatalError("Can't write the demo " + path + ": " + error);
    path_ = path;
    level_ = &level;
    active_ = true;
    ticks_ = 0;
    outcome_ = DEMO_UNFINISHED;
    end_ = WorldPrint();
    // The same seed and cleared cooldown that StartDemoRun gives a replay; both must match for the
    // first tick to agree.
    level.random.Seed(seed);
    level.timeToBullet = 0;
}

// The caller holds the lock. Outcome, ticks and end print stay readable afterwards, while the
// level pointer is dropped because the recorder doesn't own it.
std::string DemoRecorder::Ended(DemoOutcome outcome, const WorldPrint& end)
{
    end_ = end;
    outcome_ = outcome;
    writer_.End(outcome, end_);
    active_ = false;
    level_ = nullptr;
    return "Demo recorded to " + path_ + ": " + DemoSummary(outcome, ticks_, end_.digest) +
           (writer_.Failed() ? " (writing the file failed)" : "");
}

void DemoRecorder::End(DemoOutcome outcome, const WorldPrint& end)
{
    debug << LOG_AT << Ended(outcome, end) << std::endl;
}

bool DemoRecorder::EndFromElsewhere(std::chrono::milliseconds patience)
{
    Holding hold(lock_, std::defer_lock);
    if (!hold.try_lock_for(patience)) {
        LogLineNow(__FILE__, __LINE__,
                   "The recorder stayed busy for " + std::to_string(patience.count()) +
                       " ms; a demo being recorded holds what was written last");
        return false;
    }
    // Checked only once the lock is held, since the playing thread may have ended the recording
    // during the wait.
    if (!active_ || !level_)
        return false;
    LogLineNow(__FILE__, __LINE__, Ended(DEMO_QUIT, TakeWorldPrint(*level_)));
    return true;
}

TickResult DemoRecorder::RunTick(Level& level, const TickInput& input, Progression& progression)
{
    // Held for the whole tick, so another thread never prints a half-run world.
    Holding hold(lock_);
    if (!active_)
        return level.RunTick(input, progression);
    writer_.Tick(input);
    ++ticks_;
    TickVerdict verdict = RunJudgedTick(level, input, progression);
    if (verdict.outcome != DEMO_UNFINISHED) {
        End(verdict.outcome, verdict.end);
    } else if (verdict.failed) {
        Abandon();
        throw verdict.error;
    } else {
        // Taken after ticks 35, 70, 105 and so on, but not on a tick that ended the attempt, whose
        // print goes in the end block.
        if (ticks_ % kDemoCheckpointTicks == 0)
            writer_.Checkpoint(TakeWorldPrint(level));
        writer_.FlushIfDue();
    }
    switch (verdict.outcome) {
    case DEMO_MAP_FINISHED: return TickResult::MapFinished;
    case DEMO_DIED: return TickResult::Retried;
    case DEMO_GAME_WON: return TickResult::GameWon;
    default: return TickResult::Played;
    }
}

void DemoRecorder::PauseEnded(int choice, Level& level)
{
    PauseEnded(choice, level, SeedFromClock());
}

void DemoRecorder::PauseEnded(int choice, Level& level, uint32_t seed)
{
    Holding hold(lock_);
    if (!active_)
        return;
    DemoEvent event;
    // Only -1 means Restart; every other choice is recorded as Continue.
    event.kind = choice == -1 ? DEMO_EVENT_RESTART : DEMO_EVENT_CONTINUE;
    // The replay casts this back, so a seed of 4294967295 is stored as -1 and returns unchanged.
    event.value = static_cast<int32_t>(seed);
    writer_.Event(event);
    level.random.Seed(seed);
}

void DemoRecorder::Abandon()
{
    // RunTick calls this with the lock already held, which works because the mutex is recursive.
    Holding hold(lock_);
    writer_.Close();
    active_ = false;
    level_ = nullptr;
}

void DemoRecorder::Quit(const Level& level)
{
    Holding hold(lock_);
    if (active_)
        End(DEMO_QUIT, TakeWorldPrint(level));
}
