// Demo files: a recorded run of the game, input by input, from which a
// replay reaches the same world. The byte layout is described in
// docs/demo-format.md; this file holds the in-memory form, the reader and
// the writer.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/digest.h"
#include "sim/input.h"

// How a recorded attempt ended.
enum DemoOutcome : uint8_t {
    DEMO_UNFINISHED = 0,    // no end block: the recording was cut short (a crash, a kill)
    DEMO_MAP_FINISHED = 1,  // a portal loaded the next map
    DEMO_DIED = 2,          // the breakdown ran out and the map started over
    DEMO_GAME_WON = 3,      // the last portal: the congratulation text
    DEMO_QUIT = 4,          // the pause menu's Quit, Escape on it, or the window closed
};
constexpr int kDemoOutcomeCount = 5;

// The keys the first demo files recorded, one bit each; a reader turns them
// into the actions they were bound to (ActionsOfFirstDemoKeys).
enum FirstDemoKey : uint16_t {
    FIRST_DEMO_RIGHT = 1 << 0,
    FIRST_DEMO_LEFT = 1 << 1,
    FIRST_DEMO_W = 1 << 2,
    FIRST_DEMO_UP = 1 << 3,
    FIRST_DEMO_S = 1 << 4,
    FIRST_DEMO_DOWN = 1 << 5,
    FIRST_DEMO_A = 1 << 6,
    FIRST_DEMO_D = 1 << 7,
    FIRST_DEMO_SPACE = 1 << 8,
    FIRST_DEMO_FIRE_BUTTON = 1 << 9,  // the left mouse button
};
constexpr uint16_t kFirstDemoAllKeys = (1 << 10) - 1;
uint16_t ActionsOfFirstDemoKeys(uint16_t keys);

// The outcome in words, as the tools and the log print it.
const char* DemoOutcomeName(DemoOutcome outcome);

// What the pause menu did to the world, applied before the tick it is
// recorded at.
enum DemoEventKind : uint8_t {
    DEMO_EVENT_RESTART = 1,      // "Restart": the first map again; value is the new seed
    DEMO_EVENT_CONTINUE = 2,     // "Continue"; value is the new seed
    // Versions 1 to 3: the options changed Sensitivity; value is the new
    // one. Later files carry the turn itself in each tick.
    DEMO_EVENT_SENSITIVITY = 3,
};

// The frame marks below belong to versions 1 and 2: the game then settled
// the world (Level::Settle) when it drew a frame, so a replay settles it
// where the recording drew one. From version 3 on every tick settles the
// world itself, whatever is drawn, and the marks stay false.
struct DemoEvent {
    uint32_t tick = 0;         // applied before this tick (0 is the first)
    DemoEventKind kind = DEMO_EVENT_CONTINUE;
    bool frameBefore = false;  // a frame was drawn between the previous tick and the event
    int32_t value = 0;
};

// `count` ticks in a row with the same input and the same frame mark. In a
// file of versions 1 to 3 the turn is its mickeys scaled by the sensitivity
// in force (MouseTurn), so a multiple of that sensitivity plus 1.
struct DemoRun {
    TickInput input;
    bool frameBefore = false;  // a frame was drawn since the previous tick (or event)
    uint32_t count = 0;
};

// The world's print after a tick, taken every kDemoCheckpointTicks ticks
// during the attempt, so a replay that parts from the recording is caught
// near where it does.
struct DemoCheckpoint {
    uint32_t tick = 0;  // ticks run when it was taken
    WorldPrint print;
};

// The versions the reader takes: 1 (keys held, and an end digest only,
// taken after the tick that ended the attempt, the next map loaded), 2
// (actions, checkpoints, and the end print taken where the attempt ended,
// before the map changed), 3 (as 2, without the frame marks), 4 (as 3,
// each tick's mouse turn instead of its mickeys, and no sensitivity) and 5
// (as 4, and the header names the data played on).
constexpr uint16_t kDemoFirstVersion = 1;
constexpr uint16_t kDemoVersion = 5;
// Version 6: one attempt that began in the middle of a run (after a portal
// or a breakdown), the world's state there in a start block (demostart.h);
// the game saves best runs so. The rest is as version 5's. Read beside 1
// to 5; recordings from the start of play stay in kDemoVersion.
constexpr uint16_t kDemoStartVersion = 6;
// Whether a version's header names the data the run was played on.
constexpr bool DemoNamesData(uint16_t version)
{
    return version >= 5;
}
// Whether a version marks where the recording game drew a frame.
constexpr bool DemoMarksFrames(uint16_t version)
{
    return version < 3;
}
// Whether a version's ticks hold the turn the player asked for. Older ones
// hold the mickeys and the sensitivity (in the header and in events); the
// reader turns those into turns as it reads them, and their prints took
// the sensitivity too (TakeOlderWorldPrint).
constexpr bool DemoCarriesTurn(uint16_t version)
{
    return version >= 4;
}
// Whether a version starts from a start block instead of the saved map.
constexpr bool DemoStartsMidRun(uint16_t version)
{
    return version >= kDemoStartVersion;
}
// The versions the reader takes.
constexpr bool DemoVersionRead(uint16_t version)
{
    return version >= kDemoFirstVersion && version <= kDemoStartVersion;
}
static_assert(kDemoStartVersion == kDemoVersion + 1, "the versions read are one run from the first");
constexpr uint32_t kDemoCheckpointTicks = 35;

// What a run was played on.
enum DemoDataKind : uint8_t {
    DEMO_DATA_CAMPAIGN = 0,  // the game's own level list
    DEMO_DATA_PACK = 1,      // a level pack, by its folder's name
    DEMO_DATA_MAP = 2,       // one map played alone (--map)
};

// A file the run was played with, by the name its list gave it, and a
// digest of its bytes (DataDigest).
struct DemoDataFile {
    std::string name;
    uint64_t digest = 0;
};

struct DemoData {
    DemoDataKind kind = DEMO_DATA_CAMPAIGN;
    std::string name;  // the pack's name, or the map's; empty for the campaign
    // A pack's level list first, then every file it names; the one map of
    // --map. None for the campaign, whose data ship with its demos.
    std::vector<DemoDataFile> files;
};

// 64-bit FNV-1a of the bytes: the data's digest in a demo.
uint64_t DataDigest(const std::string& bytes);
// The digest of a file's bytes; false when it cannot be read.
bool FileDigest(const std::string& path, uint64_t& digest);

struct Demo {
    uint16_t version = kDemoVersion;
    uint32_t seed = 0;         // the world's generator's seed right before the first tick
    int32_t savedLevel = 0;    // the "Level" setting the run started from
    // Versions 1 to 3: the "Sensitivity" setting at the start. Their runs
    // are read with it (and its events) applied, and written back by it.
    int32_t sensitivity = 0;
    std::vector<std::string> maps;  // the manifest's map list
    // Version 6: the world where the attempt began (demostart.h); the seed
    // is then unused.
    std::string start;
    DemoData data;  // from version 5; the campaign before it
    std::vector<DemoRun> runs;
    uint32_t tickCount = 0;    // the sum of the runs' counts
    std::vector<DemoEvent> events;  // in the order they happened
    std::vector<DemoCheckpoint> checkpoints;  // version 2, in tick order
    // The end block; without it the demo is unfinished and the fields
    // below keep their defaults.
    bool finished = false;
    DemoOutcome outcome = DEMO_UNFINISHED;
    bool frameAtEnd = false;   // a frame was drawn after the last tick (versions 1 and 2)
    // The world at the end: version 2's print (the digest and its parts),
    // version 1's LegacyDigest (the parts stay 0).
    WorldPrint end;
};

// Hard limits of the reader; the writer keeps within them.
constexpr size_t kDemoMaxFileBytes = 64u << 20;
constexpr size_t kDemoMaxMaps = 1024;
constexpr size_t kDemoMaxMapName = 255;
constexpr size_t kDemoMaxDataFiles = 4096;
constexpr uint32_t kDemoMaxTicks = 1u << 22;  // about 18 hours
constexpr size_t kDemoMaxEvents = 100000;
constexpr size_t kDemoMaxCheckpoints = kDemoMaxTicks / kDemoCheckpointTicks + 1;
constexpr uint32_t kDemoMaxBlock = 1u << 20;
// The options' sensitivity slider runs from 0 to this.
constexpr int32_t kDemoMaxSensitivity = 10;
// The most mickeys a tick may hold either way. A tick's mickeys are how far
// the pointer went from the window's middle since the tick before; X11
// coordinates are 16-bit, so no pointer gets 65536 pixels from anywhere in
// a window, and twice that leaves room for a mouse driver that counts in
// steps finer than a pixel.
constexpr int32_t kDemoMaxMickeys = 1 << 17;
// The most turn a tick may hold either way: those mickeys at the fastest
// sensitivity.
constexpr int32_t kDemoMaxTurn = MouseTurn(kDemoMaxSensitivity, kDemoMaxMickeys);

// Reads a whole demo from bytes. False with a one-line reason in `error` for
// anything malformed: truncated, wrong magic or version, counts that do not
// add up, sizes over the limits. A file that simply stops after a complete
// block is read as unfinished.
bool ParseDemo(const uint8_t* data, size_t size, Demo& demo, std::string& error);

// Reads the file and parses it; the error names what went wrong, not the file.
bool ReadDemoFile(const std::string& path, Demo& demo, std::string& error);

// The whole demo as the writer would have written it in one go.
std::string EncodeDemo(const Demo& demo);

// Writes a demo as the run goes: the header at once, then the ticks in
// blocks at least every half second of wall time, each event as it comes,
// and the end block last. A kill loses at most the ticks since the last
// block.
class DemoWriter {
public:
    DemoWriter() = default;
    ~DemoWriter();
    DemoWriter(const DemoWriter&) = delete;
    DemoWriter& operator=(const DemoWriter&) = delete;

    // Creates the file and writes the header from demo's seed, savedLevel
    // and maps, in the current version.
    bool Open(const std::string& path, const Demo& header, std::string& error);
    bool IsOpen() const { return file_ != nullptr; }
    void Tick(const TickInput& input);
    // Pending ticks go out first, so the event sits at its tick.
    void Event(const DemoEvent& event);
    // The world after the tick just recorded; pending ticks go out first.
    void Checkpoint(const WorldPrint& print);
    // Writes the end block and closes the file.
    void End(DemoOutcome outcome, const WorldPrint& end);
    // Writes the pending ticks and hands them to the system.
    void Flush();
    // Flush() once half a second has passed since the last one.
    void FlushIfDue();
    // Flushes and closes without an end block.
    void Close();
    uint32_t Ticks() const { return ticks_; }
    // Set once a write failed; the recording goes on in vain.
    bool Failed() const { return failed_; }

private:
    void Write(const std::string& bytes);

    FILE* file_ = nullptr;
    std::vector<DemoRun> pending_;
    uint32_t pendingFirst_ = 0;
    uint32_t ticks_ = 0;
    size_t events_ = 0;
    size_t checkpoints_ = 0;
    bool failed_ = false;
    std::chrono::steady_clock::time_point lastFlush_;
};
