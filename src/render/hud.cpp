// The display elements that float in the world one tile ahead of the eye:
// the calmness bar and the arrow toward the exit. They are drawn with the
// overlay state the scene sets (no depth test, no texture).
#include "render/renderer.h"

#include <allegro.h>
#include <alleggl.h>
#include <cmath>

namespace {
const float kDegToRad = static_cast<float>(M_PI / 180.0);

// The bar, in tiles of the anchor's frame (times tileSize, so the signs
// flip): it spans kBarLeft to kBarRight across and kBarLow to kBarHigh up.
const float kBarLeft = 0.2f;
const float kBarRight = -0.4f;
const float kBarLow = -0.4f;
const float kBarHigh = -0.43f;
const float kBarDark = 0.2f;  // brightness of the background's ends

// The arrow lies flat half-way between the eye and the floor, in GL units.
const float kArrowHeight = -1.0f;
const float kArrowLength = 1.0f;
const float kArrowHeadBack = 0.5f;
const float kArrowHeadSide = 0.5f;
// In pixels of the 600 rows of today's picture; a bigger picture draws it
// as much wider, so that it shows as today's scaled.
const float kArrowWidth = 6.0f;
const float kPictureRows = 600.0f;
const float kArrowGreen = 0.7f;

// Straight ahead of the eye at eye height, one tile away.
void TranslateToAnchor(const Level& level)
{
    float a = level.playerAngle * kDegToRad;
    glTranslatef((level.playerX - std::sin(a)) * level.tileSize, 0,
                 (level.playerY + std::cos(a)) * level.tileSize);
}
}  // namespace

void Renderer::DrawHealth(const Level& level)
{
    const float t = Level::tileSize;
    const float c = level.calmness;
    // The fill starts at the bar's left end and reaches across in
    // proportion to the calmness.
    const float edge = (0.6f * (1.0f - c) - 0.4f) * t;

    glPushMatrix();
    TranslateToAnchor(level);
    glRotatef(-level.playerAngle, 0, 1, 0);
    glBegin(GL_QUADS);
    // Background: dark red on the left, dark green on the right.
    glColor4f(0, kBarDark, 0, 1);
    glVertex3f(kBarRight * t, kBarHigh * t, 0);
    glColor4f(kBarDark, 0, 0, 1);
    glVertex3f(kBarLeft * t, kBarHigh * t, 0);
    glColor4f(kBarDark, 0, 0, 1);
    glVertex3f(kBarLeft * t, kBarLow * t, 0);
    glColor4f(0, kBarDark, 0, 1);
    glVertex3f(kBarRight * t, kBarLow * t, 0);
    // Fill: red at the left end, green as bright as the calmness at the edge.
    glColor4f(0, c, 0, 1);
    glVertex3f(edge, kBarHigh * t, 0);
    glColor4f(1, 0, 0, 1);
    glVertex3f(kBarLeft * t, kBarHigh * t, 0);
    glColor4f(1, 0, 0, 1);
    glVertex3f(kBarLeft * t, kBarLow * t, 0);
    glColor4f(0, c, 0, 1);
    glVertex3f(edge, kBarLow * t, 0);
    glEnd();
    glPopMatrix();
}

void Renderer::DrawDirectionTip(const Level& level)
{
    glPushMatrix();
    // The heading from the player to the exit tile's corner; after the
    // rotation the local +x axis points that way.
    float heading = std::atan2(level.playerX - level.exitX, level.playerY - level.exitY) / kDegToRad;
    TranslateToAnchor(level);
    glRotatef(heading - 90, 0, 1, 0);
    // The viewport is the picture's height, wide window or not.
    GLint view[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, view);
    glLineWidth(view[3] > 0 ? kArrowWidth * view[3] / kPictureRows : kArrowWidth);
    glColor4f(0, kArrowGreen, 0, 1);
    glBegin(GL_LINES);
    glVertex3f(0, kArrowHeight, 0);
    glVertex3f(kArrowLength, kArrowHeight, 0);
    glVertex3f(kArrowLength, kArrowHeight, 0);
    glVertex3f(kArrowLength - kArrowHeadBack, kArrowHeight, kArrowHeadSide);
    glVertex3f(kArrowLength, kArrowHeight, 0);
    glVertex3f(kArrowLength - kArrowHeadBack, kArrowHeight, -kArrowHeadSide);
    glEnd();
    glColor4f(1, 1, 1, 1);
    glPopMatrix();
}
