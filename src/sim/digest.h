// A fingerprint of the world: two runs that end in the same state give the
// same digest. Demos store it, and the tests that prove a change left the
// simulation alone compare it.
#pragma once

#include <cstdint>
#include <string>

class Level;

// The world in parts, so that a difference can be named.
enum DigestPart {
    DIGEST_MAP,       // size, walls, the virus and its countdowns
    DIGEST_OBJECTS,   // every object in list order with all its fields
    DIGEST_PLAYER,    // position, heading, calmness, tints, weapon, cooldown
    DIGEST_RANDOM,    // the state of the world's generator
    DIGEST_PROGRESS,  // the map list and cursor, loads, the exit, the animations
    kDigestParts,
};

// "the player", "the random numbers", ...
const char* DigestPartName(int part);

struct WorldPrint {
    uint64_t digest = 0;            // every field the rules read or write
    uint32_t parts[kDigestParts] = {};  // the same fields, part by part

    bool operator==(const WorldPrint& o) const;
    bool operator!=(const WorldPrint& o) const { return !(*this == o); }
    // The parts that differ, as "the player and the objects".
    std::string Differences(const WorldPrint& o) const;
};

// Covers every field of the world's state (WorldState in level.h): the map,
// the objects, the player, the generator, the map list and cursor, the
// animations' timing. Floats are taken bit for bit.
WorldPrint TakeWorldPrint(const Level& level);
uint64_t WorldDigest(const Level& level);
// The print as demo files of versions 2 and 3 took it, when the world held
// the player's mouse sensitivity: the same, with `sensitivity` taken in the
// player's part right after the fire cooldown. Kept to check those files.
WorldPrint TakeOlderWorldPrint(const Level& level, int32_t sensitivity);

// The digest of the first demo files: the map, the objects, the player
// (without the mouse sensitivity the world held then), the exit, the map
// cursor, the animations and the cooldown; no generator. Kept to check
// those files and the stress figures recorded with it.
uint64_t LegacyDigest(const Level& level);

// The digest as 16 hexadecimal digits.
std::string DigestText(uint64_t digest);
