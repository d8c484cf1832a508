// Looping animations: how many frames, how long each stays, and which one
// is current, advanced on logic ticks. The frames' textures are the
// assets' (AnimTextures); the world keeps only the timing, which is all
// the rules read (a pill's effect depends on its animation's frame).
#pragma once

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
// Throws "failed to load texture" for an empty image name, as loading its
// texture would: what a world loaded without textures checks in their place.
void CheckFrameNames(const char* filename, const AnimFile& file);

class Anim {
public:
    int frameCount = 0;  // frames in the file
    int frameDelay = 0;  // ticks each frame stays current
    int countdown = 0;   // ticks left before the frame changes
    int frame = 0;       // index of the current frame
    bool loaded = false;

    // Takes the file's timing and number of frames, from its first frame.
    void Start(const AnimFile& file);
    // Reads an animation description file for its timing alone, without a
    // window: what the headless tools play with. Throws "failed to load
    // texture" for an empty image name, as loading its texture would.
    void LoadTiming(const char* filename);
    void Tick();
};
