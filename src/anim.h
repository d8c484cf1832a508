// Looping texture animations: a list of GL textures advanced on logic ticks.
#pragma once

#include <cstdint>
#include <vector>

class Anim {
public:
    std::vector<uint32_t> frames;  // GL texture names, in file order
    int frameDelay = 0;            // ticks each frame stays current
    int countdown = 0;             // ticks left before the frame changes
    int frame = 0;                 // index of the current frame
    bool loaded = false;

    // Reads an animation description file (delay, count, image names) and
    // makes a texture of every frame image.
    void Load(const char* filename);
    void Tick();
    unsigned int Grab() const;
    unsigned int Grab(int index) const;
};
