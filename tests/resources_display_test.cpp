// Google Test first: the GL headers pull in X11's macro None.
#include <gtest/gtest.h>

#include <allegro.h>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/progress.h"
#include "base/error.h"
#include "fixtures.h"
#include "game_rig.h"
#include "gl_probe.h"
#include "log_capture.h"
#include "platform/settings.h"
#include "sim/digest.h"
#include "sim/level.h"

namespace {

// The game's next (0), retry (1) or restart (-1); false when the list ran
// out and the game was won.
bool EnterOrWin(Level& level, int mode)
{
    bool entered = mode == 1 ? level.RetryMap() : mode == -1 ? level.RestartMap() : level.NextMap();
    if (!entered)
        WinGame();
    return entered;
}

// A short, silent 8-bit mono WAV file.
std::string SilentWav()
{
    const uint32_t samples = 64;
    std::string s;
    // WAV numbers are little-endian, so the bytes are written lowest first by shifting, whatever
    // the byte order of the machine.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](uint16_t v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>(v >> 8);
    };
    s += "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of headers and 64 of
    // samples make 100, in a file of 108.
    u32(36 + samples);
    s += "WAVEfmt ";
    // Length of the format chunk's body, which the next six values fill: 2 + 2 + 4 + 4 + 2 + 2
    // bytes.
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(22050);
    // Bytes per second, the same as the sample rate because one mono sample is one byte.
    u32(22050);
    u16(1);
    u16(8);
    s += "data";
    u32(samples);
    // 8-bit WAV samples are unsigned, so silence is the midpoint 128 and not 0.
    s += std::string(samples, static_cast<char>(128));
    return s;
}

// Runs in a folder of its own that holds data/hit.wav and data/hit2.wav,
// which the level loads relative to the working directory. Every other
// file is named by its absolute path.
class Resources : public ::testing::Test {
protected:
    // The old directory has to be read before the change, as TearDown returns to it. TearDown runs
    // before the members are destroyed, so the process has left the temporary folder by the time
    // dir goes away.
    void SetUp() override
    {
        ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        mkdir("data", 0755);
        WriteTextFile("data/hit.wav", SilentWav());
        WriteTextFile("data/hit2.wav", SilentWav());
    }

    void TearDown() override { ASSERT_EQ(chdir(oldDir), 0); }

    std::string Image(const std::string& name)
    {
        std::string path = dir.file(name + ".bmp");
        BITMAP* bmp = create_bitmap(4, 4);
        // The red part comes from the length of the name, so floor gets 100 and weakwall 160.
        // Names of up to 12 characters keep it within 255. A new bitmap's pixels are undefined
        // until they are cleared.
        clear_to_color(bmp, makecol(static_cast<int>(name.size()) * 20, 90, 160));
        save_bitmap(path.c_str(), bmp, nullptr);
        destroy_bitmap(bmp);
        return path;
    }

    std::string Anim(const std::string& name, int frames)
    {
        // The file holds the frame delay, the frame count and then one image name per frame, such
        // as "4 2 a0.bmp a1.bmp". White space separates the entries, so the paths must not contain
        // any.
        std::string text = "4 " + std::to_string(frames);
        for (int i = 0; i < frames; ++i)
            text += " " + Image(name + std::to_string(i));
        std::string path = dir.file(name + ".anim");
        WriteTextFile(path, text + "\n");
        return path;
    }

    // Map i is 4 (i + 1) tiles wide, so the width tells which one is loaded.
    std::string Map(int i, const std::string& things = "")
    {
        std::string path = dir.file("map" + std::to_string(i) + ".pcx");
        // The map is a single row: things fill its first tiles and floor the rest, so Map(0, "@M")
        // gives "@M..". The subtraction is unsigned, so things must not be longer than 4 (i + 1).
        WriteMapImage(path, {things + std::string(4 * (i + 1) - things.size(), '.')});
        return path;
    }

    // The tokens of a complete manifest with the given monster animations
    // and maps.
    std::vector<std::string> Tokens(int monsters, const std::vector<std::string>& maps)
    {
        // The order is the manifest's format, not a choice: floor, wall, the monster count, that
        // many animations, then the fixed resources. Each Image and Anim call also writes the
        // files it names.
        std::vector<std::string> t = {Image("floor"), Image("wall"), std::to_string(monsters)};
        for (int i = 0; i < monsters; ++i)
            t.push_back(Anim("monster" + std::to_string(i), 2));
        for (const std::string& name :
             {Image("burst"), Anim("portal", 4), Image("virus"), Anim("pill", 2), Anim("power", 2),
              Image("weakwall"), Image("shot")})
            t.push_back(name);
        // Maps come last because the list has no count of its own; what follows the shot image is
        // taken as maps.
        t.insert(t.end(), maps.begin(), maps.end());
        return t;
    }

    std::string Manifest(const std::vector<std::string>& tokens, const char* separator = " ")
    {
        std::string text;
        for (const std::string& token : tokens)
            text += token + separator;
        // Every call writes the same file, so a path returned earlier then leads to the newest
        // manifest. Load one before making the next.
        std::string path = dir.file("level.txt");
        WriteTextFile(path, text);
        return path;
    }

    // The text the constructor throws, or "" when it succeeds.
    std::string Failure(const std::string& manifest)
    {
        try {
            LoadedGame game(manifest.c_str());
        } catch (const GameError& error) {
            return error.text;
        }
        return "";
    }

    char oldDir[4096];
    TempDir dir;
    ScopedSettings settings;
};

// The tokens and their files are made once; only the white space between them changes from round
// to round, so all three rounds must load the same game.
TEST_F(Resources, LayoutOfTheManifestDoesNotMatter)
{
    const std::vector<std::string> tokens = Tokens(2, {Map(0), Map(1), Map(2)});
    for (const char* separator : {" ", "\n", "\t \n "}) {
        SCOPED_TRACE(::testing::Message() << "separator '" << separator << "'");
        LoadedGame game(Manifest(tokens, separator).c_str());
        Level& level = game.level;
        EXPECT_NE(game.assets.font, nullptr);
        EXPECT_NE(game.assets.hitSample, nullptr);
        EXPECT_NE(game.assets.hit2Sample, nullptr);
        // OpenGL does not give out 0 as the name of a generated texture, so 0 here means that
        // nothing was loaded.
        for (unsigned int texture : {game.assets.floorTexture, game.assets.wallTexture, game.assets.burstTexture,
                                     game.assets.virusTexture, game.assets.weakWallTexture, game.assets.shotTexture})
            EXPECT_NE(texture, 0u);
        ASSERT_EQ(level.monsterAnims.size(), 2u);
        // The leading :: is needed because the fixture's own Anim function hides the type of that
        // name.
        for (const ::Anim* anim : {&level.monsterAnims[0], &level.monsterAnims[1], &level.portalAnim,
                                   &level.pillAnim, &level.powerAnim}) {
            EXPECT_TRUE(anim->loaded);
            EXPECT_EQ(anim->frameDelay, 4);
        }
        EXPECT_EQ(level.portalAnim.frameCount, 4);
        // The level knows only how many frames there are, while the assets hold the textures, so
        // the two counts have to agree.
        EXPECT_EQ(game.assets.portalFrames.frames.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(level.maps.begin(), level.maps.end()),
                  std::vector<std::string>(tokens.end() - 3, tokens.end()));
        // No map yet, and the player as a new game has it.
        EXPECT_EQ(level.width, 0);
        EXPECT_EQ(level.height, 0);
        EXPECT_TRUE(level.tiles.empty());
        EXPECT_TRUE(level.objects.empty());
        EXPECT_FALSE(level.hasExit);
        EXPECT_EQ(level.tileSize, -3.0f);
        EXPECT_EQ(level.playerX, 2.5f);
        EXPECT_EQ(level.playerY, 2.5f);
        EXPECT_EQ(level.playerAngle, 0.0f);
        EXPECT_EQ(level.calmness, 1.0f);
        EXPECT_EQ(level.calmFlash, 0);
        EXPECT_EQ(level.stressFlash, 0);
        EXPECT_EQ(level.deathTimer, 200);
        EXPECT_EQ(level.weapon, 1);
        EXPECT_EQ(level.weaponTimer, 0);
    }
}

TEST_F(Resources, NoMonstersAndNoMapsMeansTheGameIsOverAtOnce)
{
    WriteSetting("Level", 3);
    LoadedGame game(Manifest(Tokens(0, {})).c_str());
    Level& level = game.level;
    EXPECT_TRUE(level.monsterAnims.empty());
    EXPECT_TRUE(level.maps.empty());
    EXPECT_FALSE(EnterOrWin(level, 0)) << "a map was loaded";
    EXPECT_EQ(ReadSetting("Level"), 0);
}

TEST_F(Resources, MissingSamplesAreNamed)
{
    // The manifest itself is complete, so only the samples can make the load fail.
    const std::string manifest = Manifest(Tokens(1, {}));
    const struct {
        bool hit, hit2;
        const char* expected;
    } cases[] = {
        {false, false, "Could not load data/hit.wav"},
        {false, true, "Could not load data/hit.wav"},
        {true, false, "Could not load data/hit2.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Both files go at the start of a row, since the row before may have left a sound or a
        // false one. Removing a file that is not there does no harm.
        std::remove("data/hit.wav");
        std::remove("data/hit2.wav");
        if (c.hit)
            WriteTextFile("data/hit.wav", SilentWav());
        if (c.hit2)
            WriteTextFile("data/hit2.wav", SilentWav());
        // When both are missing the first is named, which shows that hit.wav is loaded before
        // hit2.wav.
        EXPECT_EQ(Failure(manifest), c.expected);
        // A file that is there but is no sound counts as missing.
        if (!c.hit2)
            WriteTextFile("data/hit2.wav", "not a sound");
        if (!c.hit)
            WriteTextFile("data/hit.wav", "not a sound");
        EXPECT_EQ(Failure(manifest), c.expected);
    }
}

TEST_F(Resources, BrokenManifestsAreRefused)
{
    std::vector<std::string> good = Tokens(2, {Map(0)});
    // Keeps the first from tokens, so without(11) ends just before the shot at position 11.
    auto without = [&](size_t from) { return std::vector<std::string>(good.begin(), good.begin() + from); };
    auto replaced = [&](size_t at, const std::string& token) {
        // A copy, because good has to stay intact for the other rows and for the last check.
        std::vector<std::string> t = good;
        t[at] = token;
        return t;
    };
    // Positions in good: 0 floor, 1 wall, 2 count, 3-4 monsters, 5 burst,
    // 6 portal, 7 virus, 8 pill, 9 power-up, 10 breakable wall, 11 shot.
    const struct {
        const char* what;
        std::vector<std::string> tokens;
        // The message belongs to the first resource that fails to load, which need not be the
        // damaged token: a count that is no number shows up as a texture failure.
        const char* expected;
    } cases[] = {
        {"count not a number", replaced(2, "two"), "failed to load texture"},
        {"missing monster animation", replaced(4, dir.file("none.anim")), "Failed to load anim file"},
        // The burst image is then read as a monster animation.
        {"count beyond the monster names", replaced(2, "3"), "Failed to load anim file"},
        {"ends before the shot", without(11), "failed to load texture"},
        {"ends before the power-up", without(9), "Failed to load anim file"},
        {"empty", {}, "failed to load texture"},
        {"one-frame power-up", replaced(9, Anim("power1", 1)),
         "The power-up animation needs at least two frames: its first two are the weapon icons"},
        {"broken shot texture", replaced(11, dir.file("none.bmp")), "failed to load texture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The manifest is written just before it is loaded, as the rows share one file.
        EXPECT_EQ(Failure(Manifest(c.tokens)), c.expected);
    }
    EXPECT_EQ(Failure(dir.file("no-such-manifest.txt")), "Error opening file");
    // The unchanged tokens still load, so the failures above come from the changes and not from
    // the files they share.
    EXPECT_EQ(Failure(Manifest(good)), "");
}

TEST_F(Resources, MonsterAnimationsLoadBeforeTheOtherResources)
{
    std::vector<std::string> tokens = Tokens(2, {});
    // The floor is the first name in the manifest but its file does not exist. If it were loaded
    // in manifest order, no animation would reach the log.
    tokens[0] = dir.file("broken-floor.bmp");
    const std::string manifest = Manifest(tokens);
    // Capturing has to begin before the load, whose log lines are the evidence here.
    LogCapture log;
    EXPECT_EQ(Failure(manifest), "failed to load texture");
    std::string text;
    for (const std::string& line : log.Lines())
        text += line + "\n";
    for (const std::string& anim : {tokens[3], tokens[4]}) {
        for (int frame = 0; frame < 2; ++frame) {
            // The path ends in ".anim", five characters, so the sixth from the end is the
            // monster's digit; this works for numbers below 10. Monster 1, frame 0 gives
            // monster10.bmp, the name that Anim wrote.
            const std::string image = dir.file("monster" + anim.substr(anim.size() - 6, 1) + std::to_string(frame) + ".bmp");
            EXPECT_NE(text.find(anim + ": " + image), std::string::npos) << text;
        }
    }
    // The portal's animation comes after the floor, so the failed load never gets to it.
    EXPECT_EQ(text.find("portal.anim"), std::string::npos) << text;
}

TEST_F(Resources, LevelPlaysItsMapsInOrder)
{
    LoadedGame game(Manifest(Tokens(2, {Map(0, "@M"), Map(1, "S"), Map(2, "Pcu")})).c_str());
    Level& level = game.level;
    std::vector<int> widths;
    for (int mode : {0, 0, 1, 0, -1, 0, 0}) {
        EXPECT_TRUE(EnterOrWin(level, mode));
        widths.push_back(level.width);
    }
    EXPECT_EQ(widths, (std::vector<int>{4, 8, 8, 12, 4, 8, 12}));
    EXPECT_FALSE(EnterOrWin(level, 0)) << "played past the last map";
}

}  // namespace

namespace {

// The game's own data, loaded the way the game does it from its folder.
TEST(ShippedLevel, EveryMapLoadsInManifestOrder)
{
    char oldDir[4096];
    ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
    ASSERT_EQ(chdir(SOURCE_DIR), 0);
    ScopedSettings settings;
    try {
        LoadedGame game("data/level.txt");
        Level& level = game.level;
        ASSERT_FALSE(level.maps.empty());
        for (const std::string& name : level.maps) {
            SCOPED_TRACE(name);
            level.NextMap();
            BITMAP* image = load_bitmap(name.c_str(), nullptr);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(level.width, image->w);
            EXPECT_EQ(level.height, image->h);
            destroy_bitmap(image);
            // A retry gives the same map again, objects and all.
            size_t objects = level.objects.size();
            level.objects.clear();
            EXPECT_TRUE(EnterOrWin(level, 1));
            EXPECT_EQ(level.objects.size(), objects);
        }
        EXPECT_FALSE(EnterOrWin(level, 0)) << "played past the last map";
    } catch (const GameError& error) {
        ADD_FAILURE() << error.text;
    }
    ASSERT_EQ(chdir(oldDir), 0);
}

// The assets made again, as after the GL context is made anew: every
// texture and the font come back from their files, the picture is the same
// byte for byte, and the world is not touched.
TEST(ShippedLevel, ReloadedAssetsDrawTheSamePicture)
{
    char oldDir[4096];
    ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
    ASSERT_EQ(chdir(SOURCE_DIR), 0);
    ScopedSettings settings;
    try {
        LoadedGame game("data/level.txt");
        Level& level = game.level;
        level.NextMap();
        level.NextMap();  // a map with souls, a pill and a power-up in sight
        level.weapon = WEAPON_TRIPLE;  // the power-up's icon too
        auto frame = [&] {
            ClearFrame();
            glLoadIdentity();
            game.renderer.Draw(level);
            glFinish();
            GLint view[4];
            glGetIntegerv(GL_VIEWPORT, view);
            return ReadRegion(0, 0, view[2], view[3]);
        };
        // The very first frame the software GL draws differs here and there
        // from the ones after it, whatever the assets; the picture to keep
        // is a later one.
        frame();
        const std::vector<unsigned char> before = frame();
        const uint64_t world = WorldDigest(level);
        auto names = [&] {
            const Assets& a = game.assets;
            std::set<unsigned int> all = {a.floorTexture, a.wallTexture, a.weakWallTexture,
                                          a.virusTexture, a.burstTexture, a.shotTexture};
            for (const AnimTextures* anim : {&a.portalFrames, &a.pillFrames, &a.powerFrames})
                all.insert(anim->frames.begin(), anim->frames.end());
            for (const AnimTextures& anim : a.monsterFrames)
                all.insert(anim.frames.begin(), anim.frames.end());
            return all;
        };
        const std::set<unsigned int> old = names();
        game.assets.Reload();
        EXPECT_EQ(WorldDigest(level), world);
        for (unsigned int texture : {game.assets.floorTexture, game.assets.wallTexture, game.assets.virusTexture,
                                     game.assets.portalFrames.frames[0], game.assets.powerFrames.frames[1],
                                     game.assets.monsterFrames[0].frames[0]})
            EXPECT_TRUE(glIsTexture(texture)) << texture;
        EXPECT_NE(game.assets.font, nullptr);
        EXPECT_TRUE(frame() == before) << "the picture changed";
        // The old textures were given back, not kept beside the new ones.
        const std::set<unsigned int> now = names();
        EXPECT_EQ(now.size(), old.size());
        for (unsigned int texture : old)
            EXPECT_TRUE(now.count(texture) || !glIsTexture(texture)) << texture << " is left over";
    } catch (const GameError& error) {
        ADD_FAILURE() << error.text;
    }
    ClearFrame();
    ASSERT_EQ(chdir(oldDir), 0);
}

}  // namespace
