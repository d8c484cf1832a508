/*
 * Turns demos into bytes and back: a header, then blocks made of a kind byte, a 32-bit payload
 * length and the payload. ParseDemo walks them through a Cursor, keeping tickCount as the clock
 * that events, checkpoints and the end block must agree with. EncodeDemo writes a whole Demo in
 * the demo's own version, while DemoWriter appends to a file as play goes on, in kDemoVersion.
 * Both use the same block builders, whose layouts must change together with their readers.
 * DemoWriter needs Open first; without an open file its other calls do nothing.
 */
#include "demo/demo.h"

#include "demo/demostart.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

const char kMagic[4] = {'V', 'D', 'E', 'M'};
// Magic, version, map count, seed, level, and before version 4 the
// sensitivity.
size_t FixedHeader(uint16_t version)
{
    // 4 bytes of magic, 2 of version, 2 of map count, 4 of seed and 4 of level make 16; the
    // sensitivity adds 4.
    return DemoCarriesTurn(version) ? 16 : 20;
}

// The kind bytes are part of the file format: a changed letter makes demos already written
// unreadable.
const uint8_t kBlockTicks = 'T';
const uint8_t kBlockEvent = 'E';
const uint8_t kBlockCheckpoint = 'C';
const uint8_t kBlockEnd = 'Z';
const uint8_t kBlockStart = 'S';
const size_t kBlockHead = 5;  // kind, payload length
// Tick 4, kind 1, flags 1, value 4. ReadEvent takes no other size.
const uint32_t kEventPayload = 10;
// The parts carry no count of their own, so changing kDigestParts changes the size of checkpoint
// and end blocks.
const uint32_t kPrintBytes = 8 + 4 * kDigestParts;
const uint32_t kCheckpointPayload = 4 + kPrintBytes;
// Outcome 1, flags 1, ticks 4, digest 8.
const uint32_t kFirstEndPayload = 14;  // version 1: the digest without its parts
const uint32_t kEndPayload = 6 + kPrintBytes;

// The frame bit rides in the top bit of a run's word of actions (or keys).
// The frame marks of versions 1 and 2; later versions keep these bits zero.
const uint16_t kFrameBit = 0x8000;
// The frame mark in the flags byte of event and end blocks; tick runs use kFrameBit instead.
const uint8_t kFlagFrame = 1;

// The flags a block of this version may carry. With 0, the readers' test `flags &
// ~FrameFlag(version)` refuses a flags byte with anything set.
uint8_t FrameFlag(uint16_t version)
{
    return DemoMarksFrames(version) ? kFlagFrame : 0;
}

// A tick block is written at least this often, so a kill loses little.
const auto kFlushEvery = std::chrono::milliseconds(500);
// Pending runs beyond this go out at once, which keeps blocks small.
const size_t kMaxPendingRuns = 4096;

// ---- writing

void PutU8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }

// Low byte first, by shifts, so the file is the same whatever the byte order of the machine.
void PutU16(std::string& out, uint16_t v)
{
    PutU8(out, v & 0xff);
    PutU8(out, v >> 8);
}

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        PutU8(out, (v >> (8 * i)) & 0xff);
}

void PutU64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        PutU8(out, (v >> (8 * i)) & 0xff);
}

// Seven bits a byte, lowest first, with the top bit set on every byte but the last. 300 goes out
// as AC 02: its low seven bits are 2C, marked with 80, and 2 is left over.
void PutVarint(std::string& out, uint32_t v)
{
    while (v >= 0x80) {
        // The cast drops everything above the low eight bits, so only seven bits of the value and
        // the mark remain.
        PutU8(out, static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    PutU8(out, static_cast<uint8_t>(v));
}

// Folds the sign into the lowest bit so that small turns either way stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. The shift is done unsigned, which keeps it defined for negative values.
uint32_t ZigZag(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ (v < 0 ? 0xffffffffu : 0u); }

// Undoes ZigZag: `~(v & 1) + 1` is 0 for even and all ones for odd values. For 3 that is 1 xor
// 0xffffffff, which is -2.
int32_t UnZigZag(uint32_t v) { return static_cast<int32_t>((v >> 1) ^ (~(v & 1) + 1)); }

// The length counts the payload alone, without the five bytes of kind and length before it.
std::string Block(uint8_t kind, const std::string& payload)
{
    std::string out;
    PutU8(out, kind);
    PutU32(out, static_cast<uint32_t>(payload.size()));
    return out + payload;
}

// Fields must go out in the order ReadHeader takes them, and the version decides which are there
// at all. Sizes are cut to 16 bits without a check here; DemoWriter::Open checks its header's
// names and counts beforehand. The start block is not part of this; EncodeDemo adds it.
std::string HeaderBytes(const Demo& demo)
{
    std::string out(kMagic, sizeof kMagic);
    PutU16(out, demo.version);
    PutU16(out, static_cast<uint16_t>(demo.maps.size()));
    PutU32(out, demo.seed);
    PutU32(out, static_cast<uint32_t>(demo.savedLevel));
    if (!DemoCarriesTurn(demo.version))
        PutU32(out, static_cast<uint32_t>(demo.sensitivity));
    for (const std::string& name : demo.maps) {
        PutU16(out, static_cast<uint16_t>(name.size()));
        out += name;
    }
    if (DemoNamesData(demo.version)) {
        PutU8(out, demo.data.kind);
        PutU16(out, static_cast<uint16_t>(demo.data.name.size()));
        out += demo.data.name;
        PutU16(out, static_cast<uint16_t>(demo.data.files.size()));
        for (const DemoDataFile& file : demo.data.files) {
            PutU16(out, static_cast<uint16_t>(file.name.size()));
            out += file.name;
            PutU64(out, file.digest);
        }
    }
    return out;
}

// The first version's keys of each action: those its default bindings
// read, and the one written for it in that version.
const struct {
    // `read` may hold several keys but `written` is one, so a first-version demo read and encoded
    // again keeps its actions, not its keys: an up arrow comes back as W.
    uint16_t action, read, written;
} kFirstDemoKeys[] = {
    {ACTION_FORWARD, FIRST_DEMO_W | FIRST_DEMO_UP, FIRST_DEMO_W},
    {ACTION_BACK, FIRST_DEMO_S | FIRST_DEMO_DOWN, FIRST_DEMO_S},
    {ACTION_STEP_LEFT, FIRST_DEMO_A, FIRST_DEMO_A},
    {ACTION_STEP_RIGHT, FIRST_DEMO_D, FIRST_DEMO_D},
    {ACTION_TURN_LEFT, FIRST_DEMO_LEFT, FIRST_DEMO_LEFT},
    {ACTION_TURN_RIGHT, FIRST_DEMO_RIGHT, FIRST_DEMO_RIGHT},
    {ACTION_FIRE, FIRST_DEMO_SPACE | FIRST_DEMO_FIRE_BUTTON, FIRST_DEMO_SPACE},
};

// The keys that give these actions, for writing a demo in the first version.
uint16_t FirstDemoKeysOf(uint16_t actions)
{
    // An action without a row in the table gives no key and is left out of the written word.
    uint16_t keys = 0;
    for (const auto& k : kFirstDemoKeys)
        if (actions & k.action)
            keys |= k.written;
    return keys;
}

// What a tick block holds of a run's turn: the turn itself, or in the
// older versions the mickeys it was read from at `sensitivity`.
int32_t TurnAsWritten(uint16_t version, int32_t turn, int32_t sensitivity)
{
    // At sensitivity 4 a turn of 30 is written as 30 / 5 = 6 mickeys. The division drops any
    // remainder. Sensitivities from a parsed demo are 0 or more, so the divisor is at least 1.
    return DemoCarriesTurn(version) ? turn : turn / (sensitivity + 1);
}

// The sensitivity the older versions read a tick with: the header's, or
// the last sensitivity event's before it.
int32_t SensitivityBefore(const Demo& demo, size_t events)
{
    // `events` is exclusive: the search runs from the event just before it back to the first. The
    // decrement sits in the condition because an unsigned index cannot go below 0; with `events`
    // at 0 the loop is skipped.
    for (size_t i = events; i-- > 0;) {
        if (demo.events[i].kind == DEMO_EVENT_SENSITIVITY)
            return demo.events[i].value;
    }
    return demo.sensitivity;
}

// Builds first tick, tick count, then each run as varint count, 16-bit word and zigzag varint. The
// count repeats the sum of the runs so that ReadTicks can check one against the other. `runs` must
// not be empty, since a block of no ticks is refused on reading. With the default sensitivity the
// divisor in TurnAsWritten is 1, so the turn goes out unchanged in any version.
std::string TicksBlock(uint16_t version, uint32_t first, const std::vector<DemoRun>& runs, int32_t sensitivity = 0)
{
    std::string payload;
    uint32_t count = 0;
    for (const DemoRun& run : runs)
        count += run.count;
    PutU32(payload, first);
    PutU32(payload, count);
    for (const DemoRun& run : runs) {
        PutVarint(payload, run.count);
        uint16_t bits = version == kDemoFirstVersion ? FirstDemoKeysOf(run.input.actions) : run.input.actions;
        PutU16(payload, bits | (DemoMarksFrames(version) && run.frameBefore ? kFrameBit : 0));
        PutVarint(payload, ZigZag(TurnAsWritten(version, run.input.turn, sensitivity)));
    }
    return Block(kBlockTicks, payload);
}

// The frame mark is dropped, not refused, when the version has none, so the same event can be
// written in any version.
std::string EventBlock(uint16_t version, const DemoEvent& event)
{
    std::string payload;
    PutU32(payload, event.tick);
    PutU8(payload, event.kind);
    PutU8(payload, DemoMarksFrames(version) && event.frameBefore ? kFlagFrame : 0);
    PutU32(payload, static_cast<uint32_t>(event.value));
    return Block(kBlockEvent, payload);
}

void PutPrint(std::string& out, const WorldPrint& print)
{
    PutU64(out, print.digest);
    for (uint32_t part : print.parts)
        PutU32(out, part);
}

std::string CheckpointBlock(const DemoCheckpoint& checkpoint)
{
    std::string payload;
    PutU32(payload, checkpoint.tick);
    PutPrint(payload, checkpoint.print);
    return Block(kBlockCheckpoint, payload);
}

// The first version stores only the digest; its `end.parts` are not written and cannot be read
// back.
std::string EndBlock(uint16_t version, DemoOutcome outcome, bool frameAtEnd, uint32_t ticks, const WorldPrint& end)
{
    std::string payload;
    PutU8(payload, outcome);
    PutU8(payload, DemoMarksFrames(version) && frameAtEnd ? kFlagFrame : 0);
    PutU32(payload, ticks);
    if (version == kDemoFirstVersion)
        PutU64(payload, end.digest);
    else
        PutPrint(payload, end);
    return Block(kBlockEnd, payload);
}

// ---- reading

// Reads little-endian fields off a byte range; every read checks the
// length first and a failed read leaves the cursor where it was.
class Cursor {
public:
    // Borrows the bytes without copying them, so the buffer must outlive the cursor. p_ never
    // passes end_, which keeps Left() from wrapping.
    Cursor(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    size_t Left() const { return static_cast<size_t>(end_ - p_); }
    bool U8(uint8_t& v)
    {
        if (Left() < 1)
            return false;
        v = *p_++;
        return true;
    }
    bool U16(uint16_t& v)
    {
        if (Left() < 2)
            return false;
        v = static_cast<uint16_t>(p_[0] | p_[1] << 8);
        p_ += 2;
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (Left() < 4)
            return false;
        v = 0;
        // Starts at the last byte, so the first one ends up lowest: 2C 01 00 00 reads as 300.
        for (int i = 3; i >= 0; --i)
            v = v << 8 | p_[i];
        p_ += 4;
        return true;
    }
    bool U64(uint64_t& v)
    {
        if (Left() < 8)
            return false;
        v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | p_[i];
        p_ += 8;
        return true;
    }
    // At most five bytes; the fifth may hold only the top four bits.
    bool Varint(uint32_t& v)
    {
        // Works on a copy of the cursor and stores it back only once the last byte is found. On
        // failure the position stands, but v may already hold part of a value.
        const uint8_t* p = p_;
        v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            if (p == end_)
                return false;
            uint8_t byte = *p++;
            // Four bytes give 28 bits, so the fifth has room for four more. A larger byte would
            // either overflow 32 bits or ask for a sixth byte.
            if (shift == 28 && byte > 0x0f)
                return false;
            v |= static_cast<uint32_t>(byte & 0x7f) << shift;
            if (!(byte & 0x80)) {
                p_ = p;
                return true;
            }
        }
        return false;
    }
    // Hands out a pointer into the buffer, not a copy. Comparing n with what is left, rather than
    // adding it to the pointer first, keeps a huge length from running past the end.
    bool Bytes(size_t n, const uint8_t*& at)
    {
        if (Left() < n)
            return false;
        at = p_;
        p_ += n;
        return true;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// Returns false so that a reader can set the text and leave in one statement.
bool Fail(std::string& error, const std::string& text)
{
    error = text;
    return false;
}

// A name of the data: `length` bytes within bounds, no control characters.
bool ReadName(Cursor& in, size_t low, std::string& name, const char* what, std::string& error)
{
    uint16_t length = 0;
    const uint8_t* bytes = nullptr;
    if (!in.U16(length) || !in.Bytes(length, bytes))
        return Fail(error, std::string("truncated in ") + what);
    if (length < low || length > kDemoMaxMapName)
        return Fail(error, std::string(what) + " of " + std::to_string(length) + " bytes (" + std::to_string(low) +
                               " to " + std::to_string(kDemoMaxMapName) + " allowed)");
    // Zero bytes are refused too, so a name cannot be cut short when used as a C string. The bytes
    // are unsigned, so those from 0x80 up, as in UTF-8, pass.
    for (uint16_t j = 0; j < length; ++j) {
        if (bytes[j] < 0x20 || bytes[j] == 0x7f)
            return Fail(error, std::string(what) + " holds a control character");
    }
    name.assign(reinterpret_cast<const char*>(bytes), length);
    return true;
}

// Appends to data.files, which ParseDemo has emptied by resetting the demo.
bool ReadData(Cursor& in, DemoData& data, std::string& error)
{
    uint8_t kind = 0;
    uint16_t count = 0;
    if (!in.U8(kind))
        return Fail(error, "truncated in the data's name");
    // Checked before the cast below, so data.kind never holds a value past the last known one.
    if (kind > DEMO_DATA_MAP)
        return Fail(error, "unknown kind of data " + std::to_string(kind));
    data.kind = static_cast<DemoDataKind>(kind);
    // Only the campaign may come with an empty name, and the next check makes that a must; other
    // data need at least one byte.
    if (!ReadName(in, kind == DEMO_DATA_CAMPAIGN ? 0 : 1, data.name, "the data's name", error))
        return false;
    if (kind == DEMO_DATA_CAMPAIGN && !data.name.empty())
        return Fail(error, "the campaign's data with a name");
    if (!in.U16(count))
        return Fail(error, "truncated in the data's files");
    if (count > kDemoMaxDataFiles)
        return Fail(error, std::to_string(count) + " data files (at most " + std::to_string(kDemoMaxDataFiles) + ")");
    for (uint16_t i = 0; i < count; ++i) {
        DemoDataFile file;
        if (!ReadName(in, 1, file.name, "a data file's name", error))
            return false;
        if (!in.U64(file.digest))
            return Fail(error, "truncated in the data's files");
        data.files.push_back(file);
    }
    return true;
}

// Checks the version before the fields after it, because the version decides how many bytes they
// take. On failure the demo keeps whatever was stored up to then.
bool ReadHeader(Cursor& in, Demo& demo, std::string& error)
{
    const uint8_t* magic = nullptr;
    uint16_t version = 0, mapCount = 0;
    uint32_t seed = 0, level = 0, sensitivity = 0;
    if (!in.Bytes(sizeof kMagic, magic))
        return Fail(error, "not a demo: shorter than its magic word");
    if (std::memcmp(magic, kMagic, sizeof kMagic) != 0)
        return Fail(error, "not a demo: wrong magic word");
    if (!in.U16(version))
        return Fail(error, "truncated in the header");
    if (!DemoVersionRead(version))
        return Fail(error, "demo version " + std::to_string(version) + ", this game reads versions " +
                               std::to_string(kDemoFirstVersion) + " to " + std::to_string(kDemoStartVersion));
    demo.version = version;
    // Magic and version are already taken, so 20 - 4 - 2 = 14 bytes must be left, or 10 where no
    // sensitivity is stored. This one check covers the reads below, whose results are not looked
    // at.
    if (in.Left() < FixedHeader(version) - sizeof kMagic - 2)
        return Fail(error, "truncated in the header");
    in.U16(mapCount);
    in.U32(seed);
    in.U32(level);
    if (!DemoCarriesTurn(version))
        in.U32(sensitivity);
    if (mapCount == 0 || mapCount > kDemoMaxMaps)
        return Fail(error, "the header gives " + std::to_string(mapCount) + " maps (1 to " +
                               std::to_string(kDemoMaxMaps) + " allowed)");
    demo.seed = seed;
    demo.savedLevel = static_cast<int32_t>(level);
    demo.sensitivity = static_cast<int32_t>(sensitivity);
    // The field is read unsigned, so 0xffffffff turns into -1 and is refused here. Versions
    // without the field keep the 0 it started with and pass.
    if (demo.sensitivity < 0 || demo.sensitivity > kDemoMaxSensitivity)
        return Fail(error, "the sensitivity " + std::to_string(demo.sensitivity) + " is not 0 to " +
                               std::to_string(kDemoMaxSensitivity));
    // savedLevel is an index into the maps: with three maps it may be 0 to 2.
    if (demo.savedLevel < 0 || demo.savedLevel >= mapCount)
        return Fail(error, "the saved level " + std::to_string(demo.savedLevel) + " is not one of the " +
                               std::to_string(mapCount) + " maps");
    for (int i = 0; i < mapCount; ++i) {
        uint16_t length = 0;
        const uint8_t* name = nullptr;
        if (!in.U16(length) || !in.Bytes(length, name))
            return Fail(error, "truncated in the map list");
        if (length == 0 || length > kDemoMaxMapName)
            return Fail(error, "a map name of " + std::to_string(length) + " bytes (1 to " +
                                   std::to_string(kDemoMaxMapName) + " allowed)");
        for (uint16_t j = 0; j < length; ++j) {
            if (name[j] < 0x20 || name[j] == 0x7f)
                return Fail(error, "a map name holds a control character");
        }
        demo.maps.emplace_back(reinterpret_cast<const char*>(name), length);
    }
    return !DemoNamesData(version) || ReadData(in, demo.data, error);
}

// Appends the block's runs and moves tickCount on. Runs are appended as they are read, but
// tickCount changes only after the whole block has been checked; after a failure the two need not
// match.
bool ReadTicks(Cursor& in, Demo& demo, std::string& error)
{
    uint32_t first = 0, count = 0;
    if (!in.U32(first) || !in.U32(count))
        return Fail(error, "a tick block too short for its counts");
    // Blocks must follow on without a gap or overlap: after 120 ticks the next block has to start
    // at 120.
    if (first != demo.tickCount)
        return Fail(error, "a tick block starts at tick " + std::to_string(first) + " after " +
                               std::to_string(demo.tickCount) + " ticks");
    if (count == 0)
        return Fail(error, "a tick block without ticks");
    // Subtracting instead of adding avoids overflow with a huge count. tickCount grows only by
    // counts that passed this check, so the difference does not go below 0.
    if (count > kDemoMaxTicks - demo.tickCount)
        return Fail(error, "more than " + std::to_string(kDemoMaxTicks) + " ticks");
    const uint16_t frameBit = DemoMarksFrames(demo.version) ? kFrameBit : 0;
    // Events come only between blocks, so one sensitivity holds for all of
    // an older block.
    const int32_t sensitivity = SensitivityBefore(demo, demo.events.size());
    // Ticks in the runs read so far. It never exceeds count, which is what keeps `count - sum`
    // below from wrapping.
    uint32_t sum = 0;
    while (in.Left() > 0) {
        DemoRun run;
        uint16_t bits = 0;
        uint32_t movement = 0;
        if (!in.Varint(run.count) || !in.U16(bits) || !in.Varint(movement))
            return Fail(error, "a tick block ends inside a run");
        if (run.count == 0)
            return Fail(error, "a run of no ticks");
        if (run.count > count - sum)
            return Fail(error, "a tick block's runs hold more than its " + std::to_string(count) + " ticks");
        uint16_t known = demo.version == kDemoFirstVersion ? kFirstDemoAllKeys : kAllActions;
        // Where the version has no frame marks frameBit is 0, so it adds nothing to the bits that
        // are let through.
        if (bits & ~(known | frameBit))
            return Fail(error, demo.version == kDemoFirstVersion ? "a tick holds unknown buttons"
                                                                   : "a tick holds unknown actions");
        run.input.actions = demo.version == kDemoFirstVersion ? ActionsOfFirstDemoKeys(bits & known) : bits & known;
        run.frameBefore = (bits & kFrameBit) != 0;
        const int32_t value = UnZigZag(movement);
        // The stored number means different things: steps of turn in later versions, mickeys of
        // mouse movement in older ones. Each has its own limit, and in both cases it applies to
        // every tick of the run, not to the run as a whole.
        if (DemoCarriesTurn(demo.version)) {
            if (value < -kDemoMaxTurn || value > kDemoMaxTurn)
                return Fail(error, "tick " + std::to_string(demo.tickCount + sum) + " turns by " +
                                       std::to_string(value) + " steps, more than a pointer can in a tick (" +
                                       std::to_string(kDemoMaxTurn) + " either way)");
            run.input.turn = value;
        } else {
            if (value < -kDemoMaxMickeys || value > kDemoMaxMickeys)
                return Fail(error, "tick " + std::to_string(demo.tickCount + sum) + " moves the mouse by " +
                                       std::to_string(value) + " mickeys, more than a pointer can in a tick (" +
                                       std::to_string(kDemoMaxMickeys) + " either way)");
            // The turn the game of this version made of them.
            run.input.turn = MouseTurn(sensitivity, value);
        }
        sum += run.count;
        demo.runs.push_back(run);
    }
    // Too many ticks were caught run by run, so what is left to find here is a block that ends
    // short of its count.
    if (sum != count)
        return Fail(error, "a tick block's runs hold " + std::to_string(sum) + " ticks, its count says " +
                               std::to_string(count));
    demo.tickCount += count;
    return true;
}

// Appends one event. Its tick is the number of ticks read before it, so an event at tick 120
// stands after 120 ticks and before the one with index 120.
bool ReadEvent(Cursor& in, Demo& demo, std::string& error)
{
    DemoEvent event;
    uint8_t kind = 0, flags = 0;
    uint32_t value = 0;
    // The exact size is required up front, so the four reads below cannot fail and no bytes are
    // left over.
    if (in.Left() != kEventPayload)
        return Fail(error, "an event block of " + std::to_string(in.Left()) + " bytes, not " +
                               std::to_string(kEventPayload));
    in.U32(event.tick);
    in.U8(kind);
    in.U8(flags);
    in.U32(value);
    // Versions that carry the turn take kinds up to DEMO_EVENT_CONTINUE; older ones stop at
    // DEMO_EVENT_SENSITIVITY.
    const uint8_t lastKind = DemoCarriesTurn(demo.version) ? DEMO_EVENT_CONTINUE : DEMO_EVENT_SENSITIVITY;
    if (kind < DEMO_EVENT_RESTART || kind > lastKind)
        return Fail(error, "an event of unknown kind " + std::to_string(kind));
    if (flags & ~FrameFlag(demo.version))
        return Fail(error, "an event with unknown flags");
    if (kind == DEMO_EVENT_SENSITIVITY &&
        (static_cast<int32_t>(value) < 0 || static_cast<int32_t>(value) > kDemoMaxSensitivity))
        return Fail(error, "a sensitivity event of " + std::to_string(static_cast<int32_t>(value)) + ", not 0 to " +
                               std::to_string(kDemoMaxSensitivity));
    if (event.tick != demo.tickCount)
        return Fail(error, "an event at tick " + std::to_string(event.tick) + " where the ticks stand at " +
                               std::to_string(demo.tickCount));
    if (demo.events.size() >= kDemoMaxEvents)
        return Fail(error, "more than " + std::to_string(kDemoMaxEvents) + " events");
    event.kind = static_cast<DemoEventKind>(kind);
    event.frameBefore = flags & kFlagFrame;
    event.value = static_cast<int32_t>(value);
    demo.events.push_back(event);
    return true;
}

// Does not report a short read: callers must have checked the block's size first.
void ReadPrint(Cursor& in, WorldPrint& print)
{
    in.U64(print.digest);
    for (uint32_t& part : print.parts)
        in.U32(part);
}

// Version 2 has a checkpoint after every kDemoCheckpointTicks-th tick that
// did not end the attempt, each in its place and none missing.
uint32_t CheckpointsDue(uint32_t ticks, bool endedInATick)
{
    // With N for kDemoCheckpointTicks, 3N ticks make three checkpoints due, but two if the last of
    // them ended the attempt. Asking for ticks > 0 matters because 0 is also a multiple of N, and
    // taking one from 0 would wrap.
    uint32_t due = ticks / kDemoCheckpointTicks;
    if (endedInATick && ticks > 0 && ticks % kDemoCheckpointTicks == 0)
        --due;
    return due;
}

bool ReadCheckpoint(Cursor& in, Demo& demo, std::string& error)
{
    if (demo.version == kDemoFirstVersion)
        return Fail(error, "a checkpoint block in a version 1 demo");
    if (in.Left() != kCheckpointPayload)
        return Fail(error, "a checkpoint block of " + std::to_string(in.Left()) + " bytes, not " +
                               std::to_string(kCheckpointPayload));
    DemoCheckpoint checkpoint;
    in.U32(checkpoint.tick);
    ReadPrint(in, checkpoint.print);
    // Checkpoints are counted from 1: with two already read, the next belongs at three times
    // kDemoCheckpointTicks. It must also match the ticks read, so a skipped, repeated or early one
    // is refused.
    uint32_t expected = static_cast<uint32_t>(demo.checkpoints.size() + 1) * kDemoCheckpointTicks;
    if (checkpoint.tick != expected || checkpoint.tick != demo.tickCount)
        return Fail(error, "a checkpoint at tick " + std::to_string(checkpoint.tick) + " where the ticks stand at " +
                               std::to_string(demo.tickCount) + " and the next checkpoint is due at tick " +
                               std::to_string(expected));
    demo.checkpoints.push_back(checkpoint);
    return true;
}

// Checks the end block against everything read before it and only then fills in the outcome, so a
// refused block leaves the demo without one.
bool ReadEnd(Cursor& in, Demo& demo, std::string& error)
{
    uint8_t outcome = 0, flags = 0;
    uint32_t ticks = 0;
    WorldPrint end;
    uint32_t size = demo.version == kDemoFirstVersion ? kFirstEndPayload : kEndPayload;
    if (in.Left() != size)
        return Fail(error, "an end block of " + std::to_string(in.Left()) + " bytes, not " + std::to_string(size));
    in.U8(outcome);
    in.U8(flags);
    in.U32(ticks);
    if (demo.version == kDemoFirstVersion)
        in.U64(end.digest);
    else
        ReadPrint(in, end);
    // Unfinished is not an outcome a file may state: a demo that was cut off simply has no end
    // block.
    if (outcome == DEMO_UNFINISHED || outcome >= kDemoOutcomeCount)
        return Fail(error, "an end block with unknown outcome " + std::to_string(outcome));
    if (flags & ~FrameFlag(demo.version))
        return Fail(error, "an end block with unknown flags");
    if (ticks != demo.tickCount)
        return Fail(error, "the end block counts " + std::to_string(ticks) + " ticks, the blocks hold " +
                               std::to_string(demo.tickCount));
    if (demo.version != kDemoFirstVersion) {
        // Every outcome but quitting counts as having come in the last tick, for which no
        // checkpoint is taken.
        uint32_t due = CheckpointsDue(ticks, outcome != DEMO_QUIT);
        if (demo.checkpoints.size() != due)
            return Fail(error, "the end comes after " + std::to_string(demo.checkpoints.size()) +
                                   " checkpoints, not " + std::to_string(due));
    }
    // From here on ParseDemo refuses any further byte.
    demo.finished = true;
    demo.outcome = static_cast<DemoOutcome>(outcome);
    demo.frameAtEnd = flags & kFlagFrame;
    demo.end = end;
    return true;
}

}  // namespace

// Keys bound to the same action fold into one bit: W and the up arrow together still give a single
// ACTION_FORWARD. Keys without a row are ignored.
uint16_t ActionsOfFirstDemoKeys(uint16_t keys)
{
    uint16_t actions = 0;
    for (const auto& k : kFirstDemoKeys)
        if (keys & k.read)
            actions |= k.action;
    return actions;
}

const char* DemoOutcomeName(DemoOutcome outcome)
{
    // The default covers DEMO_UNFINISHED and any value outside the enum. The texts are literals,
    // so the pointers stay valid.
    switch (outcome) {
    case DEMO_MAP_FINISHED: return "map finished";
    case DEMO_DIED: return "died";
    case DEMO_GAME_WON: return "game won";
    case DEMO_QUIT: return "quit";
    default: return "unfinished";
    }
}

// Returns true also for a demo without an end block, as long as its last block is whole; callers
// tell by demo.finished. On false, error holds the reason and demo may be partly filled.
bool ParseDemo(const uint8_t* data, size_t size, Demo& demo, std::string& error)
{
    // Starts from nothing, since the readers append to the demo's lists and count on from
    // tickCount.
    demo = Demo();
    if (size > kDemoMaxFileBytes)
        return Fail(error, "larger than " + std::to_string(kDemoMaxFileBytes >> 20) + " MiB");
    Cursor in(data, size);
    if (!ReadHeader(in, demo, error))
        return false;
    if (DemoStartsMidRun(demo.version)) {
        // The start block comes first, before anything it is the start of.
        uint8_t kind = 0;
        uint32_t length = 0;
        const uint8_t* payload = nullptr;
        // The kind is tested last, after both fields have been read, so the cursor stands at the
        // payload when this passes.
        if (in.Left() < kBlockHead || !in.U8(kind) || !in.U32(length) || kind != kBlockStart)
            return Fail(error, "no start block after the header");
        if (length > kDemoMaxBlock || !in.Bytes(length, payload))
            return Fail(error, "truncated inside the start block");
        demo.start.assign(reinterpret_cast<const char*>(payload), length);
        if (!CheckWorldStart(demo.start, error))
            return false;
    }
    while (in.Left() > 0) {
        // Tested at the top of the loop, so the end block itself may be last but not even one byte
        // may follow it.
        if (demo.finished)
            return Fail(error, "bytes after the end block");
        uint8_t kind = 0;
        uint32_t length = 0;
        const uint8_t* payload = nullptr;
        if (in.Left() < kBlockHead)
            return Fail(error, "truncated in a block header");
        in.U8(kind);
        in.U32(length);
        if (length > kDemoMaxBlock)
            return Fail(error, "a block of " + std::to_string(length) + " bytes (at most " +
                                   std::to_string(kDemoMaxBlock) + ")");
        if (!in.Bytes(length, payload))
            return Fail(error, "truncated inside a block");
        // A cursor over the payload alone keeps a reader from running into the next block. Tick
        // blocks are read to their end and the others demand an exact size, so no payload has
        // unread bytes.
        Cursor block(payload, length);
        bool ok = false;
        // A start block is not among the kinds taken here: a second one, or one in a version
        // without it, counts as unknown.
        if (kind == kBlockTicks)
            ok = ReadTicks(block, demo, error);
        else if (kind == kBlockEvent)
            ok = ReadEvent(block, demo, error);
        else if (kind == kBlockCheckpoint)
            ok = ReadCheckpoint(block, demo, error);
        else if (kind == kBlockEnd)
            ok = ReadEnd(block, demo, error);
        else
            ok = Fail(error, "a block of unknown kind " + std::to_string(kind));
        if (!ok)
            return false;
    }
    return true;
}

bool ReadDemoFile(const std::string& path, Demo& demo, std::string& error)
{
    // Reads in chunks up to the size limit, then leaves all checking of the content to ParseDemo.
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return Fail(error, std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Checked before the chunk is added, so a file of any length costs no more memory than the
        // limit allows.
        if (bytes.size() + got > kDemoMaxFileBytes) {
            fclose(file);
            return Fail(error, "larger than " + std::to_string(kDemoMaxFileBytes >> 20) + " MiB");
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread gives 0 both at the end and on an error; only ferror tells them apart, and it has to
    // be asked before the file is closed.
    bool readError = ferror(file) != 0;
    fclose(file);
    if (readError)
        return Fail(error, "read error");
    return ParseDemo(bytes.data(), bytes.size(), demo, error);
}

// Writes the demo in demo.version and checks nothing itself: events and checkpoints must already
// be in order of tick.
std::string EncodeDemo(const Demo& demo)
{
    std::string out = HeaderBytes(demo);
    if (DemoStartsMidRun(demo.version)) {
        out.push_back(static_cast<char>(kBlockStart));
        PutU32(out, static_cast<uint32_t>(demo.start.size()));
        out += demo.start;
    }
    // Ticks up to each checkpoint's or event's tick, then the block; a run
    // that straddles one is split there. A checkpoint comes before the
    // events of its tick: it was taken right after the tick.
    size_t run = 0;
    uint32_t usedOfRun = 0;  // ticks of runs[run] already written
    uint32_t written = 0;
    int32_t sensitivity = demo.sensitivity;
    // Writes the ticks from `written` up to `tick` as one block. With runs of 5 and 4 ticks and an
    // event at tick 7, the first call writes 5 and 2, leaving usedOfRun at 2; the next starts at
    // tick 7 with the remaining 2. If there is nothing to write no block goes out, as an empty one
    // would be refused on reading.
    auto ticksUpTo = [&](uint32_t tick) {
        std::vector<DemoRun> block;
        uint32_t first = written;
        while (written < tick && run < demo.runs.size()) {
            DemoRun part = demo.runs[run];
            part.count = std::min(part.count - usedOfRun, tick - written);
            block.push_back(part);
            written += part.count;
            usedOfRun += part.count;
            if (usedOfRun == demo.runs[run].count) {
                ++run;
                usedOfRun = 0;
            }
        }
        if (!block.empty())
            out += TicksBlock(demo.version, first, block, sensitivity);
    };
    size_t checkpoint = 0;
    for (const DemoEvent& event : demo.events) {
        // Set before the ticks are written, because ticksUpTo sees this variable by reference. The
        // event itself is not counted: the ticks going out now came before it.
        sensitivity = SensitivityBefore(demo, static_cast<size_t>(&event - demo.events.data()));
        for (; checkpoint < demo.checkpoints.size() && demo.checkpoints[checkpoint].tick <= event.tick; ++checkpoint) {
            ticksUpTo(demo.checkpoints[checkpoint].tick);
            out += CheckpointBlock(demo.checkpoints[checkpoint]);
        }
        ticksUpTo(event.tick);
        out += EventBlock(demo.version, event);
    }
    sensitivity = SensitivityBefore(demo, demo.events.size());
    for (; checkpoint < demo.checkpoints.size(); ++checkpoint) {
        ticksUpTo(demo.checkpoints[checkpoint].tick);
        out += CheckpointBlock(demo.checkpoints[checkpoint]);
    }
    // No demo has that many ticks, so this writes all runs that are left; the loop stops when they
    // run out.
    ticksUpTo(UINT32_MAX);
    if (demo.finished)
        out += EndBlock(demo.version, demo.outcome, demo.frameAtEnd, written, demo.end);
    return out;
}

// ---- DemoWriter

DemoWriter::~DemoWriter()
{
    // Without End the file gets no end block, so it reads back as unfinished.
    Close();
}

// Starts a new recording, closing one still open. Returning false means the header does not fit or
// the file could not be opened; errors in writing are noted in failed_ instead.
bool DemoWriter::Open(const std::string& path, const Demo& header, std::string& error)
{
    Close();
    // These limits mirror the reader's. They come before fopen because mode "wb" empties an
    // existing file, which a refused header should not cost.
    if (header.maps.empty() || header.maps.size() > kDemoMaxMaps)
        return Fail(error, "a demo needs 1 to " + std::to_string(kDemoMaxMaps) + " maps");
    for (const std::string& name : header.maps) {
        if (name.empty() || name.size() > kDemoMaxMapName)
            return Fail(error, "the map name \"" + name + "\" does not fit in a demo");
    }
    if (header.data.name.size() > kDemoMaxMapName || header.data.files.size() > kDemoMaxDataFiles)
        return Fail(error, "the data's name or files do not fit in a demo");
    for (const DemoDataFile& file : header.data.files) {
        if (file.name.empty() || file.name.size() > kDemoMaxMapName)
            return Fail(error, "the file name \"" + file.name + "\" does not fit in a demo");
    }
    file_ = fopen(path.c_str(), "wb");
    if (!file_)
        return Fail(error, std::strerror(errno));
    // The object can be used for one recording after another, so everything counted for the last
    // one starts again.
    pending_.clear();
    pendingFirst_ = 0;
    ticks_ = 0;
    events_ = 0;
    checkpoints_ = 0;
    failed_ = false;
    // Header and blocks must name the same version, and the blocks are written as kDemoVersion
    // whatever the caller's header says.
    Demo current = header;
    current.version = kDemoVersion;
    Write(HeaderBytes(current));
    Flush();
    return true;
}

// A failure sets failed_ and nothing here clears it, so it lasts until the next Open.
void DemoWriter::Write(const std::string& bytes)
{
    if (!file_)
        return;
    if (fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        failed_ = true;
}

// Adds the tick to the last run when the input is the same, so 100 equal ticks become one run of
// 100. Nothing goes to the file until a flush, an event or a checkpoint. pendingFirst_ plus the
// ticks in pending_ equals ticks_ between calls.
void DemoWriter::Tick(const TickInput& input)
{
    if (!file_)
        return;
    if (ticks_ == kDemoMaxTicks) {
        // Longer than a reader takes: keep what fits, unfinished.
        Close();
        return;
    }
    if (!pending_.empty() && pending_.back().input == input) {
        ++pending_.back().count;
    } else {
        // A run takes at most 5 + 2 + 5 = 12 bytes, so 4096 of them stay below 50,000. Flushing
        // before ticks_ goes up makes pendingFirst_ the index of the tick being added.
        if (pending_.size() >= kMaxPendingRuns)
            Flush();
        DemoRun run;
        run.input = input;
        run.count = 1;
        pending_.push_back(run);
    }
    ++ticks_;
}

void DemoWriter::Event(const DemoEvent& event)
{
    if (!file_)
        return;
    // A reader refuses a demo with more events than this, so the recording stops here, unfinished,
    // with what it has.
    if (events_ == kDemoMaxEvents) {
        Close();
        return;
    }
    DemoEvent at = event;
    // The caller's tick is replaced by the writer's own count, because ReadEvent demands that the
    // two agree.
    at.tick = ticks_;
    // Ticks played before the event have to stand before it in the file.
    if (!pending_.empty()) {
        Write(TicksBlock(kDemoVersion, pendingFirst_, pending_));
        pending_.clear();
    }
    pendingFirst_ = ticks_;
    Write(EventBlock(kDemoVersion, at));
    ++events_;
    // No ticks are pending any more, so this only pushes the event out of the buffer without
    // waiting for the next flush.
    Flush();
}

// To be called right after every kDemoCheckpointTicks-th tick that did not end the attempt: the
// tick is taken from ticks_, and ReadCheckpoint refuses one out of place. It is not flushed here
// and goes out with the next flush.
void DemoWriter::Checkpoint(const WorldPrint& print)
{
    if (!file_ || checkpoints_ == kDemoMaxCheckpoints)
        return;
    if (!pending_.empty()) {
        Write(TicksBlock(kDemoVersion, pendingFirst_, pending_));
        pending_.clear();
    }
    pendingFirst_ = ticks_;
    DemoCheckpoint checkpoint;
    checkpoint.tick = ticks_;
    checkpoint.print = print;
    Write(CheckpointBlock(checkpoint));
    ++checkpoints_;
}

// Turns the pending runs into a block and empties the stdio buffer. Called with nothing pending it
// writes no block.
void DemoWriter::Flush()
{
    if (!file_)
        return;
    if (!pending_.empty()) {
        Write(TicksBlock(kDemoVersion, pendingFirst_, pending_));
        pending_.clear();
        // The next block starts where this one ended, which keeps the blocks free of gaps.
        pendingFirst_ = ticks_;
    }
    if (fflush(file_) != 0)
        failed_ = true;
    // Also set after a failure, so FlushIfDue waits its full interval before trying again.
    lastFlush_ = std::chrono::steady_clock::now();
}

// There is no timer behind this: it has to be called regularly for pending ticks to reach the file
// in time. The steady clock keeps changes of the system time from disturbing the interval.
void DemoWriter::FlushIfDue()
{
    if (file_ && std::chrono::steady_clock::now() - lastFlush_ >= kFlushEvery)
        Flush();
}

void DemoWriter::End(DemoOutcome outcome, const WorldPrint& end)
{
    if (!file_)
        return;
    // The end block states ticks_, and a reader compares that with the ticks before it, so the
    // pending ones must go out first.
    Flush();
    Write(EndBlock(kDemoVersion, outcome, false, ticks_, end));
    Close();
}

// Ends the file without an end block of its own; End writes one before calling this. A second call
// does nothing.
void DemoWriter::Close()
{
    if (!file_)
        return;
    Flush();
    // fclose may be the first to report that buffered bytes could not be written, so its result
    // counts too.
    if (fclose(file_) != 0)
        failed_ = true;
    // A null file_ is what turns later calls into no-ops until Open is called again.
    file_ = nullptr;
}

// The 64-bit FNV-1a hash: each byte is mixed in first and the multiplication, which wraps at 64
// bits, follows. Swapping the two or changing a constant gives other digests, which no longer
// match those already stored.
uint64_t DataDigest(const std::string& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    // Taken as unsigned, since a negative char would widen to ones in all the upper bits and
    // change the hash.
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Reads the whole file into memory. On false, digest is left as it was.
bool FileDigest(const std::string& path, uint64_t& digest)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Only a read error on the input counts. Copying an empty file sets the fail bit on `bytes`,
    // which is not looked at, so an empty file gets the digest of no bytes.
    if (in.bad())
        return false;
    digest = DataDigest(bytes.str());
    return true;
}
