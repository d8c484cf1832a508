// Paints every texture and sprite of the game and writes the animation
// description files that group sprite frames; or the game's icon for the
// desktop, at each of its sizes.
//
//   gen_art OUTDIR
//   gen_art --icons OUTDIR
//
// All images are 24-bit BMPs with power-of-two sides. Sprites are drawn with
// hard outer edges over the mask colour (magenta), because only exact magenta
// becomes transparent when the game turns an image into a texture.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/raster.h"

namespace {

const float kPi = 3.14159265f;
std::string outDir;

bool save(const Canvas& c, const std::string& name) {
    std::string path = outDir + "/" + name;
    if (!writeBmp24(path, c)) {
        std::fprintf(stderr, "gen_art: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Lambert plus a soft highlight on a sphere-like bump: gives sprites volume.
Rgb shadeBall(Rgb base, float x, float y, float cx, float cy, float r, float shine = 0.5f) {
    float nx = (x - cx) / r, ny = (y - cy) / r;
    float q = nx * nx + ny * ny;
    float nz = q < 1 ? std::sqrt(1 - q) : 0;
    const float lx = -0.45f, ly = -0.55f, lz = 0.70f;
    float diff = std::max(0.0f, nx * lx + ny * ly + nz * lz);
    float hx = lx, hy = ly, hz = lz + 1.0f;
    float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    float spec = std::pow(std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hl), 24.0f) * shine;
    Rgb c = scale(base, 0.38f + 0.78f * diff);
    return add(c, rgb(spec, spec, spec));
}

// ---------------------------------------------------------------- tiles

// Flagstone floor: four slabs with bevelled edges and a little grit.
Rgb floorColour(float x, float y) {
    const int slab = 64;
    int sx = (int)x / slab, sy = (int)y / slab;
    float lx = std::fmod(x, (float)slab), ly = std::fmod(y, (float)slab);
    float edge = std::min(std::min(lx, ly), std::min(slab - lx, slab - ly));
    float tint = hashf(sx, sy, 11) * 0.08f;
    Rgb stone = rgb(0.40f + tint, 0.45f + tint, 0.50f + tint * 0.5f);
    float n = fbm(x / 16.0f, y / 16.0f, 3, 4, 8);
    stone = scale(stone, 0.78f + 0.4f * n);
    if (hashf((int)x, (int)y, 5) > 0.985f) stone = scale(stone, 0.8f);  // grit
    // Bevel: light from the top left.
    if (edge < 5) {
        float k = 1 - edge / 5;
        bool lit = (lx < 5 && lx <= ly) || (ly < 5 && ly < lx);
        stone = scale(stone, lit ? 1 + 0.25f * k : 1 - 0.3f * k);
    }
    if (edge < 1.8f) stone = rgb(0.16f, 0.17f, 0.20f);  // grout
    return stone;
}

Canvas makeFloor() {
    Canvas c(128, 128, rgb(0, 0, 0));
    c.paint(floorColour);
    return c;
}

// Infected floor: the same stones under a glowing green growth, so the
// player sees at once which tiles hurt.
Canvas makeVirus() {
    Canvas c(128, 128, rgb(0, 0, 0));
    c.paint([](float x, float y) {
        Rgb base = scale(floorColour(x, y), 0.7f);
        float n = fbm(x / 24.0f, y / 24.0f, 41, 4, 6);
        float blob = smooth(0.42f, 0.55f, n);
        float vein = 1 - smooth(0.0f, 0.035f, std::fabs(fbm(x / 20.0f, y / 20.0f, 77, 3, 7) - 0.5f));
        Rgb goo = mix(rgb(0.05f, 0.35f, 0.05f), rgb(0.45f, 1.0f, 0.25f), smooth(0.5f, 0.75f, n));
        Rgb out = mix(base, goo, blob);
        out = mix(out, rgb(0.7f, 1.0f, 0.4f), vein * 0.85f);
        // Darker rim where growth meets stone reads as wet edges.
        float rim = smooth(0.38f, 0.42f, n) * (1 - smooth(0.42f, 0.47f, n));
        return mix(out, rgb(0.02f, 0.15f, 0.02f), rim * 0.7f);
    });
    // Spore bubbles.
    for (int i = 0; i < 18; ++i) {
        float bx = 6 + hashf(i, 1, 9) * 116, by = 6 + hashf(i, 2, 9) * 116, r = 2 + hashf(i, 3, 9) * 4;
        c.detail([=](float x, float y) { return sdCircle(x, y, bx, by, r); },
                 [=](float x, float y) {
                     return shadeBall(rgb(0.55f, 1.0f, 0.35f), x, y, bx, by, r, 0.9f);
                 }, false);
    }
    return c;
}

// Running-bond bricks with per-brick tone and a bevel.
Rgb brickColour(float x, float y, Rgb tone, int seed, int rowH, int brickW) {
    int row = (int)y / rowH;
    float off = (row % 2) ? brickW / 2.0f : 0.0f;
    float bxf = x + off;
    int col = (int)std::floor(bxf / brickW);
    float lx = bxf - col * brickW, ly = y - row * rowH;
    float edge = std::min(std::min(lx, ly), std::min(brickW - lx, rowH - ly));
    float var = hashf(col & 3, row, seed) * 0.25f - 0.12f;
    Rgb b = rgb(tone.r + var, tone.g + var * 0.8f, tone.b + var * 0.5f);
    b = scale(b, 0.75f + 0.45f * fbm(x / 10.0f, y / 10.0f, seed + 5, 4, 12));
    if (edge < 4) {
        float k = 1 - edge / 4;
        bool lit = ly < 4 && ly <= lx;
        bool dark = (rowH - ly) < 4 || (brickW - lx) < 4;
        if (lit) b = scale(b, 1 + 0.3f * k);
        else if (dark) b = scale(b, 1 - 0.35f * k);
    }
    if (edge < 2.0f) {
        float m = 0.55f + 0.15f * hashf((int)x, (int)y, seed + 9);
        b = rgb(m, m * 0.95f, m * 0.85f);  // mortar
    }
    return b;
}

Canvas makeWall() {
    Canvas c(128, 128, rgb(0, 0, 0));
    c.paint([](float x, float y) { return brickColour(x, y, rgb(0.62f, 0.34f, 0.25f), 21, 16, 32); });
    return c;
}

// Breakable wall: larger mossy blocks, visibly cracked, so players learn
// to shoot it.
Canvas makeWeakWall() {
    Canvas c(128, 128, rgb(0, 0, 0));
    c.paint([](float x, float y) {
        Rgb b = brickColour(x, y, rgb(0.55f, 0.50f, 0.26f), 33, 32, 64);
        float moss = smooth(0.55f, 0.7f, fbm(x / 18.0f, y / 18.0f, 61, 4, 7));
        return mix(b, rgb(0.30f, 0.42f, 0.16f), moss * 0.7f);
    });
    // Cracks: jagged walks from a few points of impact.
    for (int k = 0; k < 4; ++k) {
        float px = 20 + hashf(k, 0, 71) * 88, py = 20 + hashf(k, 1, 71) * 88;
        for (int arm = 0; arm < 3; ++arm) {
            float ang = hashf(k, arm + 2, 71) * 2 * kPi, x = px, y = py;
            float width = 1.3f;
            for (int s = 0; s < 7; ++s) {
                ang += (hashf(k * 7 + arm, s, 72) - 0.5f) * 0.9f;
                float nx = x + std::cos(ang) * 5, ny = y + std::sin(ang) * 5;
                float ax = x, ay = y, w = width;
                c.detail([=](float fx, float fy) { return sdSegment(fx, fy, ax, ay, nx, ny, w); },
                         [](float, float) { return rgb(0.08f, 0.07f, 0.04f); }, false);
                // A lit lip under the crack sells the depth.
                c.detail([=](float fx, float fy) { return sdSegment(fx, fy, ax + 1, ay + 1.5f, nx + 1, ny + 1.5f, w * 0.5f); },
                         [](float, float) { return rgb(0.75f, 0.70f, 0.45f); }, false);
                c.detail([=](float fx, float fy) { return sdSegment(fx, fy, ax, ay, nx, ny, w); },
                         [](float, float) { return rgb(0.08f, 0.07f, 0.04f); }, false);
                x = nx;
                y = ny;
                width = std::max(0.4f, width - 0.15f);
            }
        }
    }
    return c;
}

// ---------------------------------------------------------------- projectiles

Canvas makeBurst() {
    Canvas c(64, 64, kMask);
    const float cx = 32, cy = 32, r = 22;
    c.shape([=](float x, float y) { return sdCircle(x, y, cx, cy, r); },
            [=](float, float, float d) {
                float t = clamp01(-d / r);
                Rgb col = mix(rgb(0.20f, 0.45f, 0.95f), rgb(0.55f, 0.95f, 1.0f), smooth(0.0f, 0.6f, t));
                col = mix(col, rgb(1, 1, 1), smooth(0.55f, 1.0f, t));
                // Soft concentric ripples: a calm, breathing feel.
                col = scale(col, 0.92f + 0.08f * std::sin(-d * 0.9f));
                return col;
            },
            1.5f, rgb(0.08f, 0.18f, 0.45f));
    // Little twinkles around the orb.
    for (int i = 0; i < 4; ++i) {
        float a = kPi / 4 + i * kPi / 2, sx = cx + std::cos(a) * 27, sy = cy + std::sin(a) * 27;
        c.shape([=](float x, float y) {
                    float dx = std::fabs(x - sx), dy = std::fabs(y - sy);
                    return std::min(std::max(dx - 1.2f, dy - 4.5f), std::max(dy - 1.2f, dx - 4.5f));
                },
                [](float, float, float) { return rgb(0.85f, 0.97f, 1.0f); }, 0.0f, rgb(0, 0, 0));
    }
    c.applyMask();
    return c;
}

Canvas makeShot() {
    Canvas c(64, 64, kMask);
    const float cx = 32, cy = 32;
    auto star = [=](float x, float y) {
        float a = std::atan2(y - cy, x - cx);
        float spike = std::pow(std::fabs(std::cos(a * 5.0f)), 5.0f);
        return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - (13 + 15 * spike);
    };
    c.shape(star,
            [=](float x, float y, float) {
                float r = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
                Rgb col = mix(rgb(1.0f, 0.95f, 0.4f), rgb(1.0f, 0.45f, 0.1f), smooth(2, 9, r));
                return mix(col, rgb(0.85f, 0.08f, 0.05f), smooth(8, 16, r));
            },
            2.0f, rgb(0.25f, 0.0f, 0.02f));
    // Angry brows on the core: the shot is a piece of the shooter's temper.
    c.detail([=](float x, float y) { return sdSegment(x, y, cx - 8, cy - 6, cx - 2, cy - 3, 1.4f); },
             [](float, float) { return rgb(0.3f, 0.0f, 0.0f); });
    c.detail([=](float x, float y) { return sdSegment(x, y, cx + 8, cy - 6, cx + 2, cy - 3, 1.4f); },
             [](float, float) { return rgb(0.3f, 0.0f, 0.0f); });
    c.applyMask();
    return c;
}

// ---------------------------------------------------------------- monsters

void drawEye(Canvas& c, float ex, float ey, float rx, float ry, float px, float py, float pr, Rgb iris) {
    c.detail([=](float x, float y) { return sdEllipse(x, y, ex, ey, rx + 2, ry + 2); },
             [](float, float) { return rgb(0.1f, 0.02f, 0.04f); });
    c.detail([=](float x, float y) { return sdEllipse(x, y, ex, ey, rx, ry); },
             [=](float x, float y) {
                 // Bloodshot whites: stressed souls do not sleep.
                 float vein = 1 - smooth(0.0f, 0.06f, std::fabs(fbm(x / 5.0f, y / 5.0f, 13, 2, 64) - 0.5f));
                 Rgb w = mix(rgb(1, 0.97f, 0.93f), rgb(0.88f, 0.8f, 0.8f), smooth(0, 1, (y - ey + ry) / (2 * ry)));
                 return mix(w, rgb(0.9f, 0.2f, 0.2f), vein * 0.6f);
             });
    c.detail([=](float x, float y) { return sdCircle(x, y, px, py, pr * 1.8f); },
             [=](float, float) { return iris; });
    c.detail([=](float x, float y) { return sdCircle(x, y, px, py, pr); },
             [](float, float) { return rgb(0.02f, 0.02f, 0.02f); });
    c.detail([=](float x, float y) { return sdCircle(x, y, px - pr * 0.6f, py - pr * 0.7f, pr * 0.45f); },
             [](float, float) { return rgb(1, 1, 1); });
}

// The chaser: a round red ball of nerves with gritted teeth that wobbles as
// it hurries after the player. Drawn on a 128-unit sprite.
void drawChaser(Canvas& c, int frame) {
    const float cx = 64, cy = frame ? 72 : 68;
    const float rx = frame ? 50 : 46, ry = frame ? 44 : 49;
    const float ph = frame ? 0.6f : 0.0f;
    c.shape([=](float x, float y) {
                float a = std::atan2(y - cy, x - cx);
                return sdEllipse(x, y, cx, cy, rx, ry) - 2.0f * std::sin(6 * a + ph);
            },
            [=](float x, float y, float) {
                Rgb col = shadeBall(rgb(0.92f, 0.25f, 0.18f), x, y, cx, cy, std::max(rx, ry), 0.45f);
                // Blotchy flush on the cheeks.
                float n = fbm(x / 9.0f, y / 9.0f, 17, 3, 32);
                return mix(col, scale(col, 0.8f), smooth(0.5f, 0.7f, n));
            },
            3.0f, rgb(0.18f, 0.03f, 0.04f));
    float eyeY = cy - 10, look = frame ? 2.5f : -2.5f;
    drawEye(c, cx - 18, eyeY, 12, 14, cx - 18 + look, eyeY + 2, 3.5f, rgb(0.3f, 0.25f, 0.1f));
    drawEye(c, cx + 18, eyeY, 12, 14, cx + 18 + look, eyeY + 2, 3.5f, rgb(0.3f, 0.25f, 0.1f));
    // Brows knotted toward the middle.
    float tilt = frame ? 3 : 0;
    c.detail([=](float x, float y) { return sdSegment(x, y, cx - 34, eyeY - 20 - tilt, cx - 8, eyeY - 11, 3.2f); },
             [](float, float) { return rgb(0.2f, 0.03f, 0.03f); });
    c.detail([=](float x, float y) { return sdSegment(x, y, cx + 34, eyeY - 20 + tilt, cx + 8, eyeY - 11, 3.2f); },
             [](float, float) { return rgb(0.2f, 0.03f, 0.03f); });
    // Gritted teeth.
    float my = cy + 22, mw = frame ? 20 : 18, mh = frame ? 7 : 8;
    c.detail([=](float x, float y) { return sdBox(x, y, cx, my, mw + 2.5f, mh + 2.5f, 5); },
             [](float, float) { return rgb(0.18f, 0.02f, 0.03f); });
    c.detail([=](float x, float y) { return sdBox(x, y, cx, my, mw, mh, 4); },
             [=](float, float y) { return mix(rgb(1, 1, 0.95f), rgb(0.8f, 0.78f, 0.7f), (y - my + mh) / (2 * mh)); });
    for (int i = -2; i <= 2; ++i) {
        float tx = cx + i * (mw / 2.6f);
        c.detail([=](float x, float y) { return sdSegment(x, y, tx, my - mh, tx, my + mh, 0.8f); },
                 [](float, float) { return rgb(0.35f, 0.2f, 0.2f); });
    }
    c.detail([=](float x, float y) { return sdSegment(x, y, cx - mw, my, cx + mw, my, 0.8f); },
             [](float, float) { return rgb(0.35f, 0.2f, 0.2f); });
    if (frame) {
        // A bead of sweat flies off on the wobble.
        float sx = cx + 44, sy = cy - 34;
        c.shape([=](float x, float y) {
                    float d = sdCircle(x, y, sx, sy, 6);
                    float tip = sdSegment(x, y, sx, sy, sx - 4, sy - 12, 1.0f);
                    return std::min(d, tip + 3.0f * clamp01((sy - y) / 12.0f) - 3.0f + 1.0f);
                },
                [=](float x, float y, float) { return shadeBall(rgb(0.5f, 0.8f, 1.0f), x, y, sx, sy, 7, 1.0f); },
                1.5f, rgb(0.05f, 0.15f, 0.35f));
    }
}

Canvas makeChaser(int frame) {
    Canvas c(128, 128, kMask);
    drawChaser(c, frame);
    c.applyMask();
    return c;
}

// The shooter: a spiky purple urchin with one bulging eye and a round
// mouth it spits with. A different silhouette from the chaser on purpose.
Canvas makeShooter(int frame) {
    Canvas c(128, 128, kMask);
    const float cx = 64, cy = 66;
    const float turn = frame ? kPi / 9 : 0;
    auto body = [=](float x, float y) {
        float a = std::atan2(y - cy, x - cx);
        float spike = std::pow(std::fabs(std::cos(a * 4.5f + turn)), 8.0f);
        float r = 40 + (frame ? 2 : 0) + 18 * spike;
        return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r;
    };
    c.shape(body,
            [=](float x, float y, float) {
                float r = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
                Rgb base = mix(rgb(0.62f, 0.25f, 0.80f), rgb(0.95f, 0.55f, 0.95f), smooth(40, 58, r));
                Rgb col = shadeBall(base, x, y, cx, cy, 44, 0.35f);
                if (r > 42) col = mix(col, rgb(1.0f, 0.8f, 1.0f), smooth(44, 58, r) * 0.6f);  // pale spike tips
                float spots = smooth(0.62f, 0.66f, fbm(x / 7.0f, y / 7.0f, 29, 2, 64));
                return mix(col, scale(base, 0.55f), spots * 0.6f);
            },
            3.0f, rgb(0.12f, 0.02f, 0.16f));
    // One big eye with a yellow iris.
    float look = frame ? 3 : -3;
    drawEye(c, cx, cy - 12, 17, 15, cx + look, cy - 10, 5, rgb(0.95f, 0.8f, 0.1f));
    c.detail([=](float x, float y) { return sdSegment(x, y, cx - 22, cy - 34, cx + 22, cy - 28 + (frame ? -4 : 0), 3.5f); },
             [](float, float) { return rgb(0.15f, 0.02f, 0.18f); });
    // The spitting mouth: a dark ring that opens wide and glows when firing.
    float mr = frame ? 10 : 6;
    c.detail([=](float x, float y) { return sdCircle(x, y, cx, cy + 20, mr + 3.5f); },
             [](float, float) { return rgb(0.45f, 0.1f, 0.45f); });
    c.detail([=](float x, float y) { return sdCircle(x, y, cx, cy + 20, mr); },
             [=](float x, float y) {
                 float r = std::sqrt((x - cx) * (x - cx) + (y - cy - 20) * (y - cy - 20));
                 return frame ? mix(rgb(1.0f, 0.85f, 0.3f), rgb(0.8f, 0.1f, 0.05f), r / mr)
                              : mix(rgb(0.25f, 0.0f, 0.05f), rgb(0.05f, 0.0f, 0.02f), r / mr);
             });
    c.applyMask();
    return c;
}

// ---------------------------------------------------------------- items

// Exit portal: a three-armed swirl; each frame turns it by a sixth of an
// arm so the loop is seamless.
Canvas makePortal(int frame, int frames) {
    Canvas c(128, 128, kMask);
    const float cx = 64, cy = 64, R = 56;
    float phase = 2 * kPi * frame / frames;
    c.shape([=](float x, float y) { return sdEllipse(x, y, cx, cy, R, R); },
            [=](float x, float y, float) {
                float dx = x - cx, dy = y - cy;
                float r = std::sqrt(dx * dx + dy * dy) / R;
                float a = std::atan2(dy, dx);
                float s = 0.5f + 0.5f * std::sin(3 * a + 9 * r - phase);
                Rgb deep = rgb(0.05f, 0.08f, 0.35f), glow = rgb(0.35f, 0.85f, 1.0f);
                Rgb col = mix(deep, glow, s * s);
                col = mix(col, rgb(1, 1, 1), smooth(0.35f, 0.0f, r));  // bright eye of the swirl
                float rim = smooth(0.82f, 0.97f, r);
                return mix(col, rgb(0.6f, 0.95f, 1.0f), rim * 0.8f);
            },
            2.5f, rgb(0.02f, 0.05f, 0.2f));
    // Motes drifting inward with the swirl.
    for (int i = 0; i < 10; ++i) {
        float a0 = hashf(i, 0, 91) * 2 * kPi;
        float r0 = 0.3f + 0.6f * std::fmod(hashf(i, 1, 91) + (float)frame / frames, 1.0f);
        float a = a0 + phase / 3 + (1 - r0) * 1.5f;
        float mx = cx + std::cos(a) * r0 * R * 0.9f, my = cy + std::sin(a) * r0 * R * 0.9f;
        c.detail([=](float x, float y) { return sdCircle(x, y, mx, my, 2.2f); },
                 [](float, float) { return rgb(0.9f, 1.0f, 1.0f); });
    }
    c.applyMask();
    return c;
}

// The pill flickers between two faces, and the face showing when the player
// touches it decides what they get, so the two must be told apart at a
// glance, far off, and under the red stress flash that turns every colour
// into a shade of red. So they differ in everything but hue alone:
//  - frame 0, the chill pill: a smooth capsule lying like "/", pale and
//    bright all over (white and sky blue), soft ink outline;
//  - frame 1, the panic pill: a capsule lying the other way, "\", nearly
//    black, ringed with teeth, with a glaring yellow zigzag down its middle
//    and an alarm mark beside it.
Canvas makePill(int frame) {
    Canvas c(64, 64, kMask);
    const float r = 12;
    if (frame == 0) {
        const float ax = 17, ay = 43, bx = 47, by = 21;
        c.shape([=](float x, float y) { return sdSegment(x, y, ax, ay, bx, by, r); },
                [=](float x, float y, float) {
                    float t = ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
                    Rgb base = t < 0.5f ? rgb(0.62f, 0.84f, 1.0f) : rgb(0.97f, 0.98f, 1.0f);
                    float px = ax + (bx - ax) * clamp01(t), py = ay + (by - ay) * clamp01(t);
                    return shadeBall(base, x, y, px, py, r + 6, 0.6f);
                },
                1.6f, rgb(0.12f, 0.22f, 0.4f));
        // Glossy streak along the top.
        c.detail([=](float x, float y) { return sdSegment(x, y, ax + 1, ay - 6, bx - 3, by - 6, 1.8f); },
                 [](float, float) { return rgb(1, 1, 1); });
    } else {
        const float ax = 15, ay = 19, bx = 45, by = 41;
        const float len = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
        c.shape([=](float x, float y) {
                    // Teeth all round: a saw profile along the angle about the
                    // nearest point of the axis.
                    float t = clamp01(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / (len * len));
                    float px = ax + (bx - ax) * t, py = ay + (by - ay) * t;
                    float u = ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / len;
                    float a = std::atan2(y - py, x - px);
                    float k = t > 0 && t < 1 ? u / 6.0f : a / (2 * kPi) * 6.0f;
                    float tri = std::fabs(std::fmod(k + 100.0f, 1.0f) - 0.5f) * 2;
                    return sdSegment(x, y, ax, ay, bx, by, r - 2) - 5.0f * tri;
                },
                [=](float x, float y, float) {
                    float t = clamp01(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / (len * len));
                    float px = ax + (bx - ax) * t, py = ay + (by - ay) * t;
                    return shadeBall(rgb(0.30f, 0.05f, 0.04f), x, y, px, py, r + 2, 0.3f);
                },
                1.5f, rgb(0.06f, 0.0f, 0.0f));
        // The zigzag: a jolt of alarm down the pill's length.
        const int steps = 6;
        float nx = -(by - ay) / len, ny = (bx - ax) / len;
        for (int i = 0; i < steps; ++i) {
            float t0 = (float)i / steps, t1 = (float)(i + 1) / steps;
            float s0 = (i % 2 ? 4.0f : -4.0f), s1 = -s0;
            float x0 = ax + (bx - ax) * t0 + nx * s0, y0 = ay + (by - ay) * t0 + ny * s0;
            float x1 = ax + (bx - ax) * t1 + nx * s1, y1 = ay + (by - ay) * t1 + ny * s1;
            c.detail([=](float x, float y) { return sdSegment(x, y, x0, y0, x1, y1, 2.4f); },
                     [](float, float) { return rgb(1.0f, 0.95f, 0.45f); });
        }
        // A tiny alarm mark hovering beside it.
        c.shape([](float x, float y) { return std::min(sdBox(x, y, 54, 48, 2.6f, 7, 1), sdCircle(x, y, 54, 60, 2.6f)); },
                [](float, float, float) { return rgb(1.0f, 0.92f, 0.3f); }, 1.2f, rgb(0.3f, 0.05f, 0.0f));
    }
    c.applyMask();
    return c;
}

float sdStar(float x, float y, float cx, float cy, float r, float rot) {
    float a = std::atan2(y - cy, x - cx) + rot;
    float k = std::fabs(std::fmod(a / (2 * kPi) * 5 + 100.5f, 1.0f) - 0.5f) * 2;  // 0 at a point, 1 between
    float rr = r * (1 - 0.5f * k);
    return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - rr;
}

// Power-up: frame 0 is the bad one (no firing), frame 1 the good one
// (triple burst). The weapon icon shows the same two pictures. Like the
// pills they must read under any tint, so they differ in outline and in
// light and dark, not just in colour:
//  - bad: a dark round plate with a pale bar across it, a no-entry sign;
//  - good: three bright stars and nothing behind them, one for each burst
//    it fires, set apart so they stay clear of where the bar would be.
Canvas makePower(int frame) {
    Canvas c(64, 64, kMask);
    const float cx = 32, cy = 32;
    if (frame == 0) {
        c.shape([=](float x, float y) { return sdCircle(x, y, cx, cy, 27); },
                [=](float x, float y, float) { return shadeBall(rgb(0.36f, 0.07f, 0.09f), x, y, cx, cy, 30, 0.25f); },
                2.0f, rgb(0.05f, 0.0f, 0.0f));
        c.detail([=](float x, float y) { return sdBox(x, y, cx, cy, 17, 5.5f, 1.5f); },
                 [](float, float) { return rgb(1.0f, 0.85f, 0.8f); });
    } else {
        const float sx[3] = {cx, cx - 14, cx + 14}, sy[3] = {cy - 15, cy + 12, cy + 12};
        for (int i = 0; i < 3; ++i) {
            float px = sx[i], py = sy[i];
            c.shape([=](float x, float y) { return sdStar(x, y, px, py, 16, kPi / 2); },
                    [=](float x, float y, float) { return shadeBall(rgb(0.85f, 1.0f, 0.55f), x, y, px, py, 14, 0.9f); },
                    1.8f, rgb(0.05f, 0.3f, 0.05f));
        }
    }
    c.applyMask();
    return c;
}

// ---------------------------------------------------------------- icon

// The desktop's sizes of the icon, in pixels.
const int kIconSizes[] = {48, 64, 128, 256};
// The icon is the chaser's face, the soul a player meets first: the square
// of its sprite around the wobbling ball with a little room to spare, in
// sprite units.
const float kIconLeft = 6, kIconTop = 10, kIconSide = 116;
// Each icon pixel averages this many samples each way, so the ball's hard
// sprite edge becomes a smooth one over transparency.
const int kIconSamples = 4;

// Draws the chaser anew at the icon's size rather than scaling its sprite,
// so the large icons keep their detail; the edge becomes alpha.
bool saveIcon(int size, const std::string& name) {
    const int fine = size * kIconSamples;
    Canvas c(fine, fine, kMask);
    c.originX = kIconLeft;
    c.originY = kIconTop;
    c.unit = fine / kIconSide;
    drawChaser(c, 0);
    std::vector<uint8_t> rgba((size_t)size * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgb sum;
            int covered = 0;
            for (int sy = 0; sy < kIconSamples; ++sy)
                for (int sx = 0; sx < kIconSamples; ++sx) {
                    int fx = x * kIconSamples + sx, fy = y * kIconSamples + sy;
                    if (!c.solid[fy * fine + fx]) continue;
                    const Rgb& p = c.at(fx, fy);
                    sum = add(sum, rgb(clamp01(p.r), clamp01(p.g), clamp01(p.b)));
                    ++covered;
                }
            uint8_t* out = &rgba[((size_t)y * size + x) * 4];
            if (covered) {
                Rgb mean = scale(sum, 1.0f / covered);
                out[0] = (uint8_t)std::lround(mean.r * 255);
                out[1] = (uint8_t)std::lround(mean.g * 255);
                out[2] = (uint8_t)std::lround(mean.b * 255);
            }
            out[3] = (uint8_t)(covered * 255 / (kIconSamples * kIconSamples));
        }
    std::string path = outDir + "/" + name;
    if (!writePngRgba(path, size, size, rgba)) {
        std::fprintf(stderr, "gen_art: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

std::string animFile(int delay, const std::vector<std::string>& frames) {
    std::string s = std::to_string(delay) + " " + std::to_string(frames.size());
    for (const std::string& f : frames) s += " data/" + f;
    return s + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    bool icons = argc == 3 && std::string(argv[1]) == "--icons";
    if (argc != 2 && !icons) {
        std::fprintf(stderr, "usage: gen_art OUTDIR\n       gen_art --icons OUTDIR\n");
        return 2;
    }
    outDir = argv[argc - 1];
    bool ok = true;
    if (icons) {
        for (int size : kIconSizes)
            ok &= saveIcon(size, "virus-" + std::to_string(size) + ".png");
        return ok ? 0 : 1;
    }
    ok &= save(makeFloor(), "floor.bmp");
    ok &= save(makeVirus(), "virus.bmp");
    ok &= save(makeWall(), "wall.bmp");
    ok &= save(makeWeakWall(), "weakwall.bmp");
    ok &= save(makeBurst(), "burst.bmp");
    ok &= save(makeShot(), "shot.bmp");
    for (int f = 0; f < 2; ++f) {
        ok &= save(makeChaser(f), "chaser" + std::to_string(f) + ".bmp");
        ok &= save(makeShooter(f), "shooter" + std::to_string(f) + ".bmp");
        ok &= save(makePill(f), "pill" + std::to_string(f) + ".bmp");
        ok &= save(makePower(f), "power" + std::to_string(f) + ".bmp");
    }
    const int portalFrames = 6;
    std::vector<std::string> portal;
    for (int f = 0; f < portalFrames; ++f) {
        std::string name = "portal" + std::to_string(f) + ".bmp";
        ok &= save(makePortal(f, portalFrames), name);
        portal.push_back(name);
    }
    // Delays in 16 ms ticks. Pills and power-ups switch slowly enough that a
    // player can time a grab; monsters fidget quickly.
    ok &= writeTextFile(outDir + "/chaser.txt", animFile(9, {"chaser0.bmp", "chaser1.bmp"}));
    ok &= writeTextFile(outDir + "/shooter.txt", animFile(14, {"shooter0.bmp", "shooter1.bmp"}));
    ok &= writeTextFile(outDir + "/portal.txt", animFile(5, portal));
    ok &= writeTextFile(outDir + "/pill.txt", animFile(45, {"pill0.bmp", "pill1.bmp"}));
    ok &= writeTextFile(outDir + "/power.txt", animFile(60, {"power0.bmp", "power1.bmp"}));
    return ok ? 0 : 1;
}
