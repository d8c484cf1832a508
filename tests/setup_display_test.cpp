// gtest comes first: the X11 headers behind AllegroGL define macros
// (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include <allegro.h>
#include <alleggl.h>
#include <cmath>
#include <vector>

namespace {

// Starts at 0 because a failed glGetIntegerv leaves its output alone; the comparison then fails on
// 0, not on stack garbage.
GLint Int(GLenum what)
{
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

// Reads the state as Setup in main left it, so tests running earlier in this program must put back
// whatever they switch off.
TEST(Setup, LeavesTheGlStateEveryFrameReliesOn)
{
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    for (float c : clear)
        EXPECT_EQ(c, 0.0f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(Int(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_EQ(Int(GL_FOG_MODE), GL_EXP2);
    // GL_EXP2 fog uses the density alone; start and end matter only to GL_LINEAR, but are pinned
    // as well.
    GLfloat density, start, end, colour[4];
    glGetFloatv(GL_FOG_DENSITY, &density);
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    glGetFloatv(GL_FOG_COLOR, colour);
    EXPECT_FLOAT_EQ(density, 0.02f);
    EXPECT_FLOAT_EQ(start, 50.0f);
    EXPECT_FLOAT_EQ(end, 150.0f);
    EXPECT_EQ(colour[0], 0.0f);
    EXPECT_EQ(colour[1], 0.0f);
    EXPECT_EQ(colour[2], 0.0f);
    EXPECT_EQ(colour[3], 1.0f);
    EXPECT_EQ(Int(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(SCREEN_W, 800);
    EXPECT_EQ(SCREEN_H, 600);

    // glFrustum(-0.25, 0.25, -0.25, 0.25, 0.5, 100) on an identity matrix.
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    const float n = 0.5f, f = 100.0f;
    // Column by column, as OpenGL stores it. The scale is 2 * 0.5 / 0.5 = 2, and the -1 in element
    // 11 copies the eye depth into w for the perspective divide.
    const float expected[16] = {2 * n / 0.5f, 0, 0, 0, 0, 2 * n / 0.5f, 0, 0, 0, 0, -(f + n) / (f - n), -1,
                                0, 0, -2 * f * n / (f - n), 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-5) << "element " << i;
}

TEST(Setup, TexturesAreMadeInRgba8)
{
    BITMAP* bmp = create_bitmap(8, 8);
    clear_to_color(bmp, makecol(10, 200, 30));
    GLuint texture = allegro_gl_make_masked_texture(bmp);
    destroy_bitmap(bmp);
    ASSERT_NE(texture, 0u);
    // The level query below answers for the bound texture, not for a name passed to it.
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGBA8);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
}

// The frustum is 0.25 wide to each side at depth 0.5, so at depth 2 it reaches 0.25 * 2 / 0.5 = 1,
// exactly the quad's edges. The corners run counter-clockwise, or face culling would drop the
// quad.
TEST(Setup, QuadAtEyeDepthTwoFillsTheWindow)
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, -2);
    glVertex3f(1, -1, -2);
    glVertex3f(1, 1, -2);
    glVertex3f(-1, 1, -2);
    glEnd();
    glFlush();
    std::vector<unsigned char> pixels(800 * 600 * 4);
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Restored before the check, since the fog test below relies on fog being on.
    glEnable(GL_FOG);
    glEnable(GL_TEXTURE_2D);
    int lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        lit += pixels[i] > 250 && pixels[i + 1] > 250 && pixels[i + 2] > 250;
    // Every pixel, corners included.
    EXPECT_EQ(lit, 800 * 600);
}

TEST(Setup, FogLeavesLittleAtThirtyTiles)
{
    // A white quad 30 tiles (90 GL units) away keeps about 4 % of its colour.
    glDisable(GL_TEXTURE_2D);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glVertex3f(-20, -20, -90);
    glVertex3f(20, -20, -90);
    glVertex3f(20, 20, -90);
    glVertex3f(-20, 20, -90);
    glEnd();
    glFlush();
    unsigned char centre[4];
    glReadPixels(400, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
    glEnable(GL_TEXTURE_2D);
    // 0.02 * 90 = 1.8 and exp(-3.24) is about 0.039, so roughly 10 of 255 remains. The fog is
    // black and adds nothing.
    float expected = 255.0f * std::exp(-std::pow(0.02f * 90.0f, 2.0f));
    EXPECT_NEAR(centre[0], expected, 4.0);
}

}  // namespace
