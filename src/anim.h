// Looping texture animations: a list of GL textures advanced on logic ticks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An animation description file: the frame delay, then the frame count,
// then that many image names.
struct AnimFile {
    int frameDelay = 0;
    std::vector<std::string> images;  // a name missing at the end reads as empty
};

// Reads the file; throws "Failed to load anim file" when it cannot be opened,
// when the delay or the count is not a number, or when the count is below 1.
// A file with fewer names than its count ends its list with one empty name,
// which no image loader accepts.
AnimFile ReadAnimFile(const char* filename);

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
    // The same without a window: the timing and the number of frames, with
    // texture name 0 for every frame. What the headless tools play with.
    void LoadTiming(const char* filename);
    void Tick();
    unsigned int Grab() const;
    unsigned int Grab(int index) const;
};
