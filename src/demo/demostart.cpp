/*
 * Turns the state of a running world into a flat block of bytes and puts such a block back into a
 * level. EncodeWorldStart writes scalars, generator, animations and objects in a fixed order, then
 * a print of the same level. Decode reads that order back into a WorldStart and refuses a block
 * that is cut short, out of range or too long. CheckWorldStart stops there; ApplyWorldStart goes
 * on to compare the result with the level, copies it in and takes a new print to hold against the
 * recorded one. Encode and Decode must change together, since the block carries no field names.
 */
#include "demo/demostart.h"

#include <cstdint>
#include <cstring>

#include "sim/digest.h"
#include "sim/fields.h"
#include "sim/level.h"

namespace {

// A field added to the world, an object or an animation must be weighed
// here: either the start block carries it, or a map's load sets it afresh
// (the size, the tiles, the map list and its cursor). These counts stop
// the build until someone has.
static_assert(fields::Count<WorldState>() == 26, "a new field of the world: does the start block carry it?");
static_assert(fields::Count<Object>() == 10, "a new field of an object: the start block carries every one");
static_assert(fields::Count<Anim>() == 5, "a new field of an animation: does the start block carry it?");

// No map holds more; a block claiming more is damaged.
const uint32_t kMaxObjects = 1u << 20;
const uint32_t kMaxAnims = 1024;

// Lowest byte first, whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutI32(std::string& out, int32_t v)
{
    // Negative values wrap modulo 2^32, so -1 becomes four ff bytes; Reader::I32 turns them back.
    PutU32(out, static_cast<uint32_t>(v));
}
void PutF32(std::string& out, float v)
{
    // The bits are copied, not the value converted, so a replay starts from exactly the recorded
    // float, with no rounding.
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(out, bits);
}

// A cursor over the block. It keeps a reference, so the string must outlive it. A read that fails
// moves neither the cursor nor the caller's variable.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool U32(uint32_t& v)
    {
        // at_ never passes the size, so this subtraction cannot wrap below zero.
        if (bytes_.size() - at_ < 4)
            return false;
        v = 0;
        // The cast to uint8_t comes first because char may be signed: a byte of 0x80 would
        // otherwise widen to 0xffffff80 and set the bits of the bytes above it.
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[at_ + i])) << (8 * i);
        at_ += 4;
        return true;
    }
    bool I32(int32_t& v)
    {
        uint32_t u = 0;
        if (!U32(u))
            return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool Int(int& v)
    {
        int32_t w = 0;
        if (!I32(w))
            return false;
        v = w;
        return true;
    }
    bool F32(float& v)
    {
        uint32_t bits = 0;
        if (!U32(bits))
            return false;
        std::memcpy(&v, &bits, sizeof v);
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    const std::string& bytes_;
    size_t at_ = 0;
};

// The order here is part of the block's format: animations are stored without names and matched by
// position, the three fixed ones first, then the monsters'. The pointers lead into the level and
// last only while monsterAnims is not resized.
std::vector<const Anim*> AnimsOf(const Level& level)
{
    std::vector<const Anim*> anims = {&level.portalAnim, &level.pillAnim, &level.powerAnim};
    for (const Anim& anim : level.monsterAnims)
        anims.push_back(&anim);
    return anims;
}

// What the block holds, read whole before any of it goes into a world.
struct WorldStart {
    int mapLoads = 0;
    int exitX = 0, exitY = 0, hasExit = 0;
    float playerX = 0, playerY = 0, playerAngle = 0, calmness = 0;
    int stressFlash = 0, calmFlash = 0, deathTimer = 0, weapon = 0, weaponTimer = 0, timeToBullet = 0;
    int32_t table[Random::kWords] = {};
    int front = 0, rear = 0;
    std::vector<std::pair<int, int>> anims;  // countdown, frame
    std::vector<Object> objects;
    WorldPrint print;
};

bool Fail(std::string& error, const char* text)
{
    error = text;
    return false;
}

// Reads must follow the order of the writes in EncodeWorldStart. On failure s may be half filled,
// which is why both callers decode into a local and drop it.
bool Decode(const std::string& bytes, WorldStart& s, std::string& error)
{
    Reader in(bytes);
    uint32_t anims = 0, objects = 0;
    // The chain stops at the first read that fails, and ok then keeps the later reads from
    // running.
    bool ok = in.Int(s.mapLoads) && in.Int(s.exitX) && in.Int(s.exitY) && in.Int(s.hasExit) && in.F32(s.playerX) && in.F32(s.playerY) && in.F32(s.playerAngle) &&
              in.F32(s.calmness) && in.Int(s.stressFlash) && in.Int(s.calmFlash) && in.Int(s.deathTimer) &&
              in.Int(s.weapon) && in.Int(s.weaponTimer) && in.Int(s.timeToBullet);
    for (int i = 0; ok && i < Random::kWords; ++i)
        ok = in.I32(s.table[i]);
    ok = ok && in.Int(s.front) && in.Int(s.rear) && in.U32(anims);
    if (!ok)
        return Fail(error, "the start block is truncated");
    if (s.front < 0 || s.front >= Random::kWords || s.rear < 0 || s.rear >= Random::kWords)
        return Fail(error, "the start block's generator state is out of range");
    // Checked before the loop, so a damaged count cannot make the list grow without bound.
    if (anims > kMaxAnims)
        return Fail(error, "the start block names too many animations");
    for (uint32_t i = 0; i < anims; ++i) {
        int countdown = 0, frame = 0;
        if (!in.Int(countdown) || !in.Int(frame))
            return Fail(error, "the start block is truncated");
        s.anims.emplace_back(countdown, frame);
    }
    if (!in.U32(objects))
        return Fail(error, "the start block is truncated");
    if (objects > kMaxObjects)
        return Fail(error, "the start block holds too many objects");
    for (uint32_t i = 0; i < objects; ++i) {
        Object o;
        if (!(in.Int(o.kind) && in.F32(o.x) && in.F32(o.y) && in.F32(o.dx) && in.F32(o.dy) && in.Int(o.hits) &&
              in.Int(o.life) && in.Int(o.delay) && in.Int(o.variant) && in.Int(o.cooldown)))
            return Fail(error, "the start block is truncated");
        // Takes the kinds from KIND_MONSTER to KIND_POWERUP as one unbroken run; a kind numbered
        // outside it would be refused here.
        if (o.kind < KIND_MONSTER || o.kind > KIND_POWERUP)
            return Fail(error, "the start block holds an object of no known kind");
        s.objects.push_back(o);
    }
    uint32_t low = 0, high = 0;
    if (!in.U32(low) || !in.U32(high))
        return Fail(error, "the start block is truncated");
    // The low half was written first. With low 1 and high 2 the digest is 0x0000000200000001; the
    // cast before the shift keeps the high half from being lost in 32 bits.
    s.print.digest = static_cast<uint64_t>(high) << 32 | low;
    for (uint32_t& part : s.print.parts) {
        if (!in.U32(part))
            return Fail(error, "the start block is truncated");
    }
    // A longer block means that writer and reader disagree on the layout, even if each read
    // succeeded.
    if (!in.AtEnd())
        return Fail(error, "the start block has bytes after its end");
    return true;
}

}  // namespace

std::string EncodeWorldStart(const Level& level)
{
    std::string out;
    PutI32(out, level.mapLoads);
    // The arrow's portal is found by the object pass, so until the first
    // tick on a map it is still the one of the map before.
    PutI32(out, level.exitX);
    PutI32(out, level.exitY);
    PutI32(out, level.hasExit ? 1 : 0);
    PutF32(out, level.playerX);
    PutF32(out, level.playerY);
    PutF32(out, level.playerAngle);
    PutF32(out, level.calmness);
    for (int v : {level.stressFlash, level.calmFlash, level.deathTimer, level.weapon, level.weaponTimer,
                  level.timeToBullet})
        PutI32(out, v);
    for (int i = 0; i < Random::kWords; ++i)
        PutI32(out, level.random.Table()[i]);
    PutI32(out, level.random.Front());
    PutI32(out, level.random.Rear());
    const std::vector<const Anim*> anims = AnimsOf(level);
    // The count includes the three fixed animations: a level with four monster animations writes
    // 7.
    PutU32(out, static_cast<uint32_t>(anims.size()));
    for (const Anim* anim : anims) {
        PutI32(out, anim->countdown);
        PutI32(out, anim->frame);
    }
    PutU32(out, static_cast<uint32_t>(level.objects.size()));
    for (const Object& o : level.objects) {
        PutI32(out, o.kind);
        PutF32(out, o.x);
        PutF32(out, o.y);
        PutF32(out, o.dx);
        PutF32(out, o.dy);
        // Same order as Decode's reads after the four floats; swapping two of these would still
        // decode, but into the wrong fields.
        for (int v : {o.hits, o.life, o.delay, o.variant, o.cooldown})
            PutI32(out, v);
    }
    const WorldPrint print = TakeWorldPrint(level);
    PutU32(out, static_cast<uint32_t>(print.digest));
    PutU32(out, static_cast<uint32_t>(print.digest >> 32));
    for (uint32_t part : print.parts)
        PutU32(out, part);
    return out;
}

// Without a level, neither the number of animations nor the monsters' variants can be compared;
// ApplyWorldStart does that.
bool CheckWorldStart(const std::string& bytes, std::string& error)
{
    WorldStart start;
    return Decode(bytes, start, error);
}

// The checks that need no change come first, so a block that is damaged or does not fit leaves the
// level as it was. Only the comparison of prints comes after the copying: when that one fails, the
// level already holds the recorded state.
bool ApplyWorldStart(Level& level, const std::string& bytes, std::string& error)
{
    WorldStart s;
    if (!Decode(bytes, s, error))
        return false;
    std::vector<const Anim*> anims = AnimsOf(level);
    if (anims.size() != s.anims.size())
        return Fail(error, "the demo starts with other animations than the level list names");
    for (const Object& o : s.objects) {
        // With four monster animations, variant 3 passes and 4 is refused. Other kinds are not
        // held to this range.
        if (o.kind == KIND_MONSTER && (o.variant < 0 || o.variant >= static_cast<int>(level.monsterAnims.size())))
            return Fail(error, "the demo starts with a monster the level list has no animation for");
    }
    level.mapLoads = s.mapLoads;
    level.exitX = s.exitX;
    level.exitY = s.exitY;
    level.hasExit = s.hasExit != 0;
    level.playerX = s.playerX;
    level.playerY = s.playerY;
    level.playerAngle = s.playerAngle;
    level.calmness = s.calmness;
    level.stressFlash = s.stressFlash;
    level.calmFlash = s.calmFlash;
    level.deathTimer = s.deathTimer;
    level.weapon = s.weapon;
    level.weaponTimer = s.weaponTimer;
    level.timeToBullet = s.timeToBullet;
    level.random.Restore(s.table, s.front, s.rear);
    // Pairs by position; the sizes were found equal above.
    for (size_t i = 0; i < anims.size(); ++i) {
        // AnimsOf hands out const pointers because EncodeWorldStart has only a const level; here
        // the level is not const, so the cast gives back the right to write.
        Anim& anim = const_cast<Anim&>(*anims[i]);
        anim.countdown = s.anims[i].first;
        anim.frame = s.anims[i].second;
    }
    // Replaces the objects the level held on entering the map, rather than adding to them.
    level.objects.assign(s.objects.begin(), s.objects.end());
    // Must follow the last assignment: the print has to show the restored state together with what
    // the map's load set, which the block does not carry.
    const WorldPrint now = TakeWorldPrint(level);
    if (now != s.print) {
        error = "the world at the demo's start differs from the recording in " + now.Differences(s.print) +
                ": the map data are not those it was recorded on";
        return false;
    }
    return true;
}
