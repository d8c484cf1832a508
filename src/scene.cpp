// One frame of play: the tint of the player's state, the camera at the
// eye, the tile grid, the objects far to near, and the display on top.
#include "level.h"

#include <allegro.h>
#include <alleggl.h>
#include <algorithm>
#include <cmath>
#include <vector>

#include "global.h"

namespace {
const float kDegToRad = static_cast<float>(M_PI / 180.0);

// The scene's normal brightness; flashes and the breakdown fade start
// from it.
const float kGrey = 0.6f;
// A flash counter starts at 50 ticks: a red flash starts at 0.2 in green
// and blue, a green flash at 0.1 in red and blue.
const float kStressStep = 0.008f;
const float kCalmStep = 0.01f;
// The breakdown lasts 200 ticks, fading from grey to black.
const float kFadeStep = 0.005f;

// Text in eye space at depth 20, where the picture spans -10 to 10.
const float kTextZ = -20.0f;
const float kLabelX = -8.5f;
const float kLabelY = 8.55f;
const float kMessageX = -3.0f;
const float kMessageY = -0.5f;

// Half the width of a monster's or a portal's sprite, in tiles.
const float kWidestSpriteHalf = 0.5f;

// An empty quad one tile behind the eye, after every tile. Mesa merges
// consecutive tiles of one texture into one draw, and llvmpipe sends a
// draw through its clipping stage when any vertex of it lies outside the
// view, which rounds the window positions of all its vertices a little
// differently. Without this, whether a visible tile took that road would
// depend on whether an unseen neighbour shared its draw, and leaving
// unseen tiles out would move seen ones by 1 here and there. With a vertex
// behind the eye in every draw, every draw takes the same road whatever
// culling left out. The quad has no area and lies behind the near plane,
// so no pixel comes of it.
void VertexBehindTheEye(const Level& level)
{
    float a = level.playerAngle * kDegToRad;
    float x = (level.playerX + std::sin(a)) * level.tileSize;
    float z = (level.playerY - std::cos(a)) * level.tileSize;
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i)
        glVertex3f(x, 0, z);
    glEnd();
}
}  // namespace

float Level::zDist(float x, float y) const
{
    float a = playerAngle * kDegToRad;
    return -std::sin(a) * (x - playerX) + std::cos(a) * (y - playerY);
}

bool operator<(const Object& a, const Object& b)
{
    return thisGlobal->zDist(a.x, a.y) > thisGlobal->zDist(b.x, b.y);
}

void Level::Draw()
{
    PrepareFrame();
    Render();
}

void Level::PrepareFrame()
{
    // A negative timer would give a fade below 0, which the GL shows as
    // black all the same.
    if (deathTimer < 0)
        deathTimer = 0;
    // Far to near, so the clear texels of a near sprite show what was drawn
    // behind it. The list keeps this order for the next ticks; a stable sort
    // keeps objects at equal depth in their old order.
    thisGlobal = this;
    objects.sort();
}

void Level::Render()
{
    glPushMatrix();

    float stressLevel = kGrey - kStressStep * stressFlash;
    float calmLevel = kGrey - kCalmStep * calmFlash;
    float fade = kGrey * kFadeStep * (deathTimer < 0 ? 0 : deathTimer);
    if (calmness <= 0)
        glColor4f(fade, fade, fade, 1.0f);
    else if (stressFlash >= 1)
        glColor4f(1.0f, stressLevel, stressLevel, 1.0f);
    else if (calmFlash >= 1)
        glColor4f(calmLevel, 1.0f, calmLevel, 1.0f);
    else
        glColor4f(kGrey, kGrey, kGrey, 1.0f);

    // Camera at the eye, half-way up the walls.
    glRotatef(playerAngle, 0, 1, 0);
    glTranslatef(-playerX * tileSize, 0, -playerY * tileSize);

    frameStats = FrameStats();
    bool culled = cullHidden && culling.Compute(*this);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            int index = toData(x, y);
            if (index == -1 || (culled && !culling.TileVisible(index)))
                continue;
            int type = tiles[index].type;
            if (type == TILE_FLOOR) {
                DrawFloor(x, y);
                ++frameStats.floors;
            } else {
                DrawWall(x, y, type);
                ++frameStats.walls;
            }
            VertexBehindTheEye(*this);
        }
    }

    // Drawn far to near in an order of its own, the same one PrepareFrame
    // gives the list, so a replay that draws more frames than the game did
    // leaves the simulation's order alone.
    std::vector<const Object*> order;
    order.reserve(objects.size());
    for (const Object& o : objects)
        order.push_back(&o);
    std::stable_sort(order.begin(), order.end(),
                     [this](const Object* a, const Object* b) { return zDist(a->x, a->y) > zDist(b->x, b->y); });
    for (const Object* o : order) {
        // Tested as if every sprite were as wide as the biggest.
        if (culled && !culling.SpriteVisible(o->x, o->y, kWidestSpriteHalf))
            continue;
        switch (o->kind) {
        case KIND_MONSTER: DrawBig(*o, monsterAnims[o->variant].Grab()); break;
        case KIND_BURST:
        case KIND_SHOT: DrawBullet(*o); break;
        case KIND_PORTAL: DrawBig(*o, portalAnim.Grab()); break;
        case KIND_PILL: DrawSmall(*o, pillAnim.Grab()); break;
        case KIND_POWERUP: DrawSmall(*o, powerAnim.Grab()); break;
        default: continue;
        }
        ++frameStats.sprites;
    }

    // The display is drawn over everything and brightens what lies under it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR);
    if (calmness > 0) {
        DrawHealth();
        if (hasExit)
            DrawDirectionTip();
    }
    glEnable(GL_TEXTURE_2D);
    glPopMatrix();
    glColor4f(1, 1, 1, 1);

    // Weapon 1 is the normal state and has no icon; the others show a
    // fixed frame of the power-up animation.
    if (weapon != WEAPON_SINGLE)
        DrawPower(powerAnim.Grab(weapon / 2));

    if (calmness > 0)
        allegro_gl_printf(font, kLabelX, kLabelY, kTextZ, makecol(0, 150, 0), "%s",
                          g_english ? "Calmness:" : "CALMNESS:");
    else
        allegro_gl_printf(font, kMessageX, kMessageY, kTextZ, makecol(255, 0, 0), "%s",
                          Translate("The stress got to you.").c_str());

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
}
