// Checks the shipped data the way the game's loaders will see it: the menu
// font, the effect sounds and the sprite and texture images.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#ifndef VIRUS_DATA_DIR
#error "VIRUS_DATA_DIR must name the data folder"
#endif

namespace {

std::string dataFile(const std::string& name) { return std::string(VIRUS_DATA_DIR) + "/" + name; }

class ShippedData : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        install_allegro(SYSTEM_NONE, &errno, atexit);
        set_color_depth(32);
        set_color_conversion(COLORCONV_TOTAL);
    }
};

TEST_F(ShippedData, MenuFontIsTheFirstObjectAndDrawsLegibleText) {
    DATAFILE* dat = load_datafile(dataFile("font.dat").c_str());
    ASSERT_NE(dat, nullptr);
    ASSERT_EQ(dat[0].type, DAT_FONT);
    FONT* f = (FONT*)dat[0].dat;
    EXPECT_TRUE(is_color_font(f)) << "a colour font keeps the antialiased edges";
    EXPECT_GE(text_height(f), 32);
    EXPECT_LE(text_height(f), 48);
    // Proportional: an "i" is much narrower than a "W", and text widths add up.
    EXPECT_LT(text_length(f, "i") * 2, text_length(f, "W"));
    EXPECT_EQ(text_length(f, "Play") + text_length(f, "Quit"), text_length(f, "PlayQuit"));
    EXPECT_GT(text_length(f, "The Intergalactic Virus"), 300);

    // Drawn white on black: the strokes are bright, the gaps stay dark, and
    // there are in-between greys along the edges (antialiasing).
    BITMAP* b = create_bitmap(text_length(f, "Options"), text_height(f));
    clear_to_color(b, makecol(0, 0, 0));
    textout_ex(b, f, "Options", 0, 0, -1, -1);
    int bright = 0, grey = 0, dark = 0;
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x) {
            int v = getr(getpixel(b, x, y));
            if (v > 230) ++bright;
            else if (v > 20) ++grey;
            else ++dark;
        }
    EXPECT_GT(bright, b->w * b->h / 20);
    EXPECT_GT(grey, 50);
    EXPECT_GT(dark, b->w * b->h / 2);
    destroy_bitmap(b);
    unload_datafile(dat);
}

TEST_F(ShippedData, EffectSoundsArePlainShortPcm) {
    for (const char* name : {"hit.wav", "hit2.wav"}) {
        SCOPED_TRACE(name);
        FILE* fp = std::fopen(dataFile(name).c_str(), "rb");
        ASSERT_NE(fp, nullptr);
        unsigned char h[44];
        ASSERT_EQ(std::fread(h, 1, 44, fp), 44u);
        std::fclose(fp);
        EXPECT_EQ(std::string((char*)h, 4), "RIFF");
        EXPECT_EQ(std::string((char*)h + 12, 4), "fmt ");
        EXPECT_EQ(h[20] | (h[21] << 8), 1) << "format tag must be plain PCM";
        EXPECT_EQ(h[22] | (h[23] << 8), 1) << "mono";

        SAMPLE* s = load_wav(dataFile(name).c_str());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->bits, 16);
        double seconds = (double)s->len / s->freq;
        EXPECT_GT(seconds, 0.1);
        EXPECT_LT(seconds, 1.0);
        // Not silent, and it fades out instead of ending with a click.
        const unsigned short* d = (const unsigned short*)s->data;  // Allegro keeps 16-bit samples unsigned
        int peak = 0, tail = 0;
        for (unsigned long i = 0; i < s->len; ++i) {
            int v = std::abs((int)d[i] - 32768);
            peak = std::max(peak, v);
            if (i + s->freq / 100 >= s->len) tail = std::max(tail, v);
        }
        EXPECT_GT(peak, 8000);
        EXPECT_LT(tail, 1000);
        // At -1 dBFS or below: no sample clipped at full scale, and room
        // left for the mixer.
        EXPECT_LE(peak, 32768 * std::pow(10.0, -1.0 / 20)) << "peak " << 20 * std::log10(peak / 32768.0) << " dBFS";
        destroy_sample(s);
    }
}

struct ImageCase {
    const char* name;
    bool sprite;  // sprites are see-through around the figure
};

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

TEST_F(ShippedData, TexturesAndSpritesSuitTheRenderer) {
    const ImageCase cases[] = {
        {"floor.bmp", false},   {"virus.bmp", false},   {"wall.bmp", false},    {"weakwall.bmp", false},
        {"burst.bmp", true},    {"shot.bmp", true},     {"chaser0.bmp", true},  {"chaser1.bmp", true},
        {"shooter0.bmp", true}, {"shooter1.bmp", true}, {"portal0.bmp", true},  {"portal5.bmp", true},
        {"pill0.bmp", true},    {"pill1.bmp", true},    {"power0.bmp", true},   {"power1.bmp", true},
    };
    const int mask = makecol(255, 0, 255);
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        BITMAP* b = load_bitmap(dataFile(c.name).c_str(), nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(isPowerOfTwo(b->w) && isPowerOfTwo(b->h)) << b->w << "x" << b->h;
        int masked = 0;
        for (int y = 0; y < b->h; ++y)
            for (int x = 0; x < b->w; ++x) masked += getpixel(b, x, y) == mask;
        if (c.sprite) {
            EXPECT_EQ(getpixel(b, 0, 0), mask);
            EXPECT_EQ(getpixel(b, b->w - 1, b->h - 1), mask);
            // The figure fills a fair part of the picture, the rest is clear.
            EXPECT_GT(masked, b->w * b->h / 8);
            EXPECT_LT(masked, b->w * b->h * 3 / 4);
        } else {
            EXPECT_EQ(masked, 0) << "a texture must not have holes";
        }
        destroy_bitmap(b);
    }
}

// The frame shown when the player touches a pill or power-up decides its
// effect, so the two frames must look clearly different.
TEST_F(ShippedData, GoodAndBadFramesLookDifferent) {
    const char* pairs[][2] = {{"pill0.bmp", "pill1.bmp"}, {"power0.bmp", "power1.bmp"}, {"chaser0.bmp", "chaser1.bmp"},
                              {"shooter0.bmp", "shooter1.bmp"}};
    for (auto& p : pairs) {
        SCOPED_TRACE(p[0]);
        BITMAP* a = load_bitmap(dataFile(p[0]).c_str(), nullptr);
        BITMAP* b = load_bitmap(dataFile(p[1]).c_str(), nullptr);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->w, b->w);
        long diff = 0, n = 0;
        for (int y = 0; y < a->h; ++y)
            for (int x = 0; x < a->w; ++x) {
                int pa = getpixel(a, x, y), pb = getpixel(b, x, y);
                diff += std::abs(getr(pa) - getr(pb)) + std::abs(getg(pa) - getg(pb)) + std::abs(getb(pa) - getb(pb));
                ++n;
            }
        EXPECT_GT(diff / n, 20) << "mean colour difference per pixel";
        destroy_bitmap(a);
        destroy_bitmap(b);
    }
}


// A red stress flash tints the whole scene (1, 0.2, 0.2), which wipes out
// hue: both frames of a pickup then come out in shades of one red, so they
// can only be told apart by shape and by where they are light and dark.
// And that is just when the player, under attack, has to tell them apart.
// The check looks at each frame the way the tint leaves it: multiplied by
// the tint, turned to grey, shrunk to a few texels per cell (a pickup a few
// tiles away covers only a few dozen pixels), with the see-through texels
// dark, like the fogged scene behind them. Two frames that differ only in
// hue give nearly the same picture up to brightness, so they correlate
// strongly; readable frames do not.
struct Tint {
    const char* name;
    double r, g, b;
};

const int kCell = 4;  // texels per cell side: a 64-texel sprite as a 16x16 picture
// At a correlation below 0.35 the two pictures share little more than a
// tenth of their pattern of light and dark.
const double kMaxLikeness = 0.35;

std::vector<double> tintedGreyCells(BITMAP* b, const Tint& t) {
    const int mask = makecol(255, 0, 255);
    const double white = 0.299 * t.r + 0.587 * t.g + 0.114 * t.b;
    std::vector<double> cells;
    for (int cy = 0; cy + kCell <= b->h; cy += kCell)
        for (int cx = 0; cx + kCell <= b->w; cx += kCell) {
            double sum = 0;
            for (int y = cy; y < cy + kCell; ++y)
                for (int x = cx; x < cx + kCell; ++x) {
                    int p = getpixel(b, x, y);
                    if (p == mask) continue;
                    sum += (0.299 * t.r * getr(p) + 0.587 * t.g * getg(p) + 0.114 * t.b * getb(p)) / 255.0;
                }
            cells.push_back(sum / (kCell * kCell) / white);  // 1 = white under this tint
        }
    return cells;
}

// Pearson correlation over the cells that either frame covers.
double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<size_t> used;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] > 0 || b[i] > 0) used.push_back(i);
    double ma = 0, mb = 0;
    for (size_t i : used) ma += a[i], mb += b[i];
    ma /= used.size();
    mb /= used.size();
    double ab = 0, aa = 0, bb = 0;
    for (size_t i : used) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 1.0;
}

TEST_F(ShippedData, GoodAndBadFramesStayApartUnderTheTint) {
    const Tint tints[] = {{"stress flash", 1.0, 0.2, 0.2}, {"normal", 0.6, 0.6, 0.6}, {"calm flash", 0.1, 1.0, 0.1}};
    const char* pairs[][2] = {{"pill0.bmp", "pill1.bmp"}, {"power0.bmp", "power1.bmp"}};
    for (auto& p : pairs)
        for (const Tint& t : tints) {
            SCOPED_TRACE(std::string(p[0]) + " under the " + t.name + " tint");
            BITMAP* a = load_bitmap(dataFile(p[0]).c_str(), nullptr);
            BITMAP* b = load_bitmap(dataFile(p[1]).c_str(), nullptr);
            ASSERT_TRUE(a && b);
            ASSERT_TRUE(a->w == b->w && a->h == b->h);
            double r = correlation(tintedGreyCells(a, t), tintedGreyCells(b, t));
            EXPECT_LT(r, kMaxLikeness) << "the two frames' grey pictures correlate at " << r;
            destroy_bitmap(a);
            destroy_bitmap(b);
        }
}

}  // namespace
