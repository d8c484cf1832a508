// The soundtrack must load and play with the DUMB the game links against:
// long enough before it loops, audible throughout, bright and unclipped.
#include <dumb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef VIRUS_DATA_DIR
#error "VIRUS_DATA_DIR must name the data folder"
#endif

namespace {

const std::string kModule = std::string(VIRUS_DATA_DIR) + "/clouds.it";

struct DumbModule : ::testing::Test {
    DUH* duh = nullptr;
    void SetUp() override {
        dumb_register_stdfiles();
        duh = dumb_load_it(kModule.c_str());
        ASSERT_NE(duh, nullptr) << "DUMB cannot load " << kModule;
    }
    void TearDown() override {
        if (duh) unload_duh(duh);
        dumb_exit();
    }
    // Two cascaded second-order Butterworth high-pass sections: what is left
    // is the sound above the cut-off (`cut`, a fraction of the rate).
    struct HighPass {
        double b0, b1, b2, a1, a2;
        double x[2][2] = {{0, 0}, {0, 0}}, y[2][2] = {{0, 0}, {0, 0}};
        explicit HighPass(double cut) {
            double w = 2 * M_PI * cut, alpha = std::sin(w) / std::sqrt(2.0), c = std::cos(w), a0 = 1 + alpha;
            b0 = (1 + c) / 2 / a0;
            b1 = -(1 + c) / a0;
            b2 = b0;
            a1 = -2 * c / a0;
            a2 = (1 - alpha) / a0;
        }
        double operator()(double v) {
            for (int k = 0; k < 2; ++k) {
                double o = b0 * v + b1 * x[k][0] + b2 * x[k][1] - a1 * y[k][0] - a2 * y[k][1];
                x[k][1] = x[k][0];
                x[k][0] = v;
                y[k][1] = y[k][0];
                y[k][0] = o;
                v = o;
            }
            return v;
        }
    };

    // What a stretch of the song sounds like: the RMS of each second
    // (0..1), the peak sample, and the share of the energy above 2 kHz.
    struct Rendered {
        std::vector<double> rms;
        int peak = 0;
        double highShare = 0;
    };

    // Renders `seconds` of stereo 16-bit audio at 22050 Hz starting at `pos`
    // (65536ths of a second).
    Rendered render(long pos, int seconds) {
        const int rate = 22050;
        Rendered out;
        DUH_SIGRENDERER* sr = duh_start_sigrenderer(duh, 0, 2, pos);
        EXPECT_NE(sr, nullptr);
        if (!sr) return out;
        std::vector<short> buf(static_cast<size_t>(rate) * 2);
        HighPass high(2000.0 / rate);
        double all = 0, above = 0;
        for (int s = 0; s < seconds; ++s) {
            long got = duh_render(sr, 16, 0, 1.0f, 65536.0f / rate, rate, buf.data());
            double sum = 0;
            for (long i = 0; i < got * 2; ++i) {
                sum += (double)buf[i] * buf[i];
                out.peak = std::max(out.peak, std::abs((int)buf[i]));
            }
            for (long i = 0; i < got; ++i) {
                double mono = (buf[2 * i] + buf[2 * i + 1]) / 2.0, h = high(mono);
                all += mono * mono;
                above += h * h;
            }
            out.rms.push_back(got ? std::sqrt(sum / (got * 2)) / 32768.0 : 0.0);
        }
        duh_end_sigrenderer(sr);
        out.highShare = all > 0 ? above / all : 0;
        return out;
    }
};

// Over minutes a short loop turns into wallpaper: the song runs more than
// three minutes before it comes round again.
TEST_F(DumbModule, LastsAtLeastThreeMinutesBeforeLooping) {
    long length = duh_get_length(duh);
    EXPECT_GE(length, 180L * 65536) << "length " << length / 65536.0 << " s";
    // Our own arrangement is under four minutes; a much longer value means
    // the loop broke.
    EXPECT_LE(length, 300L * 65536);
}

TEST_F(DumbModule, PlaysAudibleBrightUnclippedSoundThroughout) {
    const int seconds = (int)(duh_get_length(duh) / 65536);
    Rendered song = render(0, seconds);
    ASSERT_EQ(song.rms.size(), (size_t)seconds);
    // Calm, yet never a gap of silence: every second carries sound, and
    // nothing is so loud that it clips the mix.
    for (size_t s = 1; s < song.rms.size(); ++s) {
        EXPECT_GT(song.rms[s], 0.005) << "second " << s << " is silent";
        EXPECT_LT(song.rms[s], 0.5) << "second " << s << " is too loud";
    }
    EXPECT_LE(song.peak, 32768 * std::pow(10.0, -1.0 / 20)) << "peak above -1 dBFS";
    // Shakers, plucks and bells give the mix some air; soft pads and bass
    // alone leave next to nothing above 2 kHz.
    EXPECT_GT(song.highShare, 0.01) << "share of the energy above 2 kHz";
}

TEST_F(DumbModule, RendersFromTheMiddleToo) {
    Rendered part = render(duh_get_length(duh) / 2, 3);
    ASSERT_EQ(part.rms.size(), 3u);
    EXPECT_GT(part.rms[1], 0.005);
}

// A second, independent player must agree that the module is sound music.
// It is an optional tool: without it the check is skipped, not passed.
TEST(IndependentPlayer, OpenmptRendersTheWholeSong) {
    if (std::system("command -v openmpt123 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openmpt123 is not installed";
    std::string cmd = "openmpt123 --batch --quiet --stdout --no-float --channels 1 --samplerate 11025 '" + kModule + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<double> rms;
    std::vector<short> buf(11025);
    size_t got;
    while ((got = std::fread(buf.data(), sizeof(short), buf.size(), p)) > 0) {
        double sum = 0;
        for (size_t i = 0; i < got; ++i) sum += (double)buf[i] * buf[i];
        rms.push_back(std::sqrt(sum / got) / 32768.0);
    }
    EXPECT_EQ(pclose(p), 0);
    // One pass of the song, as long as DUMB says, with sound in every second.
    EXPECT_GE(rms.size(), 180u);
    EXPECT_LE(rms.size(), 301u);
    for (size_t s = 1; s + 1 < rms.size(); ++s) EXPECT_GT(rms[s], 0.005) << "second " << s;
}

}  // namespace
