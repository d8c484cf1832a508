// Image files checked before Allegro's bitmap loaders see them.
//
// Allegro's load_bitmap trusts the file: a size in the header decides how
// much it allocates and how far it writes, and the pixel data is taken to
// be all there. A truncated or hand-edited image can make it write past its
// buffers, crash, or allocate gigabytes. So the file is read first, the way
// the loader will read it, and handed over only when every field is sane
// and every byte the header promises is present.
#pragma once

#include <string>

// Largest map: the maps are drawn tile by tile and scanned every tick, and
// 1,024 x 1,024 tiles is far beyond any level a player can walk.
const int kMaxMapSide = 1024;
// Largest texture side: OpenGL implementations take at least this much.
const int kMaxTextureSide = 4096;

// The log's reason when a file opens but Allegro's load_bitmap still gives
// nothing: no loader for its extension, or one that refused the contents.
const char* const kNotAnImage = "not an image Allegro reads";

// The reason, in words for the log, when Allegro's load_bitmap would read
// the file and it is not safe to let it, or the image is more than maxSide
// pixels on a side. Empty when the file is fine, and also when it cannot be
// opened or its extension names none of Allegro's loaders: load_bitmap then
// reads nothing and fails on its own. The format goes by the extension, as
// load_bitmap's does:
// - BMP: Windows or OS/2 headers; 1, 4, 8, 16, 24 or 32 bits uncompressed,
//   or 16 and 32 bits with bit fields; a palette holding every index used;
//   rows bottom up (Allegro's loader does not take a negative height).
//   Run-length compressed BMP files are refused: Allegro's decoder writes
//   wherever the runs say.
// - PCX: 8 bits per plane, one or three planes, every scan line present,
//   and for one plane the 256-colour palette at the end.
// - TGA: colour-mapped (at most 256 colours, every index used in it),
//   true colour or grey, raw or run-length coded with no run crossing the
//   end of a line.
// - LBM is refused: Allegro's reader trusts every chunk length and run.
std::string CheckImageFile(const char* path, int maxSide);
