// A fingerprint of the world: two runs that end in the same state give the
// same digest. Demos store it, and the tests that prove a change left the
// simulation alone compare it.
#pragma once

#include <cstdint>
#include <string>

class Level;

// Covers the map size, every tile, every object in list order with all its
// fields, the player's state, the weapon, the nearest exit, the map cursor
// and the fire cooldown. Floats are taken bit for bit.
uint64_t WorldDigest(const Level& level);

// The digest as 16 hexadecimal digits.
std::string DigestText(uint64_t digest);
