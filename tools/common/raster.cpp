/*
 * Draws pictures from per-pixel colour and distance functions, with hashed noise for texture, and
 * encodes them as BMP or PNG. A sprite is built in order: shape() marks pixels solid, detail()
 * blends onto them, applyMask() overwrites the rest, and writeBmp24() turns the floats into bytes.
 * The solid flags tie these steps together and only shape() sets them, so a canvas that was merely
 * painted counts as empty to applyMask(). The file writers assemble the whole file in memory first
 * and return false if it cannot be opened or written in full.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <zlib.h>

// The extern declaration in raster.h gives this const external linkage; without that include it
// would be private to this file.
const Rgb kMask = {1.0f, 0.0f, 1.0f};

// t is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate.
Rgb mix(Rgb a, Rgb b, float t) {
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// Results may leave 0..1 here and in add(); toByte() clamps them only when a canvas is written.
Rgb scale(Rgb a, float k) { return Rgb{a.r * k, a.g * k, a.b * k}; }
Rgb add(Rgb a, Rgb b) { return Rgb{a.r + b.r, a.g + b.g, a.b + b.b}; }
float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float smooth(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

Canvas::Canvas(int width, int height, Rgb fill)
    : w(width), h(height), px(static_cast<size_t>(width) * height, fill), solid(static_cast<size_t>(width) * height, 0) {}

void Canvas::paint(const std::function<Rgb(float, float)>& fn) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) at(x, y) = fn(originX + (x + 0.5f) / unit, originY + (y + 0.5f) / unit);
}

// Later shapes overwrite earlier ones where they overlap. fill also receives the distance, which
// is negative inside, so it can shade by depth.
void Canvas::shape(const std::function<float(float, float)>& sdf,
                   const std::function<Rgb(float, float, float)>& fill,
                   float outline, Rgb outlineColour) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float fx = originX + (x + 0.5f) / unit, fy = originY + (y + 0.5f) / unit;
            float d = sdf(fx, fy);
            if (d >= 0) continue;
            solid[y * w + x] = 1;
            Rgb base = fill(fx, fy, d);
            // With unit 1 and outline 2, d = -1.5 is pure ink, d = -2.25 is three quarters ink,
            // and d = -3 is plain fill.
            if (d >= -outline)
                at(x, y) = outlineColour;
            else if (d > -outline - 1.0f / unit)  // one pixel of blend so the ink line is not stair-stepped inside
                at(x, y) = mix(base, outlineColour, (d + outline) * unit + 1.0f);
            else
                at(x, y) = base;
        }
}

// Leaves the solid flags alone, so anything drawn outside a shape with onlyOnSolid false is lost
// again in applyMask().
void Canvas::detail(const std::function<float(float, float)>& sdf,
                    const std::function<Rgb(float, float)>& colour, bool onlyOnSolid) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (onlyOnSolid && !solid[y * w + x]) continue;
            float fx = originX + (x + 0.5f) / unit, fy = originY + (y + 0.5f) / unit;
            // Coverage is half on the edge itself, full from half a pixel inside and zero from
            // half a pixel outside.
            float cover = clamp01(0.5f - sdf(fx, fy) * unit);
            if (cover <= 0) continue;
            at(x, y) = mix(at(x, y), colour(fx, fy), cover);
        }
}

// Belongs after the last layer: a detail with onlyOnSolid false would blend into the mask colour,
// which must stay exact to be transparent.
void Canvas::applyMask() {
    for (int i = 0; i < w * h; ++i)
        if (!solid[i]) px[i] = kMask;
}

static uint8_t toByte(float v) { return (uint8_t)std::lround(clamp01(v) * 255.0f); }

// A solid pixel of (0.999, 0.001, 0.999) rounds to 255, 0, 255 and is written as 255, 1, 255.
// Pixels that are not solid keep their bytes.
bool writeBmp24(const std::string& path, const Canvas& c) {
    std::vector<uint8_t> rgb(static_cast<size_t>(c.w) * c.h * 3);
    for (int i = 0; i < c.w * c.h; ++i) {
        rgb[static_cast<size_t>(i) * 3] = toByte(c.px[i].r);
        rgb[i * 3 + 1] = toByte(c.px[i].g);
        rgb[i * 3 + 2] = toByte(c.px[i].b);
    }
    // Sprite pixels must never land on the mask colour by rounding.
    for (int i = 0; i < c.w * c.h; ++i)
        if (c.solid[i] && rgb[static_cast<size_t>(i) * 3] == 255 && rgb[i * 3 + 1] == 0 && rgb[i * 3 + 2] == 255)
            rgb[i * 3 + 1] = 1;
    return writeBmp24Raw(path, c.w, c.h, rgb);
}

// BMP fields are little-endian, so the low byte goes first; put32() likewise sends the low half
// first.
static void put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(v & 255);
    o.push_back((v >> 8) & 255);
}
static void put32(std::vector<uint8_t>& o, uint32_t v) {
    put16(o, v & 0xffff);
    put16(o, v >> 16);
}

// rgb holds w * h * 3 bytes, top row first.
bool writeBmp24Raw(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
    // BMP rows are padded to a multiple of four bytes: w = 5 needs 15 bytes and gets a stride of
    // 16.
    int stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> o;
    o.push_back('B');
    o.push_back('M');
    put32(o, 54 + stride * h);
    put32(o, 0);
    // Pixels start right after the 14-byte file header and the 40-byte info header, as 24-bit
    // images need no palette.
    put32(o, 54);
    put32(o, 40);  // BITMAPINFOHEADER: the plainest variant every loader reads
    put32(o, w);
    put32(o, h);
    put16(o, 1);
    put16(o, 24);
    put32(o, 0);
    put32(o, stride * h);
    put32(o, 2835);
    put32(o, 2835);
    put32(o, 0);
    put32(o, 0);
    for (int y = h - 1; y >= 0; --y) {  // bottom-up rows, BGR order
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[static_cast<size_t>(y * w + x) * 3];
            o.push_back(p[2]);
            o.push_back(p[1]);
            o.push_back(p[0]);
        }
        for (int pad = w * 3; pad < stride; ++pad) o.push_back(0);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(o.data(), 1, o.size(), f) == o.size();
    // fclose() comes first so the file is closed even after a short write; it can also report a
    // failure to flush buffered data.
    return std::fclose(f) == 0 && ok;
}

// w and h may already be changed when this returns false; rgb is replaced only once the size check
// has passed.
bool readBmp24(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> d;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
    std::fclose(f);
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return false;
    auto rd32 = [&](int o) { return (uint32_t)d[o] | (d[o + 1] << 8) | (d[o + 2] << 16) | ((uint32_t)d[o + 3] << 24); };
    // The pixel offset is read from the file because other header variants are longer than the one
    // written above.
    uint32_t off = rd32(10);
    w = (int)rd32(18);
    int hh = (int)rd32(22);
    if ((d[28] | (d[29] << 8)) != 24) return false;
    // A negative height marks rows stored top-down. Either way rgb comes out top row first.
    bool topDown = hh < 0;
    h = topDown ? -hh : hh;
    int stride = (w * 3 + 3) & ~3;
    if (d.size() < off + (size_t)stride * h) return false;
    rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    for (int y = 0; y < h; ++y) {
        int srcRow = topDown ? y : h - 1 - y;
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &d[off + srcRow * stride + x * 3];
            rgb[static_cast<size_t>(y * w + x) * 3] = p[2];
            rgb[(y * w + x) * 3 + 1] = p[1];
            rgb[(y * w + x) * 3 + 2] = p[0];
        }
    }
    return true;
}

// The rows of an image, each after the filter byte 0 (none).
static std::vector<uint8_t> pngRows(int w, int h, int channels, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> raw;
    size_t stride = (size_t)w * channels;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y * stride);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(stride));
    }
    return raw;
}

// Wraps a zlib stream of rows in the PNG signature and its three chunks.
static bool writePngFile(const std::string& path, int w, int h, uint8_t colourType, const std::vector<uint8_t>& z) {
    std::vector<uint8_t> o = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    // The length counts the data alone, while the CRC covers type and data, hence the joined
    // buffer. PNG numbers are big-endian.
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        uint32_t n = data.size();
        for (int s = 24; s >= 0; s -= 8) o.push_back((n >> s) & 255);
        std::vector<uint8_t> td(type, type + 4);
        td.insert(td.end(), data.begin(), data.end());
        o.insert(o.end(), td.begin(), td.end());
        uint32_t c = static_cast<uint32_t>(crc32(0, td.data(), static_cast<uInt>(td.size())));
        for (int s = 24; s >= 0; s -= 8) o.push_back((c >> s) & 255);
    };
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {(uint32_t)w, (uint32_t)h})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back((v >> s) & 255);
    // Bit depth 8, the colour type, then the standard compression and filter methods and no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, colourType, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(o.data(), 1, o.size(), f) == o.size();
    return std::fclose(f) == 0 && ok;
}

bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
    // Previews only: stored (uncompressed) deflate blocks keep this tiny.
    std::vector<uint8_t> raw = pngRows(w, h, 3, rgb);
    std::vector<uint8_t> z = {0x78, 0x01};
    // A stored block's length has 16 bits, so 70000 bytes become blocks of 65535 and 4465, the
    // second flagged last. The raw.empty() test lets empty input still emit one final block.
    for (size_t pos = 0; pos < raw.size() || raw.empty();) {
        size_t len = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + len >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(len & 255);
        z.push_back(len >> 8);
        // The format repeats the length as its one's complement.
        z.push_back(~len & 255);
        z.push_back((~len >> 8) & 255);
        const auto from = raw.begin() + static_cast<std::ptrdiff_t>(pos);
        z.insert(z.end(), from, from + static_cast<std::ptrdiff_t>(len));
        pos += len;
        if (last) break;
    }
    // The zlib stream ends with a checksum of the uncompressed rows, high byte first.
    uint32_t ad = static_cast<uint32_t>(adler32(1, raw.data(), static_cast<uInt>(raw.size())));
    for (int s = 24; s >= 0; s -= 8) z.push_back((ad >> s) & 255);
    return writePngFile(path, w, h, 2, z);
}

bool writePngRgba(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> raw = pngRows(w, h, 4, rgba);
    // compressBound() gives the worst case; compress2() then stores the real length in size, and
    // the buffer is cut to it.
    uLongf size = compressBound(raw.size());
    std::vector<uint8_t> z(size);
    if (compress2(z.data(), &size, raw.data(), raw.size(), Z_BEST_COMPRESSION) != Z_OK) return false;
    z.resize(size);
    return writePngFile(path, w, h, 6, z);
}

// Unsigned arithmetic makes overflow wrap predictably. Changing a constant changes all noise built
// on it.
uint32_t hash3(int x, int y, int z) {
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)z * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
// 24 bits fit a float exactly, so the result cannot round up to 1.
float hashf(int x, int y, int z) { return (hash3(x, y, z) & 0xffffff) / 16777216.0f; }

// The remainder of a negative v is negative, so p is added before the second %: v = -1, p = 8
// gives 7. A period of 0 or less turns wrapping off.
static int wrap(int v, int p) { return p > 0 ? ((v % p) + p) % p : v; }

float valueNoise(float x, float y, int seed, int period) {
    // floor() rather than a cast keeps cells even below zero: -0.25 lies in cell -1 at 0.75.
    int ix = (int)std::floor(x), iy = (int)std::floor(y);
    float fx = x - ix, fy = y - iy;
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto v = [&](int a, int b) { return hashf(wrap(a, period), wrap(b, period), seed); };
    float top = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * sx;
    float bot = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * sx;
    return top + (bot - top) * sy;
}

// The period doubles with the coordinates, so every octave tiles over the same area. Dividing by
// norm (0.875 for three octaves) keeps the range of valueNoise(). octaves must be at least 1.
float fbm(float x, float y, int seed, int octaves, int period) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * valueNoise(x, y, seed + i * 101, period);
        norm += amp;
        x *= 2;
        y *= 2;
        period *= 2;
        amp *= 0.5f;
    }
    return sum / norm;
}

float sdCircle(float x, float y, float cx, float cy, float r) {
    return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r;
}
float sdEllipse(float x, float y, float cx, float cy, float rx, float ry) {
    // Scaled-circle approximation: exact enough for the sizes drawn here.
    float dx = (x - cx) / rx, dy = (y - cy) / ry;
    // The sign is right everywhere, but distances along the longer axis come out short: with radii
    // 4 and 2, a point 6 along the long axis gives 1, not 2.
    float k = std::sqrt(dx * dx + dy * dy);
    return (k - 1.0f) * std::min(rx, ry);
}
float sdSegment(float x, float y, float ax, float ay, float bx, float by, float r) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    // Clamping t rounds off the ends. The tiny term avoids 0 / 0 when both ends coincide, which
    // leaves a circle.
    float t = clamp01((px * dx + py * dy) / (dx * dx + dy * dy + 1e-9f));
    float qx = px - dx * t, qy = py - dy * t;
    return std::sqrt(qx * qx + qy * qy) - r;
}
// hx and hy are half sizes that include the rounded corners, so round should not exceed the
// smaller one.
float sdBox(float x, float y, float cx, float cy, float hx, float hy, float round) {
    float qx = std::fabs(x - cx) - hx + round, qy = std::fabs(y - cy) - hy + round;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - round;
}

bool writeTextFile(const std::string& path, const std::string& text) {
    // Binary mode keeps line endings as given on every platform.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}
