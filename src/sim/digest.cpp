/*
 * Boils a level down to a 64-bit hash, and for a print also to one 32-bit hash per part. The list
 * kWorldFields drives the walk: fields::ForEach hands each entry to FieldHasher, which picks an
 * overload by type and feeds PrintHasher, and that feeds the running total and the current part
 * alike. Marks in the list switch parts. The order of values shapes the result, so moving an entry
 * changes the digests that stored ones are compared with. LegacyDigest stands apart, with its own
 * order written out by hand.
 */
#include "sim/digest.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <list>
#include <string>
#include <tuple>
#include <vector>

#include "sim/fields.h"
#include "sim/level.h"

namespace {

// 64-bit FNV-1a.
class Hasher {
public:
    // The exclusive-or comes before the multiply, which is what makes this FNV-1a and not FNV-1.
    // With size 0 the value stays as it was.
    void Bytes(const void* data, size_t size)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            value_ ^= p[i];
            value_ *= 0x100000001b3ULL;
        }
    }
    void Int(int v)
    {
        // Pinned to 32 bits so the number of bytes hashed never varies; they go in the machine's
        // own byte order.
        int32_t fixed = v;
        Bytes(&fixed, sizeof fixed);
    }
    // Takes the bits and not the value, so 0.0f and -0.0f hash apart although they compare equal.
    void Float(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Bytes(&bits, sizeof bits);
    }
    uint64_t value() const { return value_; }

private:
    uint64_t value_ = 0xcbf29ce484222325ULL;
};

// Feeds the whole digest and the part being taken with the same values.
class PrintHasher {
public:
    explicit PrintHasher(WorldPrint& print) : print_(print) {}
    // The last part has no mark after it, so the destructor is what stores it; the print must
    // outlive this object.
    ~PrintHasher() { Close(); }
    void Part(int part)
    {
        Close();
        part_ = part;
        // Only the part's hash starts afresh. all_ runs on across the marks, so the digest depends
        // on every part in order.
        partHash_ = Hasher();
    }
    void Int(int v)
    {
        all_.Int(v);
        partHash_.Int(v);
    }
    void Float(float v)
    {
        all_.Float(v);
        partHash_.Float(v);
    }
    void Text(const std::string& text)
    {
        // The length goes first, so the neighbours "ab", "c" and "a", "bc" do not hash alike.
        Int(static_cast<int>(text.size()));
        all_.Bytes(text.data(), text.size());
        partHash_.Bytes(text.data(), text.size());
    }
    void Close()
    {
        // Before the first mark part_ is -1 and no part is written. The upper half of the hash is
        // folded into the lower by exclusive-or, so all 64 bits bear on the 32 kept.
        if (part_ >= 0)
            print_.parts[part_] = static_cast<uint32_t>(partHash_.value() ^ (partHash_.value() >> 32));
        print_.digest = all_.value();
    }

private:
    WorldPrint& print_;
    Hasher all_;
    Hasher partHash_;
    int part_ = -1;
};

// Where the world's list moves on to the next part of the print.
struct Part {
    int part;
};
// Where the prints of older demo files took the player's mouse sensitivity,
// which the world held then (TakeOlderWorldPrint); the world's own print
// passes over it.
struct OlderSensitivity {};

// The one list of what the digest takes, in the order it takes them:
// naming a field here is hashing it, and each list must name every field
// of its struct (checked as this builds).
constexpr auto kTileFields = std::make_tuple(&Tile::type, &Tile::infected, &Tile::spreadTimer);
constexpr auto kObjectFields =
    std::make_tuple(&Object::kind, &Object::x, &Object::y, &Object::dx, &Object::dy, &Object::hits, &Object::life,
                    &Object::delay, &Object::variant, &Object::cooldown);
constexpr auto kAnimFields =
    std::make_tuple(&Anim::frameCount, &Anim::frameDelay, &Anim::countdown, &Anim::frame, &Anim::loaded);
using W = WorldState;
// Each field belongs to the last Part mark before it. The marks are not member pointers, so the
// check below passes over them.
constexpr auto kWorldFields = std::make_tuple(
    Part{DIGEST_MAP}, &W::width, &W::height, &W::tiles,
    Part{DIGEST_OBJECTS}, &W::objects,
    Part{DIGEST_PLAYER}, &W::playerX, &W::playerY, &W::playerAngle, &W::calmness, &W::stressFlash, &W::calmFlash,
    &W::deathTimer, &W::weapon, &W::weaponTimer, &W::timeToBullet, OlderSensitivity{},
    Part{DIGEST_RANDOM}, &W::random,
    Part{DIGEST_PROGRESS}, &W::exitX, &W::exitY, &W::hasExit, &W::maps, &W::currentSet, &W::current, &W::mapLoads,
    &W::portalAnim, &W::pillAnim, &W::powerAnim, &W::monsterAnims);
static_assert(fields::NamesEveryFieldOnce<Tile>(kTileFields), "the digest must name every field of a tile");
static_assert(fields::NamesEveryFieldOnce<Object>(kObjectFields), "the digest must name every field of an object");
static_assert(fields::NamesEveryFieldOnce<Anim>(kAnimFields), "the digest must name every field of an animation");
static_assert(fields::NamesEveryFieldOnce<WorldState>(kWorldFields), "the digest must name every field of the world");

// Hashes each field by its type.
class FieldHasher {
public:
    FieldHasher(PrintHasher& h, const WorldState& world, const int32_t* olderSensitivity)
        : h_(h), world_(world), olderSensitivity_(olderSensitivity)
    {
    }

    void operator()(Part part) { h_.Part(part.part); }
    void operator()(OlderSensitivity)
    {
        // The mark stands before the random part's, so the value lands in the player's part; with
        // a null pointer nothing is hashed, not even a zero.
        if (olderSensitivity_)
            h_.Int(*olderSensitivity_);
    }
    void operator()(int v) { h_.Int(v); }
    // Needed beside the int overload: a bool would otherwise match the list template below exactly
    // and fail to build for want of size().
    void operator()(bool v) { h_.Int(v); }
    void operator()(float v) { h_.Float(v); }
    void operator()(const std::string& text) { h_.Text(text); }
    // Nested structs are walked with this same hasher, so their fields join the part being taken.
    void operator()(const Tile& tile) { fields::ForEach(kTileFields, tile, *this); }
    void operator()(const Object& o) { fields::ForEach(kObjectFields, o, *this); }
    void operator()(const Anim& anim) { fields::ForEach(kAnimFields, anim, *this); }
    // The tiles go without their count, which the map's size gives.
    void operator()(const std::vector<Tile>& tiles)
    {
        for (const Tile& tile : tiles)
            (*this)(tile);
    }
    template <class List>
    void operator()(const List& list)
    {
        h_.Int(static_cast<int>(list.size()));
        for (const auto& item : list)
            (*this)(item);
    }
    void operator()(const Random& random)
    {
        for (int i = 0; i < Random::kWords; ++i)
            h_.Int(random.Table()[i]);
        // Front and Rear count too, so equal tables with different ones still hash apart.
        h_.Int(random.Front());
        h_.Int(random.Rear());
    }
    // The map cursor, as a place in the list; 0 before the first map.
    void operator()(const std::list<std::string>::iterator& current)
    {
        std::list<std::string>::const_iterator cursor = current;
        // The cursor is not touched until currentSet is true. The 0 cannot be mistaken for the
        // first map, because currentSet itself is hashed just before.
        h_.Int(world_.currentSet ? static_cast<int>(std::distance(world_.maps.cbegin(), cursor)) : 0);
    }

private:
    PrintHasher& h_;
    const WorldState& world_;
    const int32_t* olderSensitivity_;
};

WorldPrint Print(const Level& level, const int32_t* olderSensitivity)
{
    const WorldState& world = level;
    WorldPrint print;
    {
        // The inner block ends h before the return, and its destructor writes the last part and
        // the digest into print.
        PrintHasher h(print);
        fields::ForEach(kWorldFields, world, FieldHasher(h, world, olderSensitivity));
    }
    return print;
}

// Indexed by DigestPart, so the names must keep the order of that enum.
const char* const kPartNames[kDigestParts] = {
    "the map", "the objects", "the player", "the random numbers", "the progress",
};

}  // namespace

const char* DigestPartName(int part)
{
    return part >= 0 && part < kDigestParts ? kPartNames[part] : "?";
}

bool WorldPrint::operator==(const WorldPrint& o) const
{
    return digest == o.digest && std::memcmp(parts, o.parts, sizeof parts) == 0;
}

std::string WorldPrint::Differences(const WorldPrint& o) const
{
    std::string names;
    int count = 0;
    // Counted ahead so the loop below knows which name is last. With three parts differing, the
    // second name gets ", " (2 is not 3) and the third " and " (3 == 3): "the map, the player and
    // the progress".
    for (int part = 0; part < kDigestParts; ++part)
        count += parts[part] != o.parts[part];
    int listed = 0;
    for (int part = 0; part < kDigestParts; ++part) {
        if (parts[part] == o.parts[part])
            continue;
        if (listed > 0)
            names += listed + 1 == count ? " and " : ", ";
        names += kPartNames[part];
        ++listed;
    }
    // A count of 0 also covers two equal prints, so compare them first.
    return count ? names : "the digest alone";
}

WorldPrint TakeWorldPrint(const Level& level)
{
    return Print(level, nullptr);
}

WorldPrint TakeOlderWorldPrint(const Level& level, int32_t sensitivity)
{
    return Print(level, &sensitivity);
}

uint64_t WorldDigest(const Level& level)
{
    return TakeWorldPrint(level).digest;
}

// No check ties this list to the structs: a field added to them is not noticed here. Order and
// types must stay as they are, or digests recorded with it stop matching.
uint64_t LegacyDigest(const Level& level)
{
    Hasher h;
    h.Int(level.width);
    h.Int(level.height);
    for (const Tile& t : level.tiles) {
        h.Int(t.type);
        h.Int(t.infected);
        h.Int(t.spreadTimer);
    }
    h.Int(static_cast<int>(level.objects.size()));
    for (const Object& o : level.objects) {
        h.Int(o.kind);
        h.Float(o.x);
        h.Float(o.y);
        h.Float(o.dx);
        h.Float(o.dy);
        h.Int(o.hits);
        h.Int(o.life);
        h.Int(o.delay);
        h.Int(o.variant);
        h.Int(o.cooldown);
    }
    h.Float(level.playerX);
    h.Float(level.playerY);
    h.Float(level.playerAngle);
    h.Float(level.calmness);
    h.Int(level.stressFlash);
    h.Int(level.calmFlash);
    h.Int(level.deathTimer);
    h.Int(level.weapon);
    h.Int(level.weaponTimer);
    h.Int(level.exitX);
    h.Int(level.exitY);
    h.Int(level.hasExit);
    h.Int(level.mapLoads);
    // The map cursor, as a position in the list.
    std::list<std::string>::const_iterator current = level.current;
    // No current map gives -1 here, where the newer print gives 0.
    h.Int(level.currentSet ? static_cast<int>(std::distance(level.maps.cbegin(), current)) : -1);
    for (const Anim* anim : {&level.portalAnim, &level.pillAnim, &level.powerAnim}) {
        h.Int(anim->frame);
        h.Int(anim->countdown);
    }
    for (const Anim& anim : level.monsterAnims) {
        h.Int(anim.frame);
        h.Int(anim.countdown);
    }
    h.Int(level.timeToBullet);
    return h.value();
}

std::string DigestText(uint64_t digest)
{
    // Sixteen digits and the ending null; short values are padded, so 255 becomes
    // "00000000000000ff".
    char text[17];
    snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}
