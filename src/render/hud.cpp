// The display elements that float in the world one tile ahead of the eye:
// the calmness bar and the arrow toward the exit. They are drawn with the
// overlay state the scene sets (no depth test, no texture). And the cues
// drawn over the picture for a moment after an event (renderer.h).
#include "render/renderer.h"

#include <allegro.h>
#include <alleggl.h>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "render/assets.h"
#include "ui/global.h"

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
    // Background: the harm's colour darkened on the left, the help's on
    // the right.
    const Signals signals = Signals::Of(choices.apartColours);
    const Colour harm = signals.harm, help = signals.help;
    glColor4f(help.r * kBarDark, help.g * kBarDark, help.b * kBarDark, 1);
    glVertex3f(kBarRight * t, kBarHigh * t, 0);
    glColor4f(harm.r * kBarDark, harm.g * kBarDark, harm.b * kBarDark, 1);
    glVertex3f(kBarLeft * t, kBarHigh * t, 0);
    glColor4f(harm.r * kBarDark, harm.g * kBarDark, harm.b * kBarDark, 1);
    glVertex3f(kBarLeft * t, kBarLow * t, 0);
    glColor4f(help.r * kBarDark, help.g * kBarDark, help.b * kBarDark, 1);
    glVertex3f(kBarRight * t, kBarLow * t, 0);
    // Fill: the harm's colour at the left end, the help's as bright as the
    // calmness at the edge.
    glColor4f(help.r * c, help.g * c, help.b * c, 1);
    glVertex3f(edge, kBarHigh * t, 0);
    glColor4f(harm.r, harm.g, harm.b, 1);
    glVertex3f(kBarLeft * t, kBarHigh * t, 0);
    glColor4f(harm.r, harm.g, harm.b, 1);
    glVertex3f(kBarLeft * t, kBarLow * t, 0);
    glColor4f(help.r * c, help.g * c, help.b * c, 1);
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

namespace {
// The cues lie in eye space at the text's depth, where the picture spans
// -10 to 10 both ways.
const float kCueZ = -20.0f;
const float kEdge = 10.0f;
// A hit's mark: a bar along the middle of an edge, as thick as a tenth of
// the picture's margin to the calmness bar.
const float kMarkThick = 0.6f;
const float kMarkHalfLength = 3.0f;
// Orange, which no tint of the scene makes: the red tint keeps green and
// blue alike, and the mark has green and no blue.
const float kMarkAlpha = 0.9f;
// The green floor's band along the whole bottom edge, below the arrow.
const float kBandThick = 0.9f;
const float kBandAlpha = 0.7f;
// With flashes off, a flash is a border round the picture, in the harm's
// or the help's colour, as long as the tint would have lasted.
const float kBorderThick = 0.25f;
// A caption: at the picture's bottom, above the band, where the
// breakdown's text starts its line so that it fits as that does.
const float kCaptionX = -3.0f;
const float kCaptionY = -8.0f;
// "Map n of N": above the middle, clear of the arrow and the breakdown's text.
const float kMapTextX = -3.0f;
const float kMapTextY = 3.0f;
// The tally's lines below it, on a dark panel so that they read over any
// wall; the longest line (about 26 letters) ends well inside the picture.
const float kTallyX = -6.5f;
const float kTallyFirstY = 1.8f;
const float kTallyLineStep = 0.9f;
const float kTallyMargin = 0.4f;
// The font's letters are half a unit wide, a line's text as high.
const float kLetterWidth = 0.5f;
const float kLineHeight = 0.5f;
const float kTallyPanelAlpha = 0.6f;

void Quad(float left, float bottom, float right, float top)
{
    glBegin(GL_QUADS);
    glVertex3f(left, bottom, kCueZ);
    glVertex3f(right, bottom, kCueZ);
    glVertex3f(right, top, kCueZ);
    glVertex3f(left, top, kCueZ);
    glEnd();
}
}  // namespace

void Cues::MapStarted(int number, int count)
{
    mapTicks = tally.empty() ? kMapTicks : kTallyTicks;
    mapNumber = number;
    mapCount = count;
}

void Cues::Harmed(const Level&, Harm harm, float fromX, float fromY)
{
    if (harm == Harm::Virus) {
        virusTicks = kHarmTicks;
        return;
    }
    hitTicks = kHarmTicks;
    hitX = fromX;
    hitY = fromY;
}

void Cues::AttemptOver()
{
    hitTicks = 0;
    virusTicks = 0;
}

void Cues::Captioned(Heard what)
{
    heard = what;
    captionTicks = kCaptionTicks;
}

const char* Cues::CaptionText(Heard what)
{
    switch (what) {
    case Heard::SoulHit: return "[a soul relieved]";
    case Heard::WallHit: return "[a wall hit]";
    case Heard::MapFinished: return "[map finished]";
    default: return "";
    }
}

void Cues::Tick()
{
    if (captionTicks > 0)
        --captionTicks;
    if (mapTicks > 0 && --mapTicks == 0)
        tally.clear();
    if (hitTicks > 0)
        --hitTicks;
    if (virusTicks > 0)
        --virusTicks;
}

int Cues::EdgeToward(float x, float y, float angle, float fromX, float fromY)
{
    // Headings as the player turns: 0 faces down the map (+y), turning
    // right adds; the way to (dx, dy) is atan2(-dx, dy).
    float dx = fromX - x, dy = fromY - y;
    if (dx == 0 && dy == 0)
        return 0;
    float toward = std::atan2(-dx, dy) / kDegToRad;
    float side = std::remainder(toward - angle, 360.0f);
    if (std::fabs(side) <= 45)
        return 0;
    if (std::fabs(side) >= 135)
        return 2;
    return side > 0 ? 1 : 3;
}

Signals Signals::Of(bool apart)
{
    if (apart)
        return Signals{{1.0f, 0.5f, 0.0f}, {0.0f, 0.45f, 1.0f}, {0.15f, 0.45f, 1.0f}, {1.0f, 0.4f, 0.0f}};
    return Signals{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.1f, 0.9f, 0.1f}, {0.6f, 0.6f, 0.6f}};
}

void Renderer::DrawCues(const Level& level)
{
    const bool border = choices.flashes == Flashes::Off && level.calmness > 0 &&
                        (level.stressFlash >= 1 || level.calmFlash >= 1);
    // The breakdown is told for as long as it lasts, over its own text.
    const char* caption = nullptr;
    if (choices.captions && level.calmness <= 0)
        caption = "[breakdown]";
    else if (choices.captions && cues.captionTicks > 0)
        caption = Cues::CaptionText(cues.heard);
    if (!cues.Showing() && !border && !caption)
        return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Signals signals = Signals::Of(choices.apartColours);
    if (border) {
        // Stress wins over calm, as in the tint.
        // Unfogged: the border shows the pair's colours as measured.
        const Colour c = level.stressFlash >= 1 ? signals.harm : signals.help;
        const bool fogged = glIsEnabled(GL_FOG);
        glDisable(GL_FOG);
        glColor4f(c.r, c.g, c.b, 1);
        Quad(-kEdge, -kEdge, kEdge, -kEdge + kBorderThick);
        Quad(-kEdge, kEdge - kBorderThick, kEdge, kEdge);
        Quad(-kEdge, -kEdge, -kEdge + kBorderThick, kEdge);
        Quad(kEdge - kBorderThick, -kEdge, kEdge, kEdge);
        if (fogged)
            glEnable(GL_FOG);
    }
    if (cues.virusTicks > 0 && level.calmness > 0) {
        glColor4f(signals.floor.r, signals.floor.g, signals.floor.b, kBandAlpha);
        Quad(-kEdge, -kEdge, kEdge, -kEdge + kBandThick);
    }
    if (cues.hitTicks > 0 && level.calmness > 0) {
        glColor4f(1.0f, 0.6f, 0.0f, kMarkAlpha);
        switch (Cues::EdgeToward(level.playerX, level.playerY, level.playerAngle, cues.hitX, cues.hitY)) {
        case 0: Quad(-kMarkHalfLength, kEdge - kMarkThick, kMarkHalfLength, kEdge); break;
        case 1: Quad(kEdge - kMarkThick, -kMarkHalfLength, kEdge, kMarkHalfLength); break;
        case 2: Quad(-kMarkHalfLength, -kEdge, kMarkHalfLength, -kEdge + kMarkThick); break;
        default: Quad(-kEdge, -kMarkHalfLength, -kEdge + kMarkThick, kMarkHalfLength); break;
        }
    }
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    if (cues.mapTicks > 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Map %d of %d", cues.mapNumber, cues.mapCount);
        if (!cues.tally.empty()) {
            // The panel holds the map's number too, and reaches as far right
            // as the longest line: the panel and the lines are one banner.
            size_t longest = std::strlen(text);
            for (const std::string& line : cues.tally)
                longest = std::max(longest, line.size());
            const float right = std::max(-kTallyX, kTallyX + kLetterWidth * longest) + kTallyMargin;
            const float bottom =
                kTallyFirstY - kTallyLineStep * (cues.tally.size() - 1) - kLineHeight - kTallyMargin;
            glDisable(GL_TEXTURE_2D);
            glColor4f(0, 0, 0, kTallyPanelAlpha);
            Quad(kTallyX - kTallyMargin, bottom, right, kMapTextY + kTallyMargin);
            glColor4f(1, 1, 1, 1);
            glEnable(GL_TEXTURE_2D);
        }
        allegro_gl_printf(assets_.font, kMapTextX, kMapTextY, kCueZ, makecol(255, 255, 255), "%s",
                          Translate(text).c_str());
        float y = kTallyFirstY;
        for (const std::string& line : cues.tally) {
            allegro_gl_printf(assets_.font, kTallyX, y, kCueZ, makecol(255, 255, 255), "%s", Translate(line).c_str());
            y -= kTallyLineStep;
        }
    }
    if (caption && *caption)
        allegro_gl_printf(assets_.font, kCaptionX, kCaptionY, kCueZ, makecol(255, 255, 255), "%s",
                          Translate(caption).c_str());
    glEnable(GL_DEPTH_TEST);
}
