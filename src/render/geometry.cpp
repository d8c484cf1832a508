// The world's geometry: floor and wall quads of the tile grid and the
// camera-facing sprites of the objects. The vertex orders matter: culling
// drops back faces, so each floor faces up, each wall side faces out of its
// block and each sprite faces the viewer.
#include "render/renderer.h"

#include <allegro.h>
#include <alleggl.h>

#include "render/assets.h"

namespace {
// Heights as fractions of a tile (times tileSize, which is negative): the
// floor lies half a tile below the eye, the wall tops half a tile above.
const float kFloor = 0.5f;
const float kTop = -0.5f;

// Half sizes of the sprite squares, in tiles. A pill or power-up stands on
// the floor, from kSmallBase up to kSmallTop.
const float kBigHalf = 0.5f;
const float kSmallHalf = 0.1f;
const float kSmallTop = 0.3f;
const float kSmallBase = 0.5f;
const float kBulletHalf = 0.1f;

// The weapon icon sits in eye space, low and to the left of the view axis.
const float kIconX = -2.0f;
const float kIconY = -2.0f;
const float kIconZ = -5.0f;

// One textured quad in the plane z = 0, corners top-right, top-left,
// bottom-left, bottom-right as the viewer sees them (counter-clockwise
// once tileSize has flipped both axes).
void SpriteQuad(float halfWidth, float top, float bottom, float t)
{
    glBegin(GL_QUADS);
    glTexCoord2i(1, 1);
    glVertex3f(-halfWidth * t, top * t, 0);
    glTexCoord2i(0, 1);
    glVertex3f(halfWidth * t, top * t, 0);
    glTexCoord2i(0, 0);
    glVertex3f(halfWidth * t, bottom * t, 0);
    glTexCoord2i(1, 0);
    glVertex3f(-halfWidth * t, bottom * t, 0);
    glEnd();
}

// A sprite at the object's position, turned back by the camera's heading
// so that it always lies parallel to the picture.
void Billboard(const Level& level, const Object& o, unsigned int texture, float halfWidth, float top,
               float bottom)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glPushMatrix();
    glTranslatef(level.tileSize * o.x, 0, level.tileSize * o.y);
    glRotatef(-level.playerAngle, 0, 1, 0);
    SpriteQuad(halfWidth, top, bottom, level.tileSize);
    glPopMatrix();
}
}  // namespace

bool Renderer::TileLeavesView(const Level& level, int x, int y, const float* m) const
{
    const float t = Level::tileSize;
    const float xs[2] = {x * t, (x + 1) * t};
    const float zs[2] = {y * t, (y + 1) * t};
    const float ys[2] = {kFloor * t, kTop * t};
    const int heights = level.tiles[level.toData(x, y)].type == TILE_FLOOR ? 1 : 2;
    for (int h = 0; h < heights; ++h) {
        for (float vx : xs) {
            for (float vz : zs) {
                float vy = ys[h];
                float cx = m[0] * vx + m[4] * vy + m[8] * vz + m[12];
                float cy = m[1] * vx + m[5] * vy + m[9] * vz + m[13];
                float cz = m[2] * vx + m[6] * vy + m[10] * vz + m[14];
                float cw = m[3] * vx + m[7] * vy + m[11] * vz + m[15];
                if (!(cx >= -cw && cx <= cw && cy >= -cw && cy <= cw && cz >= -cw && cz <= cw))
                    return true;
            }
        }
    }
    return false;
}

void Renderer::DrawFloor(const Level& level, int x, int y)
{
    int index = level.toData(x, y);
    if (index == -1)
        return;
    const float t = Level::tileSize;
    if (choices.apartColours)
        UseTileColour(level.tiles[index].infected);
    glBindTexture(GL_TEXTURE_2D, level.tiles[index].infected ? assets_.virusTexture : assets_.floorTexture);
    glBegin(GL_QUADS);
    glTexCoord2i(0, 1);
    glVertex3f((x + 1) * t, kFloor * t, (y + 1) * t);
    glTexCoord2i(0, 0);
    glVertex3f((x + 1) * t, kFloor * t, y * t);
    glTexCoord2i(1, 0);
    glVertex3f(x * t, kFloor * t, y * t);
    glTexCoord2i(1, 1);
    glVertex3f(x * t, kFloor * t, (y + 1) * t);
    glEnd();
}

void Renderer::AppendTile(const Level& level, int x, int y, int index, std::vector<GridVertex>& out) const
{
    const float t = Level::tileSize;
    auto add = [&out](int s, int u, float vx, float vy, float vz) {
        out.push_back(GridVertex{static_cast<float>(s), static_cast<float>(u), vx, vy, vz});
    };
    if (level.tiles[index].type == TILE_FLOOR) {
        add(0, 1, (x + 1) * t, kFloor * t, (y + 1) * t);
        add(0, 0, (x + 1) * t, kFloor * t, y * t);
        add(1, 0, x * t, kFloor * t, y * t);
        add(1, 1, x * t, kFloor * t, (y + 1) * t);
        return;
    }
    const float x0 = x * t, x1 = (x + 1) * t;
    const float z0 = y * t, z1 = (y + 1) * t;
    const float floor = kFloor * t, top = kTop * t;
    add(0, 0, x0, floor, z1);
    add(1, 0, x1, floor, z1);
    add(1, 1, x1, top, z1);
    add(0, 1, x0, top, z1);
    add(0, 0, x1, floor, z0);
    add(1, 0, x0, floor, z0);
    add(1, 1, x0, top, z0);
    add(0, 1, x1, top, z0);
    add(1, 0, x1, floor, z0);
    add(1, 1, x1, top, z0);
    add(0, 1, x1, top, z1);
    add(0, 0, x1, floor, z1);
    add(1, 0, x0, floor, z1);
    add(1, 1, x0, top, z1);
    add(0, 1, x0, top, z0);
    add(0, 0, x0, floor, z0);
}

// The vertices here and in AppendTile are the same, in the same order: the
// culled draw sends them in arrays, the full one one tile at a time.
void Renderer::DrawWall(const Level&, int x, int y, int type)
{
    const float t = Level::tileSize;
    const float x0 = x * t, x1 = (x + 1) * t;
    const float z0 = y * t, z1 = (y + 1) * t;
    const float floor = kFloor * t, top = kTop * t;
    glBindTexture(GL_TEXTURE_2D, type == TILE_WALL ? assets_.wallTexture : assets_.weakWallTexture);
    // All four sides, whatever the neighbours are: sides between two walls
    // are hidden by the depth test.
    glBegin(GL_QUADS);
    // Side at tile y + 1.
    glTexCoord2i(0, 0); glVertex3f(x0, floor, z1);
    glTexCoord2i(1, 0); glVertex3f(x1, floor, z1);
    glTexCoord2i(1, 1); glVertex3f(x1, top, z1);
    glTexCoord2i(0, 1); glVertex3f(x0, top, z1);
    // Side at tile y.
    glTexCoord2i(0, 0); glVertex3f(x1, floor, z0);
    glTexCoord2i(1, 0); glVertex3f(x0, floor, z0);
    glTexCoord2i(1, 1); glVertex3f(x0, top, z0);
    glTexCoord2i(0, 1); glVertex3f(x1, top, z0);
    // Side at tile x + 1.
    glTexCoord2i(1, 0); glVertex3f(x1, floor, z0);
    glTexCoord2i(1, 1); glVertex3f(x1, top, z0);
    glTexCoord2i(0, 1); glVertex3f(x1, top, z1);
    glTexCoord2i(0, 0); glVertex3f(x1, floor, z1);
    // Side at tile x.
    glTexCoord2i(1, 0); glVertex3f(x0, floor, z1);
    glTexCoord2i(1, 1); glVertex3f(x0, top, z1);
    glTexCoord2i(0, 1); glVertex3f(x0, top, z0);
    glTexCoord2i(0, 0); glVertex3f(x0, floor, z0);
    glEnd();
}

void Renderer::DrawBig(const Level& level, const Object& o, unsigned int texture)
{
    Billboard(level, o, texture, kBigHalf, -kBigHalf, kBigHalf);
}

void Renderer::DrawSmall(const Level& level, const Object& o, unsigned int texture)
{
    Billboard(level, o, texture, kSmallHalf, kSmallTop, kSmallBase);
}

void Renderer::DrawBullet(const Level& level, const Object& o)
{
    Billboard(level, o, o.kind == KIND_SHOT ? assets_.shotTexture : assets_.burstTexture, kBulletHalf, -kBulletHalf,
              kBulletHalf);
}

void Renderer::DrawPower(unsigned int texture)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glPushMatrix();
    glTranslatef(kIconX, kIconY, kIconZ);
    SpriteQuad(kBulletHalf, -kBulletHalf, kBulletHalf, Level::tileSize);
    glPopMatrix();
}
