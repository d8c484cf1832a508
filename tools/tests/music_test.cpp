// The soundtrack must load and play with the DUMB the game links against:
// long enough before it loops, and actually audible.
#include <dumb.h>
#include <gtest/gtest.h>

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
    // Renders `seconds` of stereo 16-bit audio at 22050 Hz starting at `pos`
    // (65536ths of a second) and returns the RMS of each second, 0..1.
    std::vector<double> renderRms(long pos, int seconds) {
        const int rate = 22050;
        DUH_SIGRENDERER* sr = duh_start_sigrenderer(duh, 0, 2, pos);
        EXPECT_NE(sr, nullptr);
        std::vector<double> rms;
        if (!sr) return rms;
        std::vector<short> buf(rate * 2);
        for (int s = 0; s < seconds; ++s) {
            long got = duh_render(sr, 16, 0, 1.0f, 65536.0f / rate, rate, buf.data());
            double sum = 0;
            for (long i = 0; i < got * 2; ++i) sum += (double)buf[i] * buf[i];
            rms.push_back(got ? std::sqrt(sum / (got * 2)) / 32768.0 : 0.0);
        }
        duh_end_sigrenderer(sr);
        return rms;
    }
};

TEST_F(DumbModule, LastsAtLeastAMinuteBeforeLooping) {
    long length = duh_get_length(duh);
    EXPECT_GE(length, 60L * 65536) << "length " << length / 65536.0 << " s";
    // Our own arrangement is 80 s; a much longer value means the loop broke.
    EXPECT_LE(length, 120L * 65536);
}

TEST_F(DumbModule, PlaysAudibleSoundThroughout) {
    std::vector<double> rms = renderRms(0, 85);
    ASSERT_EQ(rms.size(), 85u);
    // Calm, yet never a gap of silence: every second carries sound, and
    // nothing is so loud that it clips the mix.
    for (size_t s = 1; s < rms.size(); ++s) {
        EXPECT_GT(rms[s], 0.005) << "second " << s << " is silent";
        EXPECT_LT(rms[s], 0.5) << "second " << s << " is too loud";
    }
}

TEST_F(DumbModule, RendersFromTheMiddleToo) {
    std::vector<double> rms = renderRms(40L * 65536, 3);
    ASSERT_EQ(rms.size(), 3u);
    EXPECT_GT(rms[1], 0.005);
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
    EXPECT_GE(rms.size(), 60u);
    EXPECT_LE(rms.size(), 121u);
    for (size_t s = 1; s + 1 < rms.size(); ++s) EXPECT_GT(rms[s], 0.005) << "second " << s;
}

}  // namespace
