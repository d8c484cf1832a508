/*
 * Folds the state of a level into one 64-bit number and prints that number as text. WorldDigest
 * feeds the chosen fields one after another through a single Hasher, whose running value each byte
 * changes. The result therefore depends on the order of the calls as well as on the values:
 * adding, dropping or moving a field gives other digests for the same world, and those stored
 * earlier no longer match.
 */
#include "digest.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "level.h"

namespace {

// 64-bit FNV-1a.
class Hasher {
public:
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
        // Widened or narrowed to four bytes first, so bools, enums and ints all weigh the same.
        int32_t fixed = v;
        Bytes(&fixed, sizeof fixed);
    }
    void Float(float v)
    {
        uint32_t bits;
        // Copies the bit pattern, so 0.0 and -0.0 hash differently although they compare equal.
        std::memcpy(&bits, &v, sizeof bits);
        Bytes(&bits, sizeof bits);
    }
    uint64_t value() const { return value_; }

private:
    uint64_t value_ = 0xcbf29ce484222325ULL;
};

}  // namespace

uint64_t WorldDigest(const Level& level)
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
    // A position is the same from run to run, where an iterator or address is not. No position is
    // negative, so -1 can stand for no current map.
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
    // Sixteen digits and the terminator; small values are padded, so 31 gives 000000000000001f.
    char text[17];
    snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}
