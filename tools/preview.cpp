// Lays 24-bit BMPs side by side into one PNG, enlarged, with the mask colour
// shown as a dark checkerboard. Only for looking at the art while making it.
//
//   preview OUT.png SCALE image.bmp...
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/raster.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: preview OUT.png SCALE image.bmp...\n");
        return 2;
    }
    int sc = std::atoi(argv[2]);
    struct Img { int w, h; std::vector<uint8_t> rgb; };
    std::vector<Img> imgs;
    int W = 0, H = 0;
    for (int i = 3; i < argc; ++i) {
        Img m;
        if (!readBmp24(argv[i], m.w, m.h, m.rgb)) {
            std::fprintf(stderr, "preview: cannot read %s\n", argv[i]);
            return 1;
        }
        W += m.w * sc + 4;
        if (m.h * sc > H) H = m.h * sc;
        imgs.push_back(m);
    }
    std::vector<uint8_t> out(static_cast<size_t>(W) * H * 3, 40);
    int ox = 0;
    for (const Img& m : imgs) {
        for (int y = 0; y < m.h * sc; ++y)
            for (int x = 0; x < m.w * sc; ++x) {
                const uint8_t* p = &m.rgb[static_cast<size_t>((y / sc) * m.w + x / sc) * 3];
                uint8_t* q = &out[static_cast<size_t>(y * W + ox + x) * 3];
                if (p[0] == 255 && p[1] == 0 && p[2] == 255) {
                    uint8_t v = ((x / 8 + y / 8) & 1) ? 70 : 90;
                    q[0] = q[1] = q[2] = v;
                } else {
                    q[0] = p[0]; q[1] = p[1]; q[2] = p[2];
                }
            }
        ox += m.w * sc + 4;
    }
    return writePng(argv[1], W, H, out) ? 0 : 1;
}
