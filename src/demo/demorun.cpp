#include "demo/demorun.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "sim/debug.h"
#include "sim/digest.h"
#include "sim/input.h"
#include "sim/level.h"

namespace {

// Texts thrown to the game's fatal-error path must outlive the throw.
const char* Thrown(const std::string& text)
{
    static std::string kept;
    kept = text;
    return kept.c_str();
}

}  // namespace

namespace {

// Passes the level's events on to whoever listened before, and keeps the
// world as it was when the attempt ended, before the map changed.
class EndWatch : public WorldEvents {
public:
    explicit EndWatch(Level& level) : level_(level), inner_(level.events) { level.events = this; }
    ~EndWatch() override { level_.events = inner_; }
    EndWatch(const EndWatch&) = delete;
    EndWatch& operator=(const EndWatch&) = delete;

    void Sound(SoundEffect effect) override
    {
        if (inner_)
            inner_->Sound(effect);
    }
    void AttemptEnded(const Level& level, TickResult how) override
    {
        end = TakeWorldPrint(level);
        if (inner_)
            inner_->AttemptEnded(level, how);
    }
    WorldPrint end;

private:
    Level& level_;
    WorldEvents* inner_;
};

}  // namespace

TickVerdict RunJudgedTick(Level& level, const TickInput& input, bool settle)
{
    TickVerdict verdict;
    TickResult result = TickResult::Played;
    EndWatch watch(level);
    try {
        result = settle ? level.RunTick(input) : level.RunUnsettledTick(input);
    } catch (const char* text) {
        // A map that failed to load.
        verdict.thrown = text;
        return verdict;
    }
    switch (result) {
    case TickResult::MapFinished: verdict.outcome = DEMO_MAP_FINISHED; break;
    case TickResult::Retried: verdict.outcome = DEMO_DIED; break;
    case TickResult::GameWon: verdict.outcome = DEMO_GAME_WON; break;
    case TickResult::Played: break;
    }
    verdict.end = watch.end;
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
        throw Thrown("This demo was recorded with other maps than the level list names (" +
                     std::to_string(demo.maps.size()) + " maps in the demo, " + std::to_string(maps.size()) +
                     " in the list)");
    for (int i = 0; i <= demo.savedLevel; ++i) {
        if (!level.LoadNextMap(0))
            throw "The demo's saved level lies past the last map";
    }
    level.sensitivity = demo.sensitivity;
    level.random.Seed(demo.seed);
    level.timeToBullet = 0;
}

// ---- DemoReplay

void DemoReplay::ApplyEvents()
{
    while (event_ < demo_.events.size() && demo_.events[event_].tick == ticks_) {
        const DemoEvent& e = demo_.events[event_++];
        if (DemoMarksFrames(demo_.version) && e.frameBefore)
            level_.Settle();
        switch (e.kind) {
        case DEMO_EVENT_RESTART:
            // What the pause menu's Restart does, after the fresh seed.
            level_.random.Seed(static_cast<uint32_t>(e.value));
            if (!level_.LoadNextMap(-1))
                throw "The level list has no maps";
            break;
        case DEMO_EVENT_CONTINUE:
            level_.random.Seed(static_cast<uint32_t>(e.value));
            break;
        case DEMO_EVENT_SENSITIVITY:
            level_.sensitivity = e.value;
            break;
        }
    }
}

void DemoReplay::CompareCheckpoint()
{
    if (checkpoint_ >= demo_.checkpoints.size() || demo_.checkpoints[checkpoint_].tick != ticks_)
        return;
    const DemoCheckpoint& recorded = demo_.checkpoints[checkpoint_++];
    WorldPrint now = TakeWorldPrint(level_);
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
    if (demo_.version == kDemoFirstVersion) {
        // The first files took the end after the tick, in a digest of
        // their own.
        end_ = WorldPrint();
        end_.digest = LegacyDigest(level_);
    }
    if (difference_.found || !demo_.finished || error_)
        return;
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

bool DemoReplay::Step()
{
    if (done_)
        return false;
    bool ran = false;
    if (ticks_ < demo_.tickCount) {
        try {
            ApplyEvents();
        } catch (const char* text) {
            // Restart could not load the first map.
            error_ = text;
            Finish(DEMO_UNFINISHED, TakeWorldPrint(level_));
            return false;
        }
        const DemoRun& run = demo_.runs[run_];
        if (++usedOfRun_ == run.count) {
            ++run_;
            usedOfRun_ = 0;
        }
        const bool marksFrames = DemoMarksFrames(demo_.version);
        if (marksFrames && run.frameBefore)
            level_.Settle();
        TickVerdict verdict = RunJudgedTick(level_, run.input, !marksFrames);
        ++ticks_;
        ran = true;
        if (verdict.outcome != DEMO_UNFINISHED) {
            Finish(verdict.outcome, verdict.end);
            return ran;
        }
        if (verdict.thrown) {
            error_ = verdict.thrown;
            Finish(DEMO_UNFINISHED, TakeWorldPrint(level_));
            return ran;
        }
        CompareCheckpoint();
    }
    if (ticks_ == demo_.tickCount) {
        // Out of ticks: what happened after the last one, then the end.
        try {
            ApplyEvents();
        } catch (const char* text) {
            error_ = text;
            Finish(DEMO_UNFINISHED, TakeWorldPrint(level_));
            return ran;
        }
        if (DemoMarksFrames(demo_.version) && demo_.finished && demo_.frameAtEnd)
            level_.Settle();
        Finish(demo_.finished && demo_.outcome == DEMO_QUIT ? DEMO_QUIT : DEMO_UNFINISHED, TakeWorldPrint(level_));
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
    return done_ && !error_ && demo_.finished && !difference_.found && checkpoint_ == demo_.checkpoints.size();
}

// ---- DemoRecorder

uint32_t SeedFromClock()
{
    uint64_t now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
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
    header.seed = seed;
    // The maps skipped to reach the one being played.
    header.savedLevel = std::max(0, level.MapNumber() - 1);
    header.sensitivity = level.sensitivity;
    header.maps.assign(level.maps.begin(), level.maps.end());
    std::string error;
    if (!writer_.Open(path, header, error))
        throw Thrown("Can't write the demo " + path + ": " + error);
    path_ = path;
    level_ = &level;
    active_ = true;
    sensitivity_ = header.sensitivity;
    ticks_ = 0;
    outcome_ = DEMO_UNFINISHED;
    end_ = WorldPrint();
    level.random.Seed(seed);
    level.timeToBullet = 0;
}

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
    if (!active_ || !level_)
        return false;
    LogLineNow(__FILE__, __LINE__, Ended(DEMO_QUIT, TakeWorldPrint(*level_)));
    return true;
}

TickResult DemoRecorder::RunTick(Level& level, const TickInput& input)
{
    Holding hold(lock_);
    if (!active_)
        return level.RunTick(input);
    writer_.Tick(input);
    ++ticks_;
    TickVerdict verdict = RunJudgedTick(level, input);
    if (verdict.outcome != DEMO_UNFINISHED) {
        End(verdict.outcome, verdict.end);
    } else if (verdict.thrown) {
        Abandon();
        throw verdict.thrown;
    } else {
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
    if (level.sensitivity != sensitivity_) {
        DemoEvent event;
        event.kind = DEMO_EVENT_SENSITIVITY;
        event.value = level.sensitivity;
        writer_.Event(event);
        sensitivity_ = level.sensitivity;
    }
    DemoEvent event;
    event.kind = choice == -1 ? DEMO_EVENT_RESTART : DEMO_EVENT_CONTINUE;
    event.value = static_cast<int32_t>(seed);
    writer_.Event(event);
    level.random.Seed(seed);
}

void DemoRecorder::Abandon()
{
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
