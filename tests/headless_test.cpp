// The world without a window: the level the headless tools build from a
// manifest, the tick they run, and the digest that fingerprints the world.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/error.h"
#include "fixtures.h"
#include "platform/mapfiles.h"
#include "sim/digest.h"
#include "sim/headless.h"
#include "sim/input.h"
#include "sim/level.h"

namespace {

class Headless : public ::testing::Test {
protected:
    // The full path is returned because the manifests below name their animation files by it.
    std::string Anim(const std::string& name, const std::string& text)
    {
        std::string path = dir.file(name);
        WriteTextFile(path, text);
        return path;
    }
    TempDir dir;
    ScopedSettings settings;
};

TEST_F(Headless, KeepsTheMapListAndEveryAnimationsTimingWithoutTextures)
{
    // An animation file holds the frame delay, the number of frames and then the image names: "9 2
    // a.bmp b.bmp" gives a delay of 9 and two frames. None of the images named here is ever
    // written to the directory, so the load passes only if it does without them.
    std::string chaser = Anim("chaser.txt", "9 2 a.bmp b.bmp");
    std::string portal = Anim("portal.txt", "5 3 a.bmp b.bmp c.bmp");
    std::string pill = Anim("pill.txt", "45 2 a.bmp b.bmp");
    std::string power = Anim("power.txt", "60 2 a.bmp b.bmp");
    std::string manifest = dir.file("level.txt");
    // The order of the words is the format: floor, wall, the number of monster animations and that
    // many files, then burst, portal, virus, pill, power, weak wall and shot. Whatever follows is
    // the map list, here two names.
    WriteTextFile(manifest, "floor.bmp wall.bmp 1 " + chaser + " burst.bmp " + portal + " virus.bmp " + pill +
                                " " + power + " weak.bmp shot.bmp one.bmp two.bmp");
    Level level;
    LoadHeadless(level, manifest.c_str(), SharedMapFiles());
    EXPECT_EQ(level.maps, (std::list<std::string>{"one.bmp", "two.bmp"}));
    ASSERT_EQ(level.monsterAnims.size(), 1u);
    EXPECT_EQ(level.monsterAnims[0].frameDelay, 9);
    EXPECT_EQ(level.portalAnim.frameCount, 3);
    EXPECT_EQ(level.pillAnim.frameDelay, 45);
    // The countdown starts at the full delay, not at zero.
    EXPECT_EQ(level.pillAnim.countdown, 45);
    EXPECT_TRUE(level.powerAnim.loaded);
}

TEST_F(Headless, RefusesWhatTheGameRefuses)
{
    std::string good = Anim("good.txt", "5 2 a.bmp b.bmp");
    struct Case {
        std::string pill;
        // An animation that promises three images and names two fails with the texture's message;
        // no frames, a delay that is not a number and a file that is not there fail with the
        // animation's.
        const char* text;
    } cases[] = {
        {Anim("short.txt", "5 3 a.bmp b.bmp"), "failed to load texture"},
        {Anim("none.txt", "5 0"), "Failed to load anim file"},
        {Anim("word.txt", "five 2 a.bmp b.bmp"), "Failed to load anim file"},
        {dir.file("missing.txt"), "Failed to load anim file"},
    };
    for (const Case& c : cases) {
        std::string manifest = dir.file("level.txt");
        // The count of 0 leaves out the monster animations, so the good file stands in the
        // portal's and the power's places and the case's file in the pill's. It is thus the one
        // bad entry, and the error can come from nowhere else.
        WriteTextFile(manifest, "f w 0 b " + good + " v " + c.pill + " " + good + " k s");
        Level level;
        try {
            LoadHeadless(level, manifest.c_str(), SharedMapFiles());
            ADD_FAILURE() << c.pill << " was accepted";
        } catch (const GameError& error) {
            EXPECT_EQ(error.text, c.text) << c.pill;
        }
    }
    Level level;
    // For a manifest that does not exist the type of the error is enough; its text is left open.
    EXPECT_THROW(LoadHeadless(level, dir.file("no-manifest.txt").c_str(), SharedMapFiles()), GameError);
}

// The game's textures come through the same loader: each resource in the
// manifest's order, so the first that fails is the one the game names; a
// maker's error ends the load there.
TEST_F(Headless, HandsEachResourceToTheMakerInTheGamesOrder)
{
    struct Recorder : ResourceMaker {
        void MakeImage(Image image, const std::string& file) override
        {
            // Noted before the throw below, so a resource that fails is still the last entry in
            // the list.
            made.push_back("image " + std::to_string(image) + " " + file);
            if (file == failOn)
                throw FatalError("failed to load texture");
        }
        void MakeAnimation(Animation animation, const std::string& file, const AnimFile& frames) override
        {
            // The frame count comes from the parsed animation file, which shows that it was read
            // before the maker was called.
            made.push_back("anim " + std::to_string(animation) + " " + file + " " +
                           std::to_string(frames.images.size()));
        }
        std::vector<std::string> made;
        std::string failOn;
    };
    std::string chaser = Anim("chaser.txt", "9 2 a.bmp b.bmp");
    std::string shooter = Anim("shooter.txt", "9 1 c.bmp");
    std::string portal = Anim("portal.txt", "5 3 a.bmp b.bmp c.bmp");
    std::string pill = Anim("pill.txt", "45 2 a.bmp b.bmp");
    std::string power = Anim("power.txt", "60 2 a.bmp b.bmp");
    std::string manifest = dir.file("level.txt");
    WriteTextFile(manifest, "floor.bmp wall.bmp 2 " + chaser + " " + shooter + " burst.bmp " + portal +
                                " virus.bmp " + pill + " " + power + " weak.bmp shot.bmp one.bmp");
    using M = ResourceMaker;
    // These two must spell an entry exactly as Recorder does, since the lists are compared as
    // text.
    auto image = [](int kind, const std::string& file) { return "image " + std::to_string(kind) + " " + file; };
    auto anim = [](int kind, const std::string& file, int frames) {
        return "anim " + std::to_string(kind) + " " + file + " " + std::to_string(frames);
    };
    Recorder all;
    Level level;
    LoadWorld(level, manifest.c_str(), SharedMapFiles(), &all);
    // The monsters come first although the manifest names floor and wall before them. Both have
    // the same kind, so it is the file and the frame count that tell them apart.
    EXPECT_EQ(all.made, (std::vector<std::string>{
                            anim(M::ANIM_MONSTER, chaser, 2), anim(M::ANIM_MONSTER, shooter, 1),
                            image(M::IMAGE_FLOOR, "floor.bmp"), image(M::IMAGE_WALL, "wall.bmp"),
                            image(M::IMAGE_BURST, "burst.bmp"), anim(M::ANIM_PORTAL, portal, 3),
                            image(M::IMAGE_VIRUS, "virus.bmp"), anim(M::ANIM_PILL, pill, 2),
                            anim(M::ANIM_POWER, power, 2), image(M::IMAGE_WEAK_WALL, "weak.bmp"),
                            image(M::IMAGE_SHOT, "shot.bmp")}));
    // The world is the one the tools load.
    Level headless;
    // This load is given no maker, so equal prints show that having one changes nothing in the
    // world the print covers.
    LoadHeadless(headless, manifest.c_str(), SharedMapFiles());
    EXPECT_TRUE(TakeWorldPrint(level) == TakeWorldPrint(headless));

    Recorder failing;
    failing.failOn = "burst.bmp";
    Level broken;
    try {
        LoadWorld(broken, manifest.c_str(), SharedMapFiles(), &failing);
        ADD_FAILURE() << "a texture that failed was passed over";
    } catch (const GameError& error) {
        EXPECT_EQ(error.text, "failed to load texture");
    }
    EXPECT_EQ(failing.made.back(), image(M::IMAGE_BURST, "burst.bmp"));
    // Two monsters, floor, wall and burst make five. The portal is next in the order, so it must
    // still be unloaded.
    EXPECT_EQ(failing.made.size(), 5u);
    EXPECT_FALSE(broken.portalAnim.loaded);
}

// Two runs of the same ticks from the same seed end with one digest; any
// difference in the input shows.
TEST_F(Headless, SameTicksSameDigestOtherInputOtherDigest)
{
    // Each run builds its own level and progression and seeds the random numbers anew, so nothing
    // carries over from one run to the next and the buttons are the one difference.
    auto run = [](uint16_t buttons) {
        Level level;
        FillLevel(level, {"#######", "#..@..#", "#.....#", "#v...M#", "#.....#", "#######"});
        // No manifest is loaded here, so the animations are marked as loaded by hand.
        level.pillAnim.frameCount = 2;
        level.pillAnim.loaded = true;
        level.monsterAnims.resize(1);
        level.monsterAnims[0].frameCount = 1;
        level.monsterAnims[0].loaded = true;
        level.random.Seed(7);
        TickInput input;
        input.actions = buttons;
        Progression progression;
        for (int i = 0; i < 120; ++i) {
            level.RunTick(input, progression);
            // Each tick is followed by Settle, and the digest is taken after the last pair, at 120
            // ticks.
            level.Settle();
        }
        return WorldDigest(level);
    };
    uint64_t still = run(0);
    EXPECT_EQ(run(0), still);
    EXPECT_NE(run(ACTION_FIRE), still);
    EXPECT_NE(run(ACTION_TURN_LEFT), still);
    // The text is padded with zeros to sixteen hex digits: the eight digits of 1234abcd get eight
    // zeros in front.
    EXPECT_EQ(DigestText(0x1234abcdULL), "000000001234abcd");
}

}  // namespace
