// Where a demo of one attempt starts when that attempt began in the middle
// of a run: after a portal or a breakdown the world carries over what the
// map before left (the tints, the weapon and its countdown, the fire
// cooldown, the generator, the animations' timing, the map loads, and what
// the tick that entered the map did with its input). A demo that starts
// there holds that state; its replay enters the map as usual, takes the
// state over and checks that the world is then the one recorded, so a map
// file changed since does not replay as if it were the same.
#pragma once

#include <string>

class Level;

// The state of the world at the start of an attempt, as a demo's start
// block holds it, with the world's print at the end.
std::string EncodeWorldStart(const Level& level);

// Checks the block's shape, without a world: false with the reason.
bool CheckWorldStart(const std::string& bytes, std::string& error);

// Gives a world that has just entered the attempt's map the recorded
// state. False with the reason when the block does not fit this world (its
// animations), or when the world is then not the one recorded (other map
// data: the parts that differ are named).
bool ApplyWorldStart(Level& level, const std::string& bytes, std::string& error);
