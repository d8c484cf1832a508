/*
 * Builds a tiny Impulse Tracker module in memory, saves it to a temporary directory and loads it
 * through DUMB before each test. The tests then take the loaded handle two ways: through
 * StartMusic and the al_* player calls, which feed an Allegro stream, and straight through a DUMB
 * renderer, which shows that the samples are not silent. Allegro sound and DUMB's file access are
 * set up once for the suite and must come before the first load.
 */
#include <allegro.h>
#include <cstdint>
#include <cstring>
#include <dumb.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/music.h"

namespace {

// Stores the low byte first, as the format expects: 0x0214 becomes 14 02. The bytes must already
// exist, since indexing does not grow the vector.
void Put16(std::vector<uint8_t>& b, size_t at, int v)
{
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}

void Put32(std::vector<uint8_t>& b, size_t at, long v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A one-pattern Impulse Tracker module: one looped square-wave sample
// struck on the first row, 64 rows long.
std::vector<uint8_t> TinyModule()
{
    const int kHeader = 0xC0, kOrders = 2, kSampleHeader = 0x50, kSampleLen = 64;
    // The 8 extra bytes hold two 32-bit file offsets, one for the sample header and one for the
    // pattern, so the fixed part ends at 192 + 2 + 8 = 202.
    std::vector<uint8_t> b(kHeader + kOrders + 8, 0);
    memcpy(&b[0], "IMPM", 4);
    memcpy(&b[4], "test", 4);
    Put16(b, 0x20, kOrders);
    Put16(b, 0x22, 0);  // instruments
    Put16(b, 0x24, 1);  // samples
    Put16(b, 0x26, 1);  // patterns
    Put16(b, 0x28, 0x0214);
    Put16(b, 0x2A, 0x0200);
    Put16(b, 0x2C, 1);  // stereo, sample mode
    b[0x30] = 128;      // global volume
    b[0x31] = 48;       // mixing volume
    b[0x32] = 6;        // speed
    b[0x33] = 125;      // tempo
    b[0x34] = 128;
    for (int c = 0; c < 64; ++c) {
        b[0x40 + c] = c == 0 ? 32 : 160;  // only channel 1 enabled
        b[0x80 + c] = 64;
    }
    b[kHeader] = 0;        // order 0: pattern 0
    b[kHeader + 1] = 255;  // end of song
    // From here each block is appended at the current end and its offset is patched into the
    // earlier bytes: sample header at 202, sample data at 282, pattern at 346.
    size_t sampleAt = b.size();
    size_t offsets = kHeader + kOrders;
    Put32(b, offsets, static_cast<long>(sampleAt));
    b.resize(sampleAt + kSampleHeader, 0);
    memcpy(&b[sampleAt], "IMPS", 4);
    b[sampleAt + 0x11] = 64;    // global volume
    b[sampleAt + 0x12] = 0x11;  // has data, looped
    b[sampleAt + 0x13] = 64;    // volume
    b[sampleAt + 0x2E] = 1;     // signed samples
    Put32(b, sampleAt + 0x30, kSampleLen);
    Put32(b, sampleAt + 0x34, 0);
    Put32(b, sampleAt + 0x38, kSampleLen);
    Put32(b, sampleAt + 0x3C, 8363);
    size_t dataAt = b.size();
    Put32(b, sampleAt + 0x48, static_cast<long>(dataAt));
    // As signed bytes these are 96 and -96, 32 of each, which makes one square-wave cycle per
    // loop.
    for (int i = 0; i < kSampleLen; ++i)
        b.push_back(i < kSampleLen / 2 ? 0x60 : 0xA0);
    size_t patternAt = b.size();
    Put32(b, offsets + 4, static_cast<long>(patternAt));
    // 0x81 selects channel 1 and announces a mask byte, mask 3 says that a note and a sample
    // number follow, and 0 ends the row.
    std::vector<uint8_t> rows = {0x81, 0x03, 60, 1, 0};  // C-5, sample 1
    rows.resize(rows.size() + 63, 0);                   // 63 empty rows
    b.resize(patternAt + 8, 0);
    Put16(b, patternAt, static_cast<int>(rows.size()));
    Put16(b, patternAt + 2, 64);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

class Soundtrack : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // No sound card here: Allegro's silent driver takes the stream.
        install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr);
        // Needed before dumb_load_it can open a file by its path.
        dumb_register_stdfiles();
    }

    void SetUp() override
    {
        std::vector<uint8_t> bytes = TinyModule();
        path_ = dir_.file("tiny.it");
        WriteTextFile(path_, std::string(bytes.begin(), bytes.end()));
        duh_ = dumb_load_it(path_.c_str());
        ASSERT_NE(duh_, nullptr);
    }

    // Players and renderers read from this handle, so a test has to stop its own before it
    // returns.
    void TearDown() override { unload_duh(duh_); }

    TempDir dir_;
    std::string path_;
    DUH* duh_ = nullptr;
};

TEST_F(Soundtrack, PlaysThroughTheSilentDriver)
{
    AL_DUH_PLAYER* player = StartMusic(duh_, 2, 0, 0.5f, 4096, 22050);
    ASSERT_NE(player, nullptr);
    // Polls for roughly 100 ms; 0 means that the player is still going.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(al_poll_duh(player), 0);
        rest(5);
    }
    al_pause_duh(player);
    al_pause_duh(player);  // twice is harmless
    EXPECT_EQ(al_poll_duh(player), 0);
    al_duh_set_volume(player, 0.0f);
    al_resume_duh(player);
    EXPECT_EQ(al_poll_duh(player), 0);
    al_stop_duh(player);
}

TEST_F(Soundtrack, RefusesWhatCannotPlay)
{
    EXPECT_EQ(StartMusic(nullptr, 2, 0, 1.0f, 4096, 22050), nullptr);
    // One value on either side of mono and stereo.
    for (int channels : {0, 3})
        EXPECT_EQ(StartMusic(duh_, channels, 0, 1.0f, 4096, 22050), nullptr) << channels;
    EXPECT_EQ(StartMusic(duh_, 2, 0, 1.0f, 0, 22050), nullptr);
    EXPECT_EQ(StartMusic(duh_, 2, 0, 1.0f, -1, 22050), nullptr);
    EXPECT_EQ(StartMusic(duh_, 2, 0, 1.0f, 4096, 0), nullptr);
    // Empty handles are ignored.
    al_stop_duh(nullptr);
    al_pause_duh(nullptr);
    al_resume_duh(nullptr);
    al_duh_set_volume(nullptr, 1.0f);
    // 1 is the finished result, so a loop that polls until the end also stops on a null player.
    EXPECT_EQ(al_poll_duh(nullptr), 1);
}

TEST_F(Soundtrack, ModuleRendersSound)
{
    // What the stream is fed is real audio, not silence.
    DUH_SIGRENDERER* sr = duh_start_sigrenderer(duh_, 0, 2, 0);
    ASSERT_NE(sr, nullptr);
    std::vector<uint16_t> buffer(2 * 4096);
    // Unsigned 16-bit output puts silence at 0x8000. DUMB counts 65536 time units a second, so the
    // step is 65536 / 22050 per output frame.
    long got = duh_render(sr, 16, 1, 1.0f, 65536.0f / 22050, 4096, buffer.data());
    duh_end_sigrenderer(sr);
    // The buffer starts as zeros, which the loop below would count as loud, so a short render has
    // to fail here.
    EXPECT_EQ(got, 4096);
    int loud = 0;
    for (uint16_t s : buffer)
        loud += (s > 0x8000 + 500 || s < 0x8000 - 500);
    EXPECT_GT(loud, 100);
}

}  // namespace
