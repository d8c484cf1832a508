// What every fuzz target shares: Allegro started without a display, and a
// file of the target's own that the readers, which take names, can open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Starts Allegro (no display, 32-bit colour) once per process.
void StartAllegro();

// Writes the input to a file named `name` in a folder of this process and
// returns its path.
std::string InputFile(const uint8_t* data, size_t size, const std::string& name);

// Keeps a value computed from what was read, so the reads are not optimised away.
void Keep(size_t value);
