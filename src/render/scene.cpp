// One frame of play: the tint of the player's state, the camera at the
// eye, the tile grid, the objects far to near, and the display on top.
#include "render/renderer.h"

#include <allegro.h>
#include <alleggl.h>
#include <algorithm>
#include <cmath>
#include <vector>

#include "render/assets.h"
#include "ui/global.h"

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

// The other pair's flashes: orange keeps half the red tint's loss in
// green; blue is the green tint with its green and blue swapped, and some
// green kept so that it stays bright.
const float kOrangeGreenShare = 0.5f;
const float kBlueGreenShare = 0.45f;

// A flash at reduced strength lies half-way between grey and the tint.
Colour Weakened(Colour c, Flashes flashes)
{
    if (flashes == Flashes::Full)
        return c;
    if (flashes == Flashes::Off)
        return Colour{kGrey, kGrey, kGrey};
    const float half = 0.5f;
    return Colour{kGrey + (c.r - kGrey) * half, kGrey + (c.g - kGrey) * half, kGrey + (c.b - kGrey) * half};
}

// Half the width of a monster's or a portal's sprite, in tiles.
const float kWidestSpriteHalf = 0.5f;

// GL_T2F_V3F with no stride: five floats a vertex, nothing between.
static_assert(sizeof(Renderer::GridVertex) == 5 * sizeof(float), "a grid vertex is not packed");

// An empty quad one tile behind the eye: it has no area and lies behind
// the near plane, so no pixel comes of it, but it sends the draw it joins
// through the GL's clipper.
void AppendBehindTheEye(const Level& level, std::vector<Renderer::GridVertex>& out)
{
    float a = level.playerAngle * kDegToRad;
    float x = (level.playerX + std::sin(a)) * level.tileSize;
    float z = (level.playerY - std::cos(a)) * level.tileSize;
    for (int i = 0; i < 4; ++i)
        out.push_back(Renderer::GridVertex{0, 0, x, 0, z});
}

// out = a b, all column-major 4 x 4.
void Multiply(const float* a, const float* b, float* out)
{
    for (ptrdiff_t c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[c * 4 + r] =
                a[r] * b[c * 4] + a[4 + r] * b[c * 4 + 1] + a[8 + r] * b[c * 4 + 2] + a[12 + r] * b[c * 4 + 3];
}
}  // namespace

unsigned int Renderer::TileTexture(const Level& level, int index) const
{
    const Tile& tile = level.tiles[index];
    if (tile.type == TILE_FLOOR)
        return tile.infected ? assets_.virusTexture : assets_.floorTexture;
    return tile.type == TILE_WALL ? assets_.wallTexture : assets_.weakWallTexture;
}

bool Renderer::TilesReplace() const
{
    if (!culling.TilesOpaque())
        return false;
    GLint source = 0, destination = 0, sourceAlpha = 0, destinationAlpha = 0;
    GLfloat colour[4] = {0, 0, 0, 0};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &sourceAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &destinationAlpha);
    bool usualBlending = source == GL_SRC_ALPHA && destination == GL_ONE_MINUS_SRC_ALPHA &&
                         sourceAlpha == GL_SRC_ALPHA && destinationAlpha == GL_ONE_MINUS_SRC_ALPHA;
    return colour[3] == 1.0f && (usualBlending || !glIsEnabled(GL_BLEND));
}

unsigned int Renderer::BackwardsDepthTest(const float* modelview) const
{
    // How much deeper the next tile lies along x and along y: the grid's
    // order runs far to near along its main axis when that is negative.
    float alongX = -modelview[2] * Level::tileSize, alongY = -modelview[10] * Level::tileSize;
    bool farToNear = std::fabs(alongX) >= std::fabs(alongY) ? alongX < 0 : alongY < 0;
    GLint depthTest = 0;
    GLboolean depthWrites = GL_FALSE;
    glGetIntegerv(GL_DEPTH_FUNC, &depthTest);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    if (!farToNear || !depthWrites || !glIsEnabled(GL_DEPTH_TEST))
        return 0;
    if (depthTest == GL_LESS)
        return GL_LEQUAL;
    if (depthTest == GL_LEQUAL)
        return GL_LESS;
    return 0;
}

// Mesa merges the consecutive tiles of one texture into one draw, and
// llvmpipe sends a whole draw through its clipper when any vertex of it lies
// outside the view, which rounds the window positions of all its vertices a
// little differently from the road without clipping. Drawn in full, a tile
// took the road of its run of same-texture tiles. Leaving unseen tiles out
// would change which tiles share a draw, and so move seen texels by 1 here
// and there; so each seen tile is sent down the road its whole run would
// have taken: a run with a corner outside the view gets a vertex behind the
// eye with every tile that does not leave the view itself, and a draw is
// ended (by unbinding the texture) where two seen tiles of one texture need
// different roads. Then every pixel is the same as when drawing everything.
//
// llvmpipe tests depth before it shades, so tiles sent near to far cost
// little past the nearest layer, and tiles sent far to near are shaded layer
// over layer. The grid's order runs far to near when the camera looks
// toward smaller x (or, looking mostly along y, toward smaller y); then the
// seen tiles go in exactly the opposite order, under GL_LEQUAL where the
// game tests GL_LESS. Where faces meet at equal depth, GL_LESS gives the
// pixel to the one drawn first in the grid's order; sent in the opposite
// order that one comes last, and GL_LEQUAL gives it the pixel. Every other
// pixel goes to the nearest face either way, and opaque textures under the
// usual blending replace what lies behind them, so the picture is the
// same. A wall's own sides keep their order: a block is convex and only
// the sides facing the eye are drawn, so none of them covers another.
void Renderer::DrawSeenTiles(const Level& level)
{
    float modelview[16], projection[16], clip[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    Multiply(projection, modelview, clip);

    // The seen tiles, and the road of every run that has one, per tile in
    // drawing order (column by column).
    const int width = level.width, height = level.height;
    seenOrder_.clear();
    clipRoad_.assign(static_cast<size_t>(width) * height, 0);
    auto closeRun = [&](int from, int to) {
        bool leaves = false;
        for (int k = from; k < to && !leaves; ++k)
            leaves = TileLeavesView(level, k / height, k % height, clip);
        std::fill(clipRoad_.begin() + from, clipRoad_.begin() + to, leaves);
    };
    int runStart = 0;
    unsigned int runTexture = 0;
    bool runSeen = false;
    for (int x = 0, k = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y, ++k) {
            int index = level.toData(x, y);
            unsigned int texture = TileTexture(level, index);
            if (k > 0 && texture != runTexture) {
                if (runSeen)
                    closeRun(runStart, k);
                runStart = k;
                runSeen = false;
            }
            runTexture = texture;
            if (culling.TileVisible(index)) {
                runSeen = true;
                seenOrder_.push_back(k);
            }
        }
    }
    if (runSeen)
        closeRun(runStart, width * height);

    // Tiles that replace what lies behind them need no blending, and may go
    // in the opposite order.
    bool replace = TilesReplace();
    bool blending = glIsEnabled(GL_BLEND);
    if (replace && blending)
        glDisable(GL_BLEND);
    GLint depthTest = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &depthTest);
    unsigned int backwardsTest = replace ? BackwardsDepthTest(modelview) : 0;
    bool backwards = backwardsTest != 0;
    if (backwards) {
        std::reverse(seenOrder_.begin(), seenOrder_.end());
        glDepthFunc(backwardsTest);
    }
    // The GL would have merged the tiles of one texture into one draw
    // until the texture changed (or was unbound, to end a draw); so each
    // such stretch goes in one array draw, the same vertices in the same
    // order, the vertex behind the eye included.
    gridVertices_.clear();
    gridDraws_.clear();
    unsigned int lastTexture = 0;
    int lastRoad = -1;
    for (int k : seenOrder_) {
        int x = k / height, y = k % height;
        int index = level.toData(x, y);
        unsigned int texture = TileTexture(level, index);
        if (texture != lastTexture || clipRoad_[k] != lastRoad)
            gridDraws_.push_back(GridDraw{texture, static_cast<int>(gridVertices_.size()), 0});
        AppendTile(level, x, y, index, gridVertices_);
        if (level.tiles[index].type == TILE_FLOOR)
            ++frameStats.floors;
        else
            ++frameStats.walls;
        if (clipRoad_[k] && !TileLeavesView(level, x, y, clip))
            AppendBehindTheEye(level, gridVertices_);
        gridDraws_.back().count = static_cast<int>(gridVertices_.size()) - gridDraws_.back().first;
        lastTexture = texture;
        lastRoad = clipRoad_[k];
    }
    if (!gridDraws_.empty()) {
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glInterleavedArrays(GL_T2F_V3F, 0, gridVertices_.data());
        unsigned int bound = 0;
        for (const GridDraw& draw : gridDraws_) {
            // Two draws of one texture in a row are kept apart as before.
            if (draw.texture == bound)
                glBindTexture(GL_TEXTURE_2D, 0);
            glBindTexture(GL_TEXTURE_2D, draw.texture);
            bound = draw.texture;
            if (choices.apartColours)
                UseTileColour(draw.texture == assets_.virusTexture);
            glDrawArrays(GL_QUADS, draw.first, draw.count);
        }
        glPopClientAttrib();
    }
    if (backwards)
        glDepthFunc(depthTest);
    if (replace && blending)
        glEnable(GL_BLEND);
}

void Renderer::UseTileColour(bool virus) const
{
    Colour c = sceneTint_;
    if (virus) {
        // The virus floor's own tint, relative to the scene's grey.
        const Colour v = Signals::Of(true).virus;
        c = Colour{std::min(1.0f, c.r * v.r / kGrey), std::min(1.0f, c.g * v.g / kGrey),
                   std::min(1.0f, c.b * v.b / kGrey)};
    }
    glColor4f(c.r, c.g, c.b, 1.0f);
}

// One tile, counted in the frame's figures.
void Renderer::DrawTile(const Level& level, int x, int y, int index)
{
    int type = level.tiles[index].type;
    if (type == TILE_FLOOR) {
        DrawFloor(level, x, y);
        ++frameStats.floors;
    } else {
        if (choices.apartColours)
            UseTileColour(false);
        DrawWall(level, x, y, type);
        ++frameStats.walls;
    }
}

Colour SceneTint(const Level& level, const Accessibility& choices)
{
    const int stressFlash = level.stressFlash, calmFlash = level.calmFlash;
    const int deathTimer = level.deathTimer;
    // The breakdown's fade is no flash, and is drawn whatever the choices.
    if (level.calmness <= 0) {
        float fade = kGrey * kFadeStep * (deathTimer < 0 ? 0 : deathTimer);
        return Colour{fade, fade, fade};
    }
    const bool apart = choices.apartColours;
    if (stressFlash >= 1) {
        float stressLevel = kGrey - kStressStep * stressFlash;
        float green = apart ? kGrey - kStressStep * kOrangeGreenShare * stressFlash : stressLevel;
        return Weakened(Colour{1.0f, green, stressLevel}, choices.flashes);
    }
    if (calmFlash >= 1) {
        float calmLevel = kGrey - kCalmStep * calmFlash;
        if (apart)
            return Weakened(Colour{calmLevel, kGrey + (1.0f - kGrey) * kBlueGreenShare, 1.0f}, choices.flashes);
        return Weakened(Colour{calmLevel, 1.0f, calmLevel}, choices.flashes);
    }
    return Colour{kGrey, kGrey, kGrey};
}

void Renderer::Draw(const Level& level)
{
    const float tileSize = Level::tileSize;
    const float calmness = level.calmness;
    const float playerAngle = level.playerAngle, playerX = level.playerX, playerY = level.playerY;
    if (worldView)
        worldView();
    glPushMatrix();

    const Colour tint = SceneTint(level, choices);
    sceneTint_ = tint;
    glColor4f(tint.r, tint.g, tint.b, 1.0f);

    // Camera at the eye, half-way up the walls.
    glRotatef(playerAngle, 0, 1, 0);
    glTranslatef(-playerX * tileSize, 0, -playerY * tileSize);

    frameStats = FrameStats();
    bool culled = cullHidden && culling.Compute(level, assets_);
    if (!culled) {
        for (int x = 0; x < level.width; ++x) {
            for (int y = 0; y < level.height; ++y) {
                int index = level.toData(x, y);
                if (index == -1)
                    continue;
                DrawTile(level, x, y, index);
            }
        }
    } else {
        DrawSeenTiles(level);
    }

    if (choices.apartColours)
        UseTileColour(false);

    // Drawn far to near in an order of its own, the one the next tick
    // settles the list in, without touching the list.
    std::vector<const Object*> order;
    order.reserve(level.objects.size());
    for (const Object& o : level.objects)
        order.push_back(&o);
    std::stable_sort(order.begin(), order.end(), [&level](const Object* a, const Object* b) {
        return level.zDist(a->x, a->y) > level.zDist(b->x, b->y);
    });
    for (const Object* o : order) {
        // Tested as if every sprite were as wide as the biggest.
        if (culled && !culling.SpriteVisible(o->x, o->y, kWidestSpriteHalf))
            continue;
        switch (o->kind) {
        case KIND_MONSTER:
            DrawBig(level, *o, assets_.monsterFrames[o->variant].Grab(level.monsterAnims[o->variant]));
            break;
        case KIND_BURST:
        case KIND_SHOT: DrawBullet(level, *o); break;
        case KIND_PORTAL: DrawBig(level, *o, assets_.portalFrames.Grab(level.portalAnim)); break;
        case KIND_PILL: DrawSmall(level, *o, assets_.pillFrames.Grab(level.pillAnim)); break;
        case KIND_POWERUP: DrawSmall(level, *o, assets_.powerFrames.Grab(level.powerAnim)); break;
        default: continue;
        }
        ++frameStats.sprites;
    }

    // The display is drawn over everything and brightens what lies under it.
    if (displayView)
        displayView();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR);
    if (calmness > 0) {
        DrawHealth(level);
        if (level.hasExit)
            DrawDirectionTip(level);
    }
    glEnable(GL_TEXTURE_2D);
    glPopMatrix();
    glColor4f(1, 1, 1, 1);

    // Weapon 1 is the normal state and has no icon; the others show a
    // fixed frame of the power-up animation.
    if (level.weapon != WEAPON_SINGLE)
        DrawPower(assets_.powerFrames.Grab(level.powerAnim, level.weapon / 2));

    if (calmness > 0)
        allegro_gl_printf(assets_.font, kLabelX, kLabelY, kTextZ, makecol(0, 150, 0), "%s",
                          g_english ? "Calmness:" : "CALMNESS:");
    else
        allegro_gl_printf(assets_.font, kMessageX, kMessageY, kTextZ, makecol(255, 0, 0), "%s",
                          Translate("The stress got to you.").c_str());

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    DrawCues(level);
}
