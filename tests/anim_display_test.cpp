// Google Test first: the GL headers pull in X11's macro None.
#include <gtest/gtest.h>

#include <allegro.h>
#include <alleggl.h>

#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "fixtures.h"
#include "log_capture.h"
#include "render/aglhelper.h"
#include "render/assets.h"
#include "sim/anim.h"

namespace {

// Frame images and animation files in a folder of the test's own; names
// in animation files are absolute, as they are resolved against the
// working directory.
class AnimFiles : public ::testing::Test {
protected:
    // The image is drawn and saved through Allegro, which picks the file format from the
    // extension, so the ".bmp" added here decides what gets written. Calling it twice with one
    // name in a test writes to the same path.
    std::string Image(const std::string& name, int r, int g, int b)
    {
        std::string path = dir.file(name + ".bmp");
        BITMAP* bmp = create_bitmap(4, 4);
        clear_to_color(bmp, makecol(r, g, b));
        save_bitmap(path.c_str(), bmp, nullptr);
        destroy_bitmap(bmp);
        return path;
    }

    // The returned path lies in the test's own folder. Calls that leave the name out share
    // walk.anim, so a test that loops over cases must load each text before it writes the next.
    std::string AnimFile(const std::string& text, const std::string& name = "walk.anim")
    {
        std::string path = dir.file(name);
        WriteTextFile(path, text);
        return path;
    }

    // "delay count A B ..." with the frame images made for the letters.
    std::string Frames(int delay, const std::string& letters, const std::string& extra = "")
    {
        // Frames(3, "AB") writes "3", "2" and the paths of A.bmp and B.bmp, one to a line. The
        // count comes from the letters, so it matches the names; anything in extra lands after the
        // last counted name.
        std::string text = std::to_string(delay) + "\n" + std::to_string(letters.size()) + "\n";
        // Red rises by 40 a letter (A 0, B 40, C 80), which keeps the images different and stays
        // within 255 up to the letter G.
        for (char c : letters)
            text += Image(std::string(1, c), 40 * (c - 'A'), 100, 50) + "\n";
        return AnimFile(text + extra);
    }

    // Google Test builds a new fixture object for each test, so tests do not see each other's
    // files.
    TempDir dir;
};

struct TimingCase {
    // Ticks each frame stays up; the cases with 0 and -2 expect the same as 1.
    int delay;
    const char* shown;  // the frame Grab() gives before each tick
};

// The fixture supplies the files and WithParamInterface the cases, as TestWithParam would bring in
// a second ::testing::Test base.
class Timing : public AnimFiles, public ::testing::WithParamInterface<TimingCase> {};

// Each round records the frame first and ticks afterwards. With a delay of 3 the first frame is
// seen before ticks 1, 2 and 3, the third tick brings up B, and the sixth wraps back to A:
// AAABBBAAAB.
TEST_P(Timing, FramesChangeAfterTheDelay)
{
    Anim anim;
    AnimTextures textures;
    LoadAnim(Frames(GetParam().delay, "AB").c_str(), anim, textures);
    ASSERT_EQ(textures.frames.size(), 2u);
    // The loop below tells the frames apart by texture name alone; with equal names it would read
    // A throughout.
    ASSERT_NE(textures.frames[0], textures.frames[1]);
    std::string shown;
    for (size_t t = 0; t < std::string(GetParam().shown).size(); ++t) {
        // Whatever is not the first texture counts as B, which holds only because exactly two
        // different textures were asserted above.
        shown += textures.Grab(anim) == textures.frames[0] ? 'A' : 'B';
        anim.Tick();
    }
    EXPECT_EQ(shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Delays, Timing,
                         ::testing::Values(TimingCase{3, "AAABBBAAAB"}, TimingCase{1, "ABABAB"},
                                           TimingCase{0, "ABABAB"}, TimingCase{-2, "ABABAB"}));

TEST_F(AnimFiles, LoadStartsOnTheFirstFrameWithAFullCountdown)
{
    Anim anim;
    AnimTextures textures;
    LoadAnim(Frames(7, "ABC").c_str(), anim, textures);
    EXPECT_TRUE(anim.loaded);
    EXPECT_EQ(anim.frameDelay, 7);
    EXPECT_EQ(anim.countdown, 7);
    EXPECT_EQ(anim.frame, 0);
    ASSERT_EQ(textures.frames.size(), 3u);
    // A set drops duplicates, so three entries left from three frames means that no two share a
    // texture.
    std::set<uint32_t> distinct(textures.frames.begin(), textures.frames.end());
    EXPECT_EQ(distinct.size(), 3u);
    // OpenGL reserves 0 for the default texture, so a frame with that name would have no texture
    // of its own.
    EXPECT_EQ(distinct.count(0), 0u);
}

// With a delay of 1 a change is due on every tick, so this covers the wrap where the next frame is
// the same one again.
TEST_F(AnimFiles, SingleFrameNeverMoves)
{
    Anim anim;
    AnimTextures textures;
    LoadAnim(Frames(1, "A").c_str(), anim, textures);
    for (int t = 0; t < 5; ++t) {
        anim.Tick();
        EXPECT_EQ(anim.frame, 0);
        EXPECT_EQ(textures.Grab(anim), textures.frames[0]);
    }
}

TEST_F(AnimFiles, GrabByIndexIgnoresTheCurrentFrame)
{
    Anim anim;
    AnimTextures textures;
    LoadAnim(Frames(1, "ABC").c_str(), anim, textures);
    // The ticks take the current frame through 0, 1 and 2, so index 1 is asked for before, on and
    // after its own turn.
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(textures.Grab(anim, 1), textures.frames[1]) << "frame " << anim.frame;
        anim.Tick();
    }
}

TEST_F(AnimFiles, TokensAfterTheLastImageAreIgnored)
{
    Anim anim;
    AnimTextures textures;
    // The extra name is a real image that would load, so a reader running past the count of 2
    // would show up as a third texture.
    LoadAnim(Frames(2, "AB", Image("C", 1, 2, 3) + " 5 nonsense\n").c_str(), anim, textures);
    EXPECT_EQ(textures.frames.size(), 2u);
}

TEST_F(AnimFiles, FilesWithoutUsableFramesAreRefused)
{
    // The image exists and is readable, so the cases that name it can be refused only for their
    // numbers.
    const std::string a = Image("A", 10, 20, 30);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"delay only", "3"},
        {"delay not a number", "fast 1 " + a},
        {"count not a number", "3 one " + a},
        {"count zero", "3 0 " + a},
        {"count negative", "3 -1 " + a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // New objects for each case, so the checks after the catch see only what this refused load
        // left behind.
        Anim anim;
        AnimTextures textures;
        try {
            LoadAnim(AnimFile(c.text).c_str(), anim, textures);
            // FAIL returns from the whole test, so a file that loads by mistake also ends the
            // remaining cases.
            FAIL() << "loaded";
        } catch (const GameError& error) {
            EXPECT_EQ(error.text, "Failed to load anim file");
        }
        EXPECT_FALSE(anim.loaded);
        EXPECT_TRUE(textures.frames.empty());
    }
    // Kept apart from the table because each case there writes its file first.
    Anim anim;
    AnimTextures textures;
    try {
        LoadAnim(dir.file("missing.anim").c_str(), anim, textures);
        FAIL() << "loaded a missing file";
    } catch (const GameError& error) {
        EXPECT_EQ(error.text, "Failed to load anim file");
    }
}

TEST_F(AnimFiles, BadImageIsTheLastLineInTheLog)
{
    const std::string a = Image("A", 10, 20, 30);
    // The folders no/such are not created, so the path cannot exist.
    const std::string missing = dir.file("no/such/frame.bmp");
    const struct {
        const char* what;
        std::string text;
        // The name on the last frame line before the failure; empty when the list has run out of
        // names.
        std::string lastImage;
        std::string reason;
    } cases[] = {
        {"missing image", "1 3 " + a + " " + missing + " " + a, missing, "No such file or directory"},
        {"fewer names than the count", "1 2 " + a, "", "no file name: the list that names it ends early"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = AnimFile(c.text);
        // Started after the files are written and just before the load, one capture to a case, so
        // the line count belongs to this load.
        LogCapture log;
        Anim anim;
        AnimTextures textures;
        try {
            LoadAnim(file.c_str(), anim, textures);
            FAIL() << "loaded";
        } catch (const GameError& error) {
            // A bad image gives a different player's text from a bad delay or count, which say
            // "Failed to load anim file".
            EXPECT_EQ(error.text, "failed to load texture");
        }
        EXPECT_FALSE(anim.loaded);
        // The frame lines up to the bad image, then the image's own line
        // saying why it could not be read.
        std::vector<std::string> lines = log.Lines();
        // Both cases fail on their second image: one line for frame A, one for the bad frame, one
        // for the reason. The third name in the first case must not add a line. The assert also
        // guards the indexing below.
        ASSERT_EQ(lines.size(), 3u);
        const std::string first = file + ": " + a;
        const std::string last = file + ": " + c.lastImage;
        // The ")" ends the source position in front of the message, so the match starts exactly at
        // the file name.
        const std::string why = ") " + c.lastImage + ": " + c.reason;
        // Only the end of the line is compared, as the source position before it changes with the
        // code.
        EXPECT_EQ(LogCapture::Tail(lines[0], first.size()), first) << lines[0];
        EXPECT_EQ(LogCapture::Tail(lines[1], last.size()), last) << lines[1];
        // rfind with position 0 can match only at the start, so this asks whether the line begins
        // with "(".
        EXPECT_EQ(lines[1].rfind("(", 0), 0u) << "no source position: " << lines[1];
        EXPECT_EQ(LogCapture::Tail(lines[2], why.size()), why) << lines[2];
    }
}

TEST(UnloadedAnim, CannotBeGrabbedAndDoesNotTick)
{
    Anim anim;
    AnimTextures textures;
    anim.frameCount = 2;
    textures.frames = {5, 6};  // even with frames and textures, it is not loaded
    anim.Tick();
    // The countdown is still 0 after the tick: an unloaded animation is not counted down to -1 and
    // not restarted.
    EXPECT_EQ(anim.countdown, 0);
    EXPECT_EQ(anim.frame, 0);
    // Runs both forms of Grab, by current frame and by index, since each needs its own check for
    // loading.
    for (int which = 0; which < 2; ++which) {
        try {
            if (which == 0)
                textures.Grab(anim);
            else
                textures.Grab(anim, 1);
            FAIL() << "grabbed";
        } catch (const GameError& error) {
            EXPECT_EQ(error.text, "Can't grab images from unloaded animation!");
        }
    }
}

TEST_F(AnimFiles, TextureCutsOutTheMaskColour)
{
    // Left half magenta, right half red.
    BITMAP* bmp = create_bitmap(4, 4);
    clear_to_color(bmp, makecol(255, 0, 0));
    // rectfill includes both corners, so columns 0 and 1 are filled over all four rows. Magenta is
    // Allegro's mask colour in true colour modes.
    rectfill(bmp, 0, 0, 1, 3, makecol(255, 0, 255));
    const std::string path = dir.file("sprite.tga");
    save_bitmap(path.c_str(), bmp, nullptr);
    destroy_bitmap(bmp);

    unsigned int texture = makeTexture(path.c_str());
    ASSERT_NE(texture, 0u);
    GLint width = 0;
    GLint height = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    // These are asserts because the buffer below holds exactly 4 x 4 texels; a larger texture
    // would be written past its end.
    ASSERT_EQ(width, 4);
    ASSERT_EQ(height, 4);
    std::vector<GLubyte> texels(4 * 4 * 4);
    // Rows are packed without padding, so texel i starts at byte 4 * i.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    for (int i = 0; i < 16; ++i) {
        const GLubyte* t = &texels[i * 4];
        // i % 4 is the column: texels 0, 1, 4, 5 and so on are masked. The rows are all alike, so
        // the check holds even if the image is stored upside down.
        bool masked = i % 4 < 2;
        EXPECT_EQ(t[3], masked ? 0 : 255) << "texel " << i;
        // The colour of a cut-out texel is left open; only its alpha matters.
        if (!masked) {
            EXPECT_EQ(t[0], 255) << "texel " << i;
        }
    }
}

TEST_F(AnimFiles, TextureFromAMissingOrBrokenImageFails)
{
    const std::string broken = dir.file("broken.bmp");
    // It starts with the two letters of a BMP file, but what follows is no valid header.
    WriteTextFile(broken, "BM not really");
    // 0 x 4 pixels in 30 bytes: Allegro loads it, AllegroGL cannot use it.
    const std::string empty = SOURCE_DIR "/tests/data/regress/image/texture-30-bytes.bmp";
    // One pixel wider than a texture may be.
    const std::string wide = dir.file("wide.bmp");
    BITMAP* bmp = create_bitmap(4097, 1);
    clear_to_color(bmp, makecol(10, 20, 30));
    save_bitmap(wide.c_str(), bmp, nullptr);
    destroy_bitmap(bmp);
    // A file of a kind Allegro has no loader for.
    const std::string png = dir.file("sprite.png");
    WriteTextFile(png, "\x89PNG\r\n\x1a\n");
    const struct {
        std::string path;
        std::string reason;  // empty: the image check's own words
    } cases[] = {
        {dir.file("missing.bmp"), "No such file or directory"},
        {broken, ""},
        {empty, ""},
        {wide, ""},
        {png, "not an image Allegro reads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        try {
            makeTexture(c.path.c_str());
            FAIL() << c.path;
        } catch (const GameError& error) {
            EXPECT_EQ(error.text, "failed to load texture");
        }
        // One line, naming the file with the reason after it.
        const std::vector<std::string> lines = log.Lines();
        // Asserted before lines[0] is read, and it also refuses a second message about the same
        // failure.
        ASSERT_EQ(lines.size(), 1u);
        const std::string named = ") " + c.path + ": ";
        const size_t at = lines[0].find(named);
        ASSERT_NE(at, std::string::npos) << lines[0];
        const std::string reason = lines[0].substr(at + named.size());
        // Where the wording belongs to the image check, the test asks only that some reason is
        // given.
        if (c.reason.empty())
            EXPECT_FALSE(reason.empty()) << lines[0];
        else
            EXPECT_EQ(reason, c.reason);
    }
}

}  // namespace
