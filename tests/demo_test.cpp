// Demo files and their replay: the format's round trip, what the reader
// refuses, and a replay reaching the recorded world whatever frames it
// draws, with the pause menu's events at their ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <allegro.h>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

#include "app/demoplay.h"
#include "demo/demo.h"
#include "demo/demorun.h"
#include "fixtures.h"
#include "platform/mapfiles.h"
#include "platform/settings.h"
#include "play_rig.h"
#include "sim/digest.h"
#include "sim/headless.h"
#include "sim/input.h"
#include "sim/level.h"

namespace {

// One simulated tick laid out flat: its input, and whether a frame was drawn just before it.
// Comparing demos tick by tick needs this form, because the same ticks can be stored as
// differently split runs.
struct Tick {
    TickInput input;
    bool frame;
    bool operator==(const Tick& o) const { return input == o.input && frame == o.frame; }
};

// Undoes the run-length coding: a run with a count of 5 gives five equal ticks, and a run with a
// count of 0 gives none. The result's index is the tick number, which the writer loop below relies
// on to place events and checkpoints.
std::vector<Tick> Expand(const Demo& demo)
{
    std::vector<Tick> ticks;
    for (const DemoRun& run : demo.runs) {
        for (uint32_t i = 0; i < run.count; ++i)
            ticks.push_back({run.input, run.frameBefore});
    }
    return ticks;
}

// Compares events in stored order, since two events can share a tick and their order then matters.
// The sizes are checked first so that the loop can index both lists.
bool SameEvents(const Demo& a, const Demo& b)
{
    if (a.events.size() != b.events.size())
        return false;
    for (size_t i = 0; i < a.events.size(); ++i) {
        const DemoEvent &x = a.events[i], &y = b.events[i];
        if (x.tick != y.tick || x.kind != y.kind || x.frameBefore != y.frameBefore || x.value != y.value)
            return false;
    }
    return true;
}

DemoRun MakeRun(uint16_t actions, int32_t turn, bool frame, uint32_t count)
{
    DemoRun run;
    run.input.actions = actions;
    run.input.turn = turn;
    run.frameBefore = frame;
    run.count = count;
    return run;
}

DemoEvent Event(uint32_t tick, DemoEventKind kind, bool frame, int32_t value)
{
    DemoEvent e;
    e.tick = tick;
    e.kind = kind;
    e.frameBefore = frame;
    e.value = value;
    return e;
}

// Every field in use, extreme values included, and events that split runs;
// the frame marks where the version has them. The older versions' turns are
// their mickeys at the sensitivity of the event at tick 0, the current
// one's any turn a tick can hold.
Demo SampleDemo(uint16_t version = kDemoVersion)
{
    const bool f = DemoMarksFrames(version);
    const bool older = !DemoCarriesTurn(version);
    auto turn = [older](int32_t mickeys) { return older ? MouseTurn(4, mickeys) : mickeys; };
    Demo demo;
    demo.version = version;
    demo.seed = 0xdeadbeef;
    demo.savedLevel = 1;
    demo.sensitivity = older ? kDemoMaxSensitivity : 0;
    demo.maps = {"data/a.bmp", "data/b b.bmp", std::string(kDemoMaxMapName, 'x')};
    if (DemoNamesData(version)) {
        demo.data.kind = DEMO_DATA_PACK;
        demo.data.name = "my pack";
        demo.data.files = {{"level.txt", 0x0102030405060708ULL}, {"data/a.bmp", ~0ULL},
                           {std::string(kDemoMaxMapName, 'y'), 0}};
    }
    const int32_t most = older ? kDemoMaxMickeys : kDemoMaxTurn;
    demo.runs = {MakeRun(ACTION_FORWARD, 0, f, 5), MakeRun(ACTION_FORWARD | ACTION_FIRE, turn(-7), false, 1),
                 MakeRun(kAllActions, turn(-most), f, 200), MakeRun(0, turn(most), false, 1)};
    demo.tickCount = 207;
    demo.events = {Event(0, older ? DEMO_EVENT_SENSITIVITY : DEMO_EVENT_CONTINUE, false, 4),
                   Event(3, DEMO_EVENT_CONTINUE, f, INT32_MIN), Event(6, DEMO_EVENT_RESTART, false, 77),
                   Event(6, DEMO_EVENT_CONTINUE, f, 1), Event(207, DEMO_EVENT_CONTINUE, f, 5)};
    // A checkpoint after every 35th tick; the quit came after the last tick.
    for (uint32_t tick = kDemoCheckpointTicks; tick <= demo.tickCount; tick += kDemoCheckpointTicks) {
        DemoCheckpoint checkpoint;
        checkpoint.tick = tick;
        checkpoint.print.digest = 0x1111111111111111ULL * tick;
        for (int part = 0; part < kDigestParts; ++part)
            checkpoint.print.parts[part] = tick * 100 + part + (part == 0 ? 0x80000000u : 0);
        demo.checkpoints.push_back(checkpoint);
    }
    demo.finished = true;
    demo.outcome = DEMO_QUIT;
    demo.frameAtEnd = f;
    demo.end.digest = 0x0123456789abcdefULL;
    for (int part = 0; part < kDigestParts; ++part)
        demo.end.parts[part] = 0xfedcba98u - part;
    return demo;
}

void ExpectSame(const Demo& a, const Demo& b)
{
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.savedLevel, b.savedLevel);
    EXPECT_EQ(a.sensitivity, b.sensitivity);
    EXPECT_EQ(a.maps, b.maps);
    EXPECT_EQ(a.data.kind, b.data.kind);
    EXPECT_EQ(a.data.name, b.data.name);
    ASSERT_EQ(a.data.files.size(), b.data.files.size());
    for (size_t i = 0; i < a.data.files.size(); ++i) {
        EXPECT_EQ(a.data.files[i].name, b.data.files[i].name);
        EXPECT_EQ(a.data.files[i].digest, b.data.files[i].digest);
    }
    EXPECT_EQ(a.tickCount, b.tickCount);
    EXPECT_TRUE(Expand(a) == Expand(b));
    EXPECT_TRUE(SameEvents(a, b));
    EXPECT_EQ(a.finished, b.finished);
    EXPECT_EQ(a.outcome, b.outcome);
    EXPECT_EQ(a.frameAtEnd, b.frameAtEnd);
    EXPECT_TRUE(a.end == b.end);
    ASSERT_EQ(a.checkpoints.size(), b.checkpoints.size());
    for (size_t i = 0; i < a.checkpoints.size(); ++i) {
        EXPECT_EQ(a.checkpoints[i].tick, b.checkpoints[i].tick) << i;
        EXPECT_TRUE(a.checkpoints[i].print == b.checkpoints[i].print) << i;
    }
}

// Passes the length explicitly, so zero bytes inside the demo don't end it early.
bool Parse(const std::string& bytes, Demo& demo, std::string& error)
{
    return ParseDemo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), demo, error);
}

TEST(DemoFormat, RoundTripsThroughTheEncoderAndTheWriter)
{
    Demo read;
    std::string error;
    // The version that marks frames, as the shipped demos are, the last one
    // with a sensitivity, and this one.
    for (uint16_t version : {uint16_t(2), uint16_t(3), kDemoVersion}) {
        const Demo sample = SampleDemo(version);
        ASSERT_TRUE(Parse(EncodeDemo(sample), read, error)) << error;
        ExpectSame(read, sample);
    }
    const Demo sample = SampleDemo();

    // The writer, flushing at odd places, gives the same demo; read while
    // it is still open, the file is an unfinished demo of the ticks so far.
    TempDir dir;
    std::string path = dir.file("run.demo");
    DemoWriter writer;
    ASSERT_TRUE(writer.Open(path, sample, error)) << error;
    std::vector<Tick> ticks = Expand(sample);
    size_t event = 0, checkpoint = 0;
    for (size_t t = 0; t <= ticks.size(); ++t) {
        while (event < sample.events.size() && sample.events[event].tick == t)
            writer.Event(sample.events[event++]);
        if (t == ticks.size())
            break;
        writer.Tick(ticks[t].input);
        if (checkpoint < sample.checkpoints.size() && sample.checkpoints[checkpoint].tick == t + 1)
            writer.Checkpoint(sample.checkpoints[checkpoint++].print);
        if (t % 7 == 0)
            writer.Flush();
    }
    writer.Flush();
    ASSERT_TRUE(ReadDemoFile(path, read, error)) << error;
    EXPECT_FALSE(read.finished);
    EXPECT_EQ(read.outcome, DEMO_UNFINISHED);
    EXPECT_EQ(read.tickCount, sample.tickCount);
    writer.End(sample.outcome, sample.end);
    ASSERT_TRUE(ReadDemoFile(path, read, error)) << error;
    ExpectSame(read, sample);
}

// Cut anywhere, a demo is refused unless the cut falls between two blocks,
// where it reads as an unfinished recording of the blocks before the cut.
TEST(DemoFormat, ACutFileIsRefusedExceptBetweenBlocks)
{
    const std::string bytes = EncodeDemo(SampleDemo());
    std::vector<size_t> boundaries;
    size_t at = 16;  // the fixed header, then the three map names
    auto skipName = [&]() { at += 2 + static_cast<uint8_t>(bytes[at]) + 256 * static_cast<uint8_t>(bytes[at + 1]); };
    for (int i = 0; i < 3; ++i)
        skipName();
    // The data: its kind, its name, then the files with their digests.
    at += 1;
    skipName();
    at += 2;
    for (int i = 0; i < 3; ++i) {
        skipName();
        at += 8;
    }
    while (at < bytes.size()) {
        boundaries.push_back(at);
        uint32_t length = 0;
        std::memcpy(&length, bytes.data() + at + 1, 4);
        at += 5 + length;
    }
    ASSERT_EQ(at, bytes.size());
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        Demo demo;
        std::string error;
        bool between = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        EXPECT_EQ(Parse(bytes.substr(0, cut), demo, error), between) << "cut at " << cut << ": " << error;
        if (between)
            EXPECT_FALSE(demo.finished) << cut;
        else
            EXPECT_FALSE(error.empty()) << cut;
    }
}

// Little-endian builders for hand-made files.
struct Bytes {
    std::string s;
    Bytes& u8(uint8_t v)
    {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(v & 0xff).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v & 0xffff).u16(v >> 16); }
    Bytes& u64(uint64_t v) { return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }
    Bytes& raw(const std::string& t)
    {
        s += t;
        return *this;
    }
    // Writes seven bits per byte, lowest first, with the high bit set while more bytes follow. 300
    // becomes 0xAC 0x02: the low seven bits are 0x2C, marked with 0x80, and 300 >> 7 leaves 2.
    // Zero still takes one byte.
    Bytes& varint(uint32_t v)
    {
        while (v >= 0x80) {
            u8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        return u8(static_cast<uint8_t>(v));
    }
    // The length counts the payload alone, without the kind byte and the four length bytes
    // themselves.
    Bytes& block(char kind, const Bytes& payload)
    {
        return u8(kind).u32(static_cast<uint32_t>(payload.s.size())).raw(payload.s);
    }
};

// From version 4 on the header has no sensitivity.
Bytes Header(uint16_t version = 1, uint16_t maps = 1, int32_t level = 0, int32_t sensitivity = 2)
{
    Bytes b;
    b.raw("VDEM").u16(version).u16(maps).u32(9).u32(static_cast<uint32_t>(level));
    if (!DemoCarriesTurn(version))
        b.u32(static_cast<uint32_t>(sensitivity));
    for (int i = 0; i < maps && i < 3; ++i)
        b.u16(5).raw("m.bmp");
    return b;
}

// A tick block of `count` ticks in runs of the given lengths.
Bytes Ticks(uint32_t first, uint32_t count, std::vector<uint32_t> runs, uint16_t bits = ACTION_FORWARD)
{
    Bytes p;
    p.u32(first).u32(count);
    for (uint32_t n : runs)
        p.varint(n).u16(bits).varint(0);
    return Bytes().block('T', p);
}

// The payload is 10 bytes: tick 4, kind 1, flags 1, value 4. The value is fixed at 1.
Bytes EventBlock(uint32_t tick, uint8_t kind = DEMO_EVENT_CONTINUE, uint8_t flags = 0)
{
    return Bytes().block('E', Bytes().u32(tick).u8(kind).u8(flags).u32(1));
}

// The version 1 end block carries 14 bytes: outcome 1, flags 1, tick count 4 and a digest of 8.
// The digest is an arbitrary 42, since parsing does not replay the ticks to check it.
Bytes EndBlock(uint8_t outcome, uint32_t ticks)
{
    return Bytes().block('Z', Bytes().u8(outcome).u8(0).u32(ticks).u64(42));
}

// Version 2: the end's digest with its parts, and checkpoints.
Bytes Print()
{
    Bytes b;
    b.u64(42);
    for (int part = 0; part < kDigestParts; ++part)
        b.u32(7);
    return b;
}

Bytes EndBlock2(uint8_t outcome, uint32_t ticks, uint8_t flags = 0)
{
    return Bytes().block('Z', Bytes().u8(outcome).u8(flags).u32(ticks).raw(Print().s));
}

Bytes CheckpointBlock(uint32_t tick)
{
    return Bytes().block('C', Bytes().u32(tick).raw(Print().s));
}

// The first files recorded keys; read, they hold the actions the default
// bindings gave those keys.
TEST(DemoFormat, FirstVersionKeysBecomeTheirActions)
{
    // Several keys can stand for one action, and holding both at once still gives that single
    // action. Going from actions back to keys is therefore ambiguous, so the test compares actions
    // after the round trip and never the keys.
    const struct {
        uint16_t keys, actions;
    } cases[] = {
        {FIRST_DEMO_W, ACTION_FORWARD},
        {FIRST_DEMO_UP, ACTION_FORWARD},
        {FIRST_DEMO_W | FIRST_DEMO_UP, ACTION_FORWARD},
        {FIRST_DEMO_S, ACTION_BACK},
        {FIRST_DEMO_DOWN, ACTION_BACK},
        {FIRST_DEMO_A, ACTION_STEP_LEFT},
        {FIRST_DEMO_D, ACTION_STEP_RIGHT},
        {FIRST_DEMO_LEFT, ACTION_TURN_LEFT},
        {FIRST_DEMO_RIGHT, ACTION_TURN_RIGHT},
        {FIRST_DEMO_SPACE, ACTION_FIRE},
        {FIRST_DEMO_FIRE_BUTTON, ACTION_FIRE},
        {kFirstDemoAllKeys, kAllActions},
        {0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ActionsOfFirstDemoKeys(c.keys), c.actions) << c.keys;
        // Read from a file of the first version, and written back in it.
        Demo demo;
        // With this version set, the encoder has to store the actions as first-version keys, which
        // the reader then turns back. The map name is needed because a demo with no maps is
        // refused.
        demo.version = kDemoFirstVersion;
        demo.maps = {"m.bmp"};
        demo.runs = {MakeRun(c.actions, 0, false, 1)};
        demo.tickCount = 1;
        Demo read;
        std::string error;
        ASSERT_TRUE(Parse(Header().raw(Ticks(0, 1, {1}, c.keys).s).s, read, error)) << error;
        EXPECT_EQ(read.runs[0].input.actions, c.actions) << c.keys;
        ASSERT_TRUE(Parse(EncodeDemo(demo), read, error)) << error;
        EXPECT_EQ(read.runs[0].input.actions, c.actions) << c.keys;
    }
}

TEST(DemoFormat, RefusesMalformedFilesWithAReason)
{
    Bytes one = Header();
    Bytes two = Header(2);
    Bytes three = Header(3);
    Bytes four = Header(4);
    // 70 ticks with their two checkpoints.
    Bytes seventy = Bytes(two).raw(Ticks(0, 35, {35}).s).raw(CheckpointBlock(35).s).raw(Ticks(35, 35, {35}).s);
    for (const std::string& valid : {Bytes(one).raw(Ticks(0, 3, {2, 1}).s).raw(EndBlock(DEMO_DIED, 3).s).s,
                                     Bytes(seventy).raw(CheckpointBlock(70).s).raw(EndBlock2(DEMO_QUIT, 70).s).s,
                                     Bytes(seventy).raw(EndBlock2(DEMO_DIED, 70).s).s,
                                     // The frame marks of version 2.
                                     Bytes(two).raw(Ticks(0, 1, {1}, ACTION_FORWARD | 0x8000).s)
                                         .raw(EventBlock(1, DEMO_EVENT_CONTINUE, 1).s).raw(EndBlock2(DEMO_QUIT, 1, 1).s).s,
                                     Bytes(three).raw(Ticks(0, 1, {1}).s).raw(EndBlock2(DEMO_QUIT, 1).s).s,
                                     Bytes(four).raw(Ticks(0, 1, {1}).s).raw(EndBlock2(DEMO_QUIT, 1).s).s}) {
        Demo d;
        std::string e;
        ASSERT_TRUE(Parse(valid, d, e)) << "the bases of the table must be valid: " << e;
    }

    Bytes tooLongName = Bytes().raw("VDEM").u16(1).u16(1).u32(0).u32(0).u32(0).u16(256).raw(std::string(256, 'a'));
    Bytes controlName = Bytes().raw("VDEM").u16(1).u16(1).u32(0).u32(0).u32(0).u16(3).raw("a\nb");
    Bytes shortName = Bytes().raw("VDEM").u16(1).u16(1).u32(0).u32(0).u32(0).u16(10).raw("abc");
    Bytes emptyName = Bytes().raw("VDEM").u16(1).u16(1).u32(0).u32(0).u32(0).u16(0);
    Bytes unknownBits = Bytes(one).raw(Ticks(0, 1, {1}, 0x4000).s);
    Bytes longVarint = Bytes(one).block('T', Bytes().u32(0).u32(1).u8(0x81).u8(0x80).u8(0x80).u8(0x80).u8(0x10)
                                                 .u16(0).u8(0));
    Bytes cutRun = Bytes(one).block('T', Bytes().u32(0).u32(1).u8(1).u16(0));
    Bytes maxTicks = Bytes(one).raw(Ticks(0, kDemoMaxTicks, {kDemoMaxTicks}).s).raw(Ticks(kDemoMaxTicks, 1, {1}).s);
    Bytes shortEvent = Bytes(one).block('E', Bytes().u32(0).u8(1).u8(0).u16(0).u8(0));
    // Mickeys are zigzag numbers: 2m for m >= 0, -2m - 1 below.
    Bytes pastReach = Bytes(one).raw(Ticks(0, 2, {2}).s).block(
        'T', Bytes().u32(2).u32(2).varint(1).u16(0).varint(0).varint(1).u16(0).varint(2 * (kDemoMaxMickeys + 1)));
    Bytes leftwards = Bytes(one).block('T', Bytes().u32(0).u32(1).varint(1).u16(0).varint(0xffffffffu));
    Bytes turnPastReach = Bytes(four).block('T', Bytes().u32(0).u32(1).varint(1).u16(0).varint(2 * (kDemoMaxTurn + 1)));
    Bytes hugeBlock = Bytes(one).u8('T').u32(kDemoMaxBlock + 1);
    Bytes blockPastEnd = Bytes(one).u8('T').u32(100).u32(0);

    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "shorter than its magic word"},
        {"wrong magic", "VDEX" + Header().s.substr(4), "wrong magic word"},
        {"version 7", Header(7).s, "demo version 7, this game reads versions 1 to 6"},
        {"version 0", Header(0).s, "demo version 0, this game reads versions 1 to 6"},
        {"version 4 header cut", Header(4).s.substr(0, 15), "truncated in the header"},
        // Version 5 names the data after the maps.
        {"no data in version 5", Header(5).s, "truncated in the data's name"},
        {"unknown data", Header(5).u8(3).s, "unknown kind of data 3"},
        {"a named campaign", Header(5).u8(DEMO_DATA_CAMPAIGN).u16(1).raw("x").u16(0).s,
         "the campaign's data with a name"},
        {"a pack without a name", Header(5).u8(DEMO_DATA_PACK).u16(0).u16(0).s, "the data's name of 0 bytes"},
        {"a control character in the pack's name", Header(5).u8(DEMO_DATA_PACK).u16(2).raw("a\n").u16(0).s,
         "the data's name holds a control character"},
        {"too many data files", Header(5).u8(DEMO_DATA_PACK).u16(1).raw("p").u16(4097).s, "4097 data files"},
        {"a data file cut", Header(5).u8(DEMO_DATA_PACK).u16(1).raw("p").u16(1).u16(1).raw("f").u32(0).s,
         "truncated in the data's files"},
        {"a data file without a name", Header(5).u8(DEMO_DATA_PACK).u16(1).raw("p").u16(1).u16(0).u64(0).s,
         "a data file's name of 0 bytes"},
        {"header cut", Header().s.substr(0, 12), "truncated in the header"},
        {"no maps", Header(1, 0).s, "0 maps"},
        {"too many maps", Header(1, 1025).s, "1025 maps"},
        {"saved level past the maps", Header(1, 1, 1).s, "saved level 1 is not one of the 1 maps"},
        {"negative saved level", Header(1, 1, -1).s, "saved level -1"},
        // The options' slider runs from 0 to 10; a recording holds nothing else.
        {"sensitivity past the slider", Header(1, 1, 0, 11).s, "sensitivity 11 is not 0 to 10"},
        {"negative sensitivity", Header(1, 1, 0, INT32_MIN).s, "sensitivity -2147483648 is not 0 to 10"},
        {"sensitivity event past the slider",
         Bytes(one).block('E', Bytes().u32(0).u8(DEMO_EVENT_SENSITIVITY).u8(0).u32(11)).s,
         "sensitivity event of 11, not 0 to 10"},
        // From version 4 the turns carry the sensitivity: it has no event.
        {"sensitivity event in version 4", Bytes(four).block('E', Bytes().u32(0).u8(DEMO_EVENT_SENSITIVITY).u8(0).u32(3)).s,
         "event of unknown kind 3"},
        {"turn past a pointer's reach", turnPastReach.s,
         "tick 0 turns by 1441793 steps, more than a pointer can in a tick (1441792 either way)"},
        {"map name too long", tooLongName.s, "map name of 256 bytes"},
        {"empty map name", emptyName.s, "map name of 0 bytes"},
        {"control character", controlName.s, "control character"},
        {"map list cut", shortName.s, "truncated in the map list"},
        {"ticks from the wrong start", Bytes(one).raw(Ticks(5, 1, {1}).s).s, "starts at tick 5 after 0 ticks"},
        {"empty tick block", Bytes(one).raw(Ticks(0, 0, {}).s).s, "without ticks"},
        {"runs short of the count", Bytes(one).raw(Ticks(0, 3, {2}).s).s, "hold 2 ticks, its count says 3"},
        {"runs past the count", Bytes(one).raw(Ticks(0, 3, {2, 2}).s).s, "hold more than its 3 ticks"},
        {"run of none", Bytes(one).raw(Ticks(0, 1, {0, 1}).s).s, "run of no ticks"},
        {"unknown buttons", unknownBits.s, "unknown buttons"},
        {"unknown actions", Bytes(two).raw(Ticks(0, 1, {1}, 1 << kActionCount).s).s, "unknown actions"},
        // A turn no pointer can give in one tick, named by the tick it
        // starts at: two ticks in the block before, one in the run before.
        {"mouse past a pointer's reach", pastReach.s,
         "tick 3 moves the mouse by 131073 mickeys, more than a pointer can in a tick (131072 either way)"},
        {"mouse past a pointer's reach, leftwards", leftwards.s, "tick 0 moves the mouse by -2147483648 mickeys"},
        {"six-byte number", longVarint.s, "ends inside a run"},
        {"run cut", cutRun.s, "ends inside a run"},
        {"too many ticks", maxTicks.s, "more than 4194304 ticks"},
        {"tick count overflow", Bytes(one).raw(Ticks(0, 0xffffffff, {1}).s).s, "more than 4194304 ticks"},
        {"event of odd size", shortEvent.s, "event block of 9 bytes, not 10"},
        {"event at the wrong tick", Bytes(one).raw(Ticks(0, 3, {3}).s).raw(EventBlock(4).s).s,
         "event at tick 4 where the ticks stand at 3"},
        {"unknown event", Bytes(one).raw(EventBlock(0, 9).s).s, "event of unknown kind 9"},
        {"event flags", Bytes(one).raw(EventBlock(0, DEMO_EVENT_RESTART, 2).s).s, "event with unknown flags"},
        // Version 3 marks no frames.
        {"a frame mark on a tick in version 3", Bytes(three).raw(Ticks(0, 1, {1}, ACTION_FORWARD | 0x8000).s).s,
         "unknown actions"},
        {"a frame mark on an event in version 3", Bytes(three).raw(EventBlock(0, DEMO_EVENT_CONTINUE, 1).s).s,
         "event with unknown flags"},
        {"a frame mark on the end in version 3", Bytes(three).raw(EndBlock2(DEMO_QUIT, 0, 1).s).s,
         "end block with unknown flags"},
        {"outcome 0", Bytes(one).raw(EndBlock(0, 0).s).s, "unknown outcome 0"},
        {"outcome 5", Bytes(one).raw(EndBlock(5, 0).s).s, "unknown outcome 5"},
        {"end miscounts", Bytes(one).raw(Ticks(0, 3, {3}).s).raw(EndBlock(DEMO_QUIT, 4).s).s,
         "end block counts 4 ticks, the blocks hold 3"},
        {"after the end", Bytes(one).raw(EndBlock(DEMO_QUIT, 0).s).raw(Ticks(0, 1, {1}).s).s,
         "bytes after the end block"},
        {"unknown block", Bytes(one).block('X', Bytes()).s, "block of unknown kind 88"},
        {"checkpoint in version 1", Bytes(one).raw(Ticks(0, 35, {35}).s).raw(CheckpointBlock(35).s).s,
         "checkpoint block in a version 1 demo"},
        {"checkpoint of odd size", Bytes(two).raw(Ticks(0, 35, {35}).s).block('C', Bytes().u32(35).u64(1)).s,
         "checkpoint block of 12 bytes, not 32"},
        {"checkpoint off its tick", Bytes(two).raw(Ticks(0, 36, {36}).s).raw(CheckpointBlock(36).s).s,
         "checkpoint at tick 36 where the ticks stand at 36 and the next checkpoint is due at tick 35"},
        {"checkpoint left out", Bytes(seventy).raw(Ticks(70, 1, {1}).s).raw(EndBlock2(DEMO_QUIT, 71).s).s,
         "end comes after 1 checkpoints, not 2"},
        {"checkpoint where the attempt ended", Bytes(seventy).raw(CheckpointBlock(70).s).raw(EndBlock2(DEMO_DIED, 70).s).s,
         "end comes after 2 checkpoints, not 1"},
        {"version 1 end in version 2", Bytes(two).raw(Ticks(0, 3, {3}).s).raw(EndBlock(DEMO_QUIT, 3).s).s,
         "end block of 14 bytes, not 34"},
        {"huge block", hugeBlock.s, "a block of 1048577 bytes"},
        {"block past the end", blockPastEnd.s, "truncated inside a block"},
        {"block header cut", Bytes(one).u8('T').u16(0).s, "truncated in a block header"},
    };
    for (const Case& c : cases) {
        Demo demo;
        std::string error;
        EXPECT_FALSE(Parse(c.bytes, demo, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": got \"" << error << "\"";
    }

    // Events past the limit, each one valid on its own.
    Bytes many = Header();
    for (size_t i = 0; i <= kDemoMaxEvents; ++i)
        many.raw(EventBlock(0).s);
    Demo demo;
    std::string error;
    EXPECT_FALSE(Parse(many.s, demo, error));
    EXPECT_NE(error.find("more than 100000 events"), std::string::npos) << error;
}

TEST(DemoFormat, RefusesAFileLargerThanTheLimitBeforeReadingIt)
{
    TempDir dir;
    std::string path = dir.file("big.demo");
    WriteTextFile(path, EncodeDemo(SampleDemo()));
    // Here truncate makes the file longer, filling it up with zeros to one byte over the limit.
    // The start remains a valid demo, so the expected message can only come from the size check.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kDemoMaxFileBytes) + 1), 0);
    Demo demo;
    std::string error;
    EXPECT_FALSE(ReadDemoFile(path, demo, error));
    EXPECT_EQ(error, "larger than 64 MiB");
    EXPECT_FALSE(ReadDemoFile(dir.file("none.demo"), demo, error));
    EXPECT_EQ(error, "No such file or directory");
}

// ---- recording and replaying

// Two chasers and pickups to sort, a virus to draw random numbers, a portal
// two tiles below the start.
const std::vector<std::string> kRoom = {
    "##########",
    "#v.......#",
    "#..M...M.#",
    "#........#",
    "#...@....#",
    "#..c..u..#",
    "#...P....#",
    "##########",
};
// Nothing here moves or spreads.
const std::vector<std::string> kQuiet = {
    "#####",
    "#.@.#",
    "#...#",
    "#.P.#",
    "#####",
};
const std::vector<std::string> kVirusFloor = {
    "#######",
    "#.@..P#",
    "#vvvvv#",
    "#######",
};

class DemoRecording : public ::testing::Test {
protected:
    // Records `ticks` ticks of `input` (by tick number, its turn given as
    // the mouse's mickeys) from the saved level, and the pause menu's
    // choices at the ticks given (1 Continue, -1 Restart, with Sensitivity
    // set first when the pause gives one). The mickeys become the tick's
    // turn at the sensitivity in force, as the game makes them. Returns the
    // recorder's verdict and leaves the file at `path`.
    struct Pause {
        uint32_t tick;
        int choice;
        int sensitivity;  // -1 leaves it
    };
    DemoRecorder& Record(const std::string& manifest, int savedLevel, int ticks, uint32_t seed,
                         const std::function<TickInput(int)>& input, const std::vector<Pause>& pauses = {},
                         int sensitivity = 1)
    {
        level_.reset(new Level);
        recorder_.reset(new DemoRecorder);
        Level& level = *level_;
        LoadHeadless(level, manifest.c_str(), SharedMapFiles());
        level.EnterMap(savedLevel + 1);
        recorder_->Start(path, level, seed);
        Progression progression;
        try {
            for (int t = 0; t < ticks && recorder_->Active(); ++t) {
                for (const Pause& p : pauses) {
                    if (p.tick != static_cast<uint32_t>(t))
                        continue;
                    if (p.sensitivity >= 0)
                        sensitivity = p.sensitivity;
                    recorder_->PauseEnded(p.choice, level);
                    if (p.choice == -1)
                        level.RestartMap();
                }
                // As the game's loop: the last portal ends the game.
                TickInput made = input(t);
                made.turn = MouseTurn(sensitivity, made.turn);
                if (recorder_->RunTick(level, made, progression) == TickResult::GameWon) {
                    WinGame();
                    won_ = true;
                    break;
                }
            }
            recorder_->Quit(level);
        } catch (const GameError& error) {
            thrown_ = error.text;
        }
        return *recorder_;
    }

    // Replays the file (or the demo given) in a fresh level.
    struct Replayed {
        DemoOutcome outcome;
        uint32_t ticks;
        uint64_t digest;
        bool matches;
        DemoDifference difference;
        float heading;  // the player's, where the replay ended
    };
    Replayed Replay(const std::string& manifest, const Demo& demo)
    {
        Level level;
        LoadHeadless(level, manifest.c_str(), SharedMapFiles());
        StartDemoRun(level, demo);
        DemoReplay replay(level, demo);
        while (!replay.Done())
            replay.Step();
        EXPECT_FALSE(replay.Failed()) << replay.Error().text;
        return {replay.Outcome(), replay.Ticks(), replay.Digest(), replay.Matches(), replay.Difference(),
                level.playerAngle};
    }
    Demo ReadBack()
    {
        Demo demo;
        std::string error;
        EXPECT_TRUE(ReadDemoFile(path, demo, error)) << error;
        return demo;
    }

    TempDir dir;
    ScopedSettings settings;
    PlayRig rig;  // silent effects, fire cooldown cleared
    std::string path = dir.file("run.demo");
    std::unique_ptr<Level> level_;
    std::unique_ptr<DemoRecorder> recorder_;
    std::string thrown_;
    bool won_ = false;
};

// Turning, walking, firing and the mouse, and pauses with each kind of
// event: the replay reaches the recorded world; moving an event by one tick
// or another seed does not.
TEST_F(DemoRecording, ReplayReachesTheRecordedWorldWithEventsAtTheirTicks)
{
    std::string manifest = WriteHeadlessManifest(dir, {kRoom, kRoom});
    auto input = [](int t) {
        TickInput in;
        if (t < 30)
            in.actions = ACTION_TURN_LEFT | ACTION_FIRE;
        else if (t < 60)
            in.turn = 5;
        else if (t < 120)
            in.actions = ACTION_BACK | ACTION_FIRE;
        else if (t < 170)
            in.actions = ACTION_FORWARD, in.turn = -3;
        else
            in.actions = t % 2 ? ACTION_STEP_LEFT : ACTION_TURN_RIGHT;
        return in;
    };
    struct Recording {
        const char* what;
        std::vector<Pause> pauses;
        size_t events;
        std::vector<std::pair<const char*, std::function<void(Demo&)>>> changes;
    } recordings[] = {
        // The sensitivity is in the turns, and no event of its own.
        {"continue, then sensitivity and continue", {{100, 1, -1}, {130, 1, 7}}, 2,
         {{"the second pause a tick late", [](Demo& d) { ++d.events[1].tick; }},
          {"another seed", [](Demo& d) { ++d.seed; }},
          {"another seed after the pause", [](Demo& d) { ++d.events[0].value; }}}},
        {"restart", {{180, -1, -1}}, 1, {{"restart a tick early", [](Demo& d) { --d.events[0].tick; }}}},
    };
    for (const Recording& r : recordings) {
        DemoRecorder& recorder = Record(manifest, 0, 200, 1234, input, r.pauses);
        ASSERT_EQ(thrown_, "") << r.what;
        ASSERT_EQ(recorder.Outcome(), DEMO_QUIT) << r.what;
        EXPECT_EQ(recorder.Ticks(), 200u) << r.what;
        Demo demo = ReadBack();
        ASSERT_EQ(demo.events.size(), r.events) << r.what;
        EXPECT_EQ(demo.events.back().tick, r.pauses.back().tick) << r.what;
        EXPECT_EQ(demo.end.digest, recorder.Digest()) << r.what;

        Replayed replayed = Replay(manifest, demo);
        EXPECT_TRUE(replayed.matches) << r.what;
        EXPECT_EQ(replayed.outcome, DEMO_QUIT) << r.what;
        EXPECT_EQ(replayed.digest, demo.end.digest) << r.what;
        for (const auto& change : r.changes) {
            Demo changed = demo;
            change.second(changed);
            Replayed again = Replay(manifest, changed);
            EXPECT_NE(again.digest, demo.end.digest) << change.first;
            EXPECT_FALSE(again.matches) << change.first;
        }
    }
}

// The sensitivity is applied where the input is made: a recording holds
// the turn it gave, and a replay turns the player as far as the game did.
TEST_F(DemoRecording, TheTurnCarriesTheSensitivity)
{
    std::string manifest = WriteHeadlessManifest(dir, {kQuiet});
    auto mouse = [](int) {
        TickInput in;
        in.turn = 11;  // mickeys
        return in;
    };
    for (int sensitivity : {0, 4, 10}) {
        SCOPED_TRACE(sensitivity);
        const float degrees = 20.0f * static_cast<float>(sensitivity + 1);
        Record(manifest, 0, 20, 3, mouse, {}, sensitivity);
        EXPECT_FLOAT_EQ(level_->playerAngle, degrees);
        Demo demo = ReadBack();
        ASSERT_EQ(demo.runs.size(), 1u);
        EXPECT_EQ(demo.runs[0].input.turn, 11 * (sensitivity + 1));

        Replayed replayed = Replay(manifest, demo);
        EXPECT_TRUE(replayed.matches);
        EXPECT_EQ(replayed.digest, recorder_->Digest());
        EXPECT_FLOAT_EQ(replayed.heading, degrees);
    }
}

// A file of version 3 holds mickeys and the sensitivity, which changed in a
// pause: read, its ticks turn by the sensitivity in force, and its prints
// (taken with that sensitivity, as the game of then took them) agree only
// with a replay that applied it.
TEST_F(DemoRecording, AnOlderFileTurnsByItsSensitivityEvents)
{
    std::string manifest = WriteHeadlessManifest(dir, {kQuiet});
    Demo older;
    older.version = 3;
    older.seed = 8;
    older.sensitivity = 2;
    older.maps = {dir.file("map1.bmp")};
    older.runs = {MakeRun(0, MouseTurn(2, 11), false, 20), MakeRun(0, MouseTurn(10, 11), false, 20)};
    older.tickCount = 40;
    older.events = {Event(20, DEMO_EVENT_SENSITIVITY, false, 10)};
    // The prints the recording game took.
    {
        Level level;
        LoadHeadless(level, manifest.c_str(), SharedMapFiles());
        StartDemoRun(level, older);
        Progression progression;
        for (uint32_t t = 0; t < older.tickCount; ++t) {
            level.RunTick(older.runs[t / 20].input, progression);
            if (t + 1 == kDemoCheckpointTicks)
                older.checkpoints.push_back({t + 1, TakeOlderWorldPrint(level, 10)});
        }
        older.end = TakeOlderWorldPrint(level, 10);
    }
    older.finished = true;
    older.outcome = DEMO_QUIT;
    const std::string bytes = EncodeDemo(older);

    struct Case {
        const char* what;
        int32_t pauseSensitivity;
        float degrees;
        bool matches;
    } cases[] = {
        {"as recorded", 10, 20 * 3.0f + 20 * 11.0f, true},
        {"another sensitivity in the pause", 9, 20 * 3.0f + 20 * 10.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = bytes;
        // The event's value is its block's last four bytes.
        size_t event = file.find(std::string("E\x0a\0\0\0", 5));
        ASSERT_NE(event, std::string::npos);
        file[event + 5 + 6] = static_cast<char>(c.pauseSensitivity);
        Demo demo;
        std::string error;
        ASSERT_TRUE(ParseDemo(reinterpret_cast<const uint8_t*>(file.data()), file.size(), demo, error)) << error;
        // The checkpoint parts the second stretch in two blocks.
        ASSERT_EQ(demo.runs.size(), 3u);
        EXPECT_EQ(demo.runs[0].input.turn, 33);
        EXPECT_EQ(demo.runs[1].input.turn, 11 * (c.pauseSensitivity + 1));
        EXPECT_EQ(demo.runs[2].input.turn, 11 * (c.pauseSensitivity + 1));

        Replayed replayed = Replay(manifest, demo);
        EXPECT_EQ(replayed.matches, c.matches) << DescribeDifference(replayed.difference);
        EXPECT_FLOAT_EQ(replayed.heading, c.degrees);
        if (!c.matches) {
            EXPECT_EQ(replayed.difference.tick, kDemoCheckpointTicks);
        }
    }
}

// Every way an attempt ends, recorded and replayed: the demo ends at the
// tick that ended it, and the replay agrees.
TEST_F(DemoRecording, EndsWhereTheAttemptEnds)
{
    auto hold = [](uint16_t buttons, int from = 0) {
        return [buttons, from](int t) {
            TickInput in;
            in.actions = t >= from ? buttons : 0;
            return in;
        };
    };
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> maps;
        int savedLevel;
        std::function<TickInput(int)> input;
        DemoOutcome outcome;
        bool won;
    } cases[] = {
        {"a portal to the next map", {kRoom, kRoom}, 0, hold(ACTION_FORWARD, 10), DEMO_MAP_FINISHED, false},
        {"the last portal", {kRoom, kRoom}, 1, hold(ACTION_FORWARD, 10), DEMO_GAME_WON, true},
        {"a breakdown", {kVirusFloor}, 0, [](int t) { TickInput in; in.actions = t < 8 ? ACTION_FORWARD : 0; return in; },
         DEMO_DIED, false},
        {"the player stops", {kQuiet}, 0, hold(ACTION_TURN_RIGHT), DEMO_QUIT, false},
    };
    for (const Case& c : cases) {
        TempDir maps;
        std::string manifest = WriteHeadlessManifest(maps, c.maps);
        thrown_.clear();
        won_ = false;
        DemoRecorder& recorder = Record(manifest, c.savedLevel, 1000, 99, c.input);
        EXPECT_EQ(recorder.Outcome(), c.outcome) << c.what;
        EXPECT_EQ(won_, c.won) << c.what;
        EXPECT_EQ(thrown_, "") << c.what;
        EXPECT_FALSE(recorder.Active()) << c.what;
        if (c.outcome == DEMO_QUIT)
            EXPECT_EQ(recorder.Ticks(), 1000u) << c.what;
        else
            EXPECT_LT(recorder.Ticks(), 1000u) << c.what;
        Demo demo = ReadBack();
        EXPECT_EQ(demo.outcome, c.outcome) << c.what;
        EXPECT_EQ(demo.tickCount, recorder.Ticks()) << c.what;
        Replayed replayed = Replay(manifest, demo);
        EXPECT_TRUE(replayed.matches) << c.what;
        EXPECT_EQ(replayed.outcome, c.outcome) << c.what;
    }
}

// A recording cut short replays its ticks but never verifies; one whose
// inputs no longer finish the map says so.
TEST_F(DemoRecording, UnfinishedAndChangedRecordingsDoNotMatch)
{
    std::string manifest = WriteHeadlessManifest(dir, {kRoom, kRoom});
    Record(manifest, 0, 1000, 5, [](int) { TickInput in; in.actions = ACTION_FORWARD; return in; });
    Demo demo = ReadBack();
    ASSERT_EQ(demo.outcome, DEMO_MAP_FINISHED);

    // Cut three ticks short of the portal, without the end block.
    Demo cut = demo;
    cut.finished = false;
    cut.outcome = DEMO_UNFINISHED;
    cut.end = WorldPrint();
    std::vector<Tick> ticks = Expand(demo);
    ticks.resize(ticks.size() - 3);
    cut.runs.clear();
    for (const Tick& t : ticks)
        cut.runs.push_back(MakeRun(t.input.actions, t.input.turn, t.frame, 1));
    cut.tickCount = static_cast<uint32_t>(ticks.size());
    Replayed replayed = Replay(manifest, cut);
    EXPECT_FALSE(replayed.matches);
    EXPECT_EQ(replayed.outcome, DEMO_UNFINISHED);
    EXPECT_EQ(replayed.ticks, cut.tickCount);

    Demo backwards = demo;
    for (DemoRun& run : backwards.runs)
        run.input.actions = ACTION_BACK;
    replayed = Replay(manifest, backwards);
    EXPECT_FALSE(replayed.matches);
    EXPECT_EQ(replayed.outcome, DEMO_UNFINISHED);
    EXPECT_EQ(replayed.ticks, demo.tickCount);
}

// The display lost: another thread ends the recording as a quit, but only
// once the thread that plays lets go of the recorder; ended so, it verifies.
TEST_F(DemoRecording, EndedFromAnotherThreadOnceLetGo)
{
    std::string manifest = WriteHeadlessManifest(dir, {kRoom, kRoom});
    Level level;
    LoadHeadless(level, manifest.c_str(), SharedMapFiles());
    level.NextMap();
    DemoRecorder recorder;
    EXPECT_FALSE(recorder.EndFromElsewhere(std::chrono::milliseconds(0)));
    recorder.Start(path, level, 77);
    Progression progression;
    for (int t = 0; t < 100; ++t) {
        TickInput in;
        in.actions = t < 50 ? ACTION_TURN_LEFT | ACTION_FIRE : ACTION_BACK;
        recorder.RunTick(level, in, progression);
    }
    auto endElsewhere = [&recorder](int patienceMs) {
        bool ended = false;
        std::thread other([&] { ended = recorder.EndFromElsewhere(std::chrono::milliseconds(patienceMs)); });
        other.join();
        return ended;
    };
    {
        // The pause menu's changes under way: the other thread gives up.
        DemoRecorder::Holding hold = recorder.Hold();
        recorder.PauseEnded(1, level, 5);
        EXPECT_FALSE(endElsewhere(50));
        EXPECT_TRUE(recorder.Active());
    }
    EXPECT_TRUE(endElsewhere(1000));
    EXPECT_FALSE(recorder.Active());
    EXPECT_EQ(recorder.Outcome(), DEMO_QUIT);
    Demo demo = ReadBack();
    EXPECT_EQ(demo.outcome, DEMO_QUIT);
    EXPECT_EQ(demo.tickCount, 100u);
    EXPECT_EQ(demo.events.size(), 1u);
    Replayed replayed = Replay(manifest, demo);
    EXPECT_TRUE(replayed.matches);
    EXPECT_EQ(replayed.digest, recorder.Digest());
}

// A next map that fails to load is a fatal error, not the end of the game:
// the recording keeps its ticks without an end, and the replay stops with
// the same text.
TEST_F(DemoRecording, AMapThatFailsToLoadIsNotAWin)
{
    std::string manifest = WriteHeadlessManifest(dir, {kRoom, kRoom});
    ASSERT_EQ(remove(dir.file("map2.bmp").c_str()), 0);
    DemoRecorder& recorder =
        Record(manifest, 0, 1000, 3, [](int) { TickInput in; in.actions = ACTION_FORWARD; return in; });
    ASSERT_EQ(thrown_, "Error opening file");
    EXPECT_FALSE(won_);
    EXPECT_EQ(recorder.Outcome(), DEMO_UNFINISHED);
    EXPECT_FALSE(recorder.Active());
    Demo demo = ReadBack();
    EXPECT_FALSE(demo.finished);
    EXPECT_EQ(demo.tickCount, recorder.Ticks());

    Level level;
    LoadHeadless(level, manifest.c_str(), SharedMapFiles());
    StartDemoRun(level, demo);
    DemoReplay replay(level, demo);
    while (!replay.Done())
        replay.Step();
    ASSERT_TRUE(replay.Failed());
    EXPECT_EQ(replay.Error().text, thrown_);
    EXPECT_EQ(replay.Ticks(), demo.tickCount);
    EXPECT_FALSE(replay.Matches());
}

TEST_F(DemoRecording, RefusesADemoForOtherMaps)
{
    std::string manifest = WriteHeadlessManifest(dir, {kRoom, kRoom});
    Demo demo;
    demo.maps = {dir.file("map1.bmp")};
    Level level;
    LoadHeadless(level, manifest.c_str(), SharedMapFiles());
    try {
        StartDemoRun(level, demo);
        ADD_FAILURE() << "a demo of one map was started on two";
    } catch (const GameError& error) {
        EXPECT_EQ(error.text, "This demo was recorded with other maps than the level list names (1 maps in the demo, "
                              "2 in the list)");
        EXPECT_EQ(error.severity, Severity::Fatal);
    }
    EXPECT_EQ(level.mapLoads, 0);
}

// Playback in the game keeps its settings in memory only.
TEST(DemoSettings, LeaveThePlayersFileAlone)
{
    ScopedSettings settings;
    WriteSetting("Level", 3);
    WriteSetting("Music", 6);
    std::string before = ReadTextFile(settings.path());
    UseSettingsInMemory(1, 4, 2);
    EXPECT_EQ(ReadSetting("Level"), 1);
    EXPECT_EQ(ReadSetting("Music"), 4);
    EXPECT_EQ(ReadSetting("sound"), 2);
    WriteSetting("Level", 2);
    WriteSetting("Sensitivity", 3);
    EXPECT_EQ(ReadSetting("Level"), 2);
    EXPECT_EQ(ReadTextFile(settings.path()), before);
}

}  // namespace
