/*
 * Turns a level's state into fixed-size hashes, so two worlds can be compared without keeping
 * either. TakeWorldPrint unpacks the state and feeds it, part by part, to a PrintHasher, which
 * runs one hash over everything and a second that restarts at each part. The result can be
 * compared whole, or asked which parts differ. LegacyDigest walks a narrower set of fields in its
 * own order with a bare Hasher, so its values cannot be compared with those of WorldDigest. In
 * both, the order and width of the values fed are part of the result.
 */
#include "sim/digest.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "sim/level.h"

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
        // Fixes the width at four bytes, so bools and enums passed in also count as four.
        int32_t fixed = v;
        Bytes(&fixed, sizeof fixed);
    }
    void Float(float v)
    {
        // The bit pattern is hashed, not the value: 0.0f and -0.0f compare equal but give
        // different digests.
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
    // The last part has no following Part call to store it, so the destructor does. The print is
    // complete only once the hasher is gone.
    ~PrintHasher() { Close(); }
    // Stores the part before, then restarts only the part's hash; the hash of everything runs on
    // across parts.
    void Part(int part)
    {
        Close();
        part_ = part;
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
        // The length goes first so that neighbouring texts cannot run together: "ab", "c" and "a",
        // "bc" would otherwise feed the same bytes.
        Int(static_cast<int>(text.size()));
        all_.Bytes(text.data(), text.size());
        partHash_.Bytes(text.data(), text.size());
    }
    void Close()
    {
        // Before the first Part call part_ is -1 and there is no slot to fill. Otherwise the upper
        // half of the hash is folded into the lower, so all 64 bits count in the 32 kept.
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

void HashAnim(PrintHasher& h, const Anim& anim)
{
    // The binding must name every field of Anim, so a new field stops the build here.
    const auto& [frameCount, frameDelay, countdown, frame, loaded] = anim;
    h.Int(frameCount);
    h.Int(frameDelay);
    h.Int(countdown);
    h.Int(frame);
    h.Int(loaded);
}

// Indexed by DigestPart, so the order must follow that enum.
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
    // Counted ahead so that the loop below knows which name is the last and takes " and ".
    int count = 0;
    for (int part = 0; part < kDigestParts; ++part)
        count += parts[part] != o.parts[part];
    int listed = 0;
    for (int part = 0; part < kDigestParts; ++part) {
        if (parts[part] == o.parts[part])
            continue;
        // With three parts differing, the second name gets ", " (1 + 1 is not 3) and the third "
        // and " (2 + 1 is 3): "the map, the objects and the player".
        if (listed > 0)
            names += listed + 1 == count ? " and " : ", ";
        names += kPartNames[part];
        ++listed;
    }
    // No part differs here, which is also the answer for two equal prints.
    return count ? names : "the digest alone";
}

WorldPrint TakeWorldPrint(const Level& level)
{
    // Every field by name: a field added to WorldState stops this from
    // building until it is taken here too.
    const WorldState& world = level;
    // Names bind by position, not by name, so they must stand in the order WorldState declares
    // them.
    const auto& [width, height, exitX, exitY, hasExit, tiles, objects, maps, portalAnim, pillAnim, powerAnim,
                 monsterAnims, playerX, playerY, playerAngle, calmness, stressFlash, calmFlash, deathTimer, weapon,
                 weaponTimer, timeToBullet, sensitivity, random, current, currentSet, mapLoads] = world;
    WorldPrint print;
    {
        // The inner scope ends the hasher's life before print is returned; its destructor writes
        // the last part.
        PrintHasher h(print);
        h.Part(DIGEST_MAP);
        h.Int(width);
        h.Int(height);
        for (const Tile& tile : tiles) {
            const auto& [type, infected, spreadTimer] = tile;
            h.Int(type);
            h.Int(infected);
            h.Int(spreadTimer);
        }

        h.Part(DIGEST_OBJECTS);
        // The count marks where the objects end in the stream. They are taken in list order, so
        // the same objects sorted differently, as PrepareFrame may leave them, give another
        // digest.
        h.Int(static_cast<int>(objects.size()));
        for (const Object& o : objects) {
            const auto& [kind, x, y, dx, dy, hits, life, delay, variant, cooldown] = o;
            h.Int(kind);
            h.Float(x);
            h.Float(y);
            h.Float(dx);
            h.Float(dy);
            h.Int(hits);
            h.Int(life);
            h.Int(delay);
            h.Int(variant);
            h.Int(cooldown);
        }

        h.Part(DIGEST_PLAYER);
        h.Float(playerX);
        h.Float(playerY);
        h.Float(playerAngle);
        h.Float(calmness);
        h.Int(stressFlash);
        h.Int(calmFlash);
        h.Int(deathTimer);
        h.Int(weapon);
        h.Int(weaponTimer);
        h.Int(timeToBullet);
        h.Int(sensitivity);

        h.Part(DIGEST_RANDOM);
        for (int i = 0; i < Random::kWords; ++i)
            h.Int(random.Table()[i]);
        h.Int(random.Front());
        h.Int(random.Rear());

        h.Part(DIGEST_PROGRESS);
        h.Int(exitX);
        h.Int(exitY);
        h.Int(hasExit);
        h.Int(static_cast<int>(maps.size()));
        for (const std::string& name : maps)
            h.Text(name);
        h.Int(currentSet);
        std::list<std::string>::const_iterator cursor = current;
        // The cursor is measured only once it has been set, since before that it belongs to no
        // list. The 0 is not mistaken for the first map because currentSet is hashed just above. A
        // cursor at the end of the list gives the list's size.
        h.Int(currentSet ? static_cast<int>(std::distance(maps.cbegin(), cursor)) : 0);
        h.Int(mapLoads);
        for (const Anim* anim : {&portalAnim, &pillAnim, &powerAnim})
            HashAnim(h, *anim);
        h.Int(static_cast<int>(monsterAnims.size()));
        for (const Anim& anim : monsterAnims)
            HashAnim(h, anim);
    }
    return print;
}

uint64_t WorldDigest(const Level& level)
{
    return TakeWorldPrint(level).digest;
}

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
    // Here currentSet is not hashed itself, so -1 keeps an unset cursor apart from position 0.
    h.Int(level.currentSet ? static_cast<int>(std::distance(level.maps.cbegin(), current)) : -1);
    for (const Anim* anim : {&level.portalAnim, &level.pillAnim, &level.powerAnim}) {
        // Only the frame and countdown are taken, without the frame count, delay or loaded flag
        // that HashAnim includes. Adding them would change every digest of this kind.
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
    // Sixteen digits and the terminating zero. Small values are padded, so 255 reads
    // "00000000000000ff".
    char text[17];
    snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}
