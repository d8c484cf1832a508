// With no option and nothing remembered, the game shows today's 800x600
// window, and draws exactly today's frames: the digests below are of
// frames drawn, the same way, by the game before it had display choices.
// Maps 1 and 12 changed since (their starts were tuned for newcomers):
// theirs were taken again, while map 2, unchanged, keeps the old game's.
#include <gtest/gtest.h>

#include <allegro.h>
#include <alleggl.h>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/progress.h"
#include "fixtures.h"
#include "game_rig.h"
#include "gl_probe.h"
#include "platform/display.h"

namespace {

uint64_t Fnv(const std::vector<unsigned char>& bytes)
{
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

TEST(DefaultDisplay, DrawsTodaysFrames)
{
    EXPECT_EQ(SCREEN_W, kPictureWidth);
    EXPECT_EQ(SCREEN_H, kPictureHeight);
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    EXPECT_EQ(std::vector<GLint>(view, view + 4), (std::vector<GLint>{0, 0, 800, 600}));

    char oldDir[4096];
    ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
    ASSERT_EQ(chdir(SOURCE_DIR), 0);
    ScopedSettings settings;
    {
        LoadedGame game("data/level.txt");
        Level& level = game.level;
        const struct {
            int map;
            uint64_t digest;
        } frames[] = {
            {1, 0x51685279b34ef32aULL},
            {2, 0x9fb3fe9f9541dc0fULL},
            {12, 0x7fb7841765833ce7ULL},
        };
        int map = 0;
        for (const auto& f : frames) {
            while (map < f.map) {
                level.NextMap();
                ++map;
            }
            // With the power-up's icon; the first frame the software GL
            // draws differs from the ones after it, so the second counts.
            level.weapon = WEAPON_TRIPLE;
            for (int k = 0; k < 2; ++k) {
                ClearFrame();
                glLoadIdentity();
                game.renderer.Draw(level);
                glFinish();
            }
            level.weapon = WEAPON_SINGLE;
            const uint64_t digest = Fnv(ReadRegion(0, 0, kPictureWidth, kPictureHeight));
            EXPECT_EQ(digest, f.digest) << "map " << f.map << std::hex << ": " << digest;
        }
    }
    ClearFrame();
    ASSERT_EQ(chdir(oldDir), 0);
}

}  // namespace
