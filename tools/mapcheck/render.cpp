/*
 * Draws one map image as a PNG, with a legend beside it, and reports on the console what the
 * checker and the automatic player made of it. RenderMap drives it all: it rejects a file that
 * does not load, reads the map into a Level, has PlayBot try it, and then paints on a 32-bit
 * memory bitmap. LayOutRender fixes every position first, and Painter turns tile coordinates into
 * pixels with it, so DrawMap and DrawLegend share one layout. PlayBot must run before the
 * painting, because its caption and route are part of the picture. The finished bitmap is copied
 * to RGBA bytes and written out at the end.
 */
#include "render.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "base/error.h"
#include "check.h"
#include "common/raster.h"
#include "platform/imagecheck.h"
#include "platform/mapfiles.h"
#include "run.h"
#include "sim/legend.h"
#include "sim/level.h"

namespace {

// A picture of about this many pixels a side whatever the map's size, but
// never so few a tile that the discs on it cannot be told apart.
const int kPictureSide = 512;
const int kMinScale = 4;
// The upper bound keeps small maps from being blown up: a map 20 tiles wide would get 512 / 20 =
// 25 pixels a tile and is held to 16.
const int kMaxScale = 16;
const int kMargin = 8;
const int kLine = 10;       // the built-in font is 8 pixels high
const int kLegendRow = 16;
const int kLegendWidth = 260;

// Both kinds of soul, so that any map loads for the picture; the picture
// needs no animation.
const int kSoulKinds = 2;

using Colour = LegendColour;

const Colour kBackground{236, 236, 236};
const Colour kFloor{255, 255, 255};
const Colour kGrid{220, 220, 220};
const Colour kText{0, 0, 0};

// One line of the legend. The shape selects which marks DrawLegend puts in the swatch, and for
// TILE, SIGHT and ROUTE the colour fills the whole swatch.
struct LegendRow {
    const char* name;
    enum Shape { TILE, DISC, SQUARE, START, SIGHT, ROUTE } shape;
    Colour colour;
};
// Rows appear in this order from top to bottom. Their number feeds the picture's height through
// kLegendRowCount, so an added row makes room for itself.
const LegendRow kLegendRows[] = {
    {"wall", LegendRow::TILE, kLegendWall},
    {"breakable wall", LegendRow::TILE, kLegendWeakWall},
    {"floor", LegendRow::TILE, kFloor},
    {"infected floor", LegendRow::TILE, kLegendInfected},
    {"start (arrow: facing)", LegendRow::START, kLegendStart},
    {"chaser", LegendRow::DISC, kLegendChaser},
    {"shooter", LegendRow::DISC, kLegendShooter},
    {"portal", LegendRow::SQUARE, kLegendPortal},
    {"pill", LegendRow::DISC, kLegendPill},
    {"power-up", LegendRow::DISC, kLegendPowerUp},
    {"a soul sees the start", LegendRow::SIGHT, kSightTint},
    {"route of the automatic player", LegendRow::ROUTE, kRouteTint},
};
const int kLegendRowCount = static_cast<int>(sizeof kLegendRows / sizeof kLegendRows[0]);

// Draws in tile units on a bitmap it borrows; RenderMap creates and destroys it. Whole numbers are
// tile corners and halves are centres: with mapX 8 and scale 8, X(2.5) is 8 + 20 = 28.
struct Painter {
    BITMAP* bmp;
    RenderLayout at;
    int Pack(Colour c) const { return makecol32(c.r, c.g, c.b); }
    int X(float tx) const { return at.mapX + static_cast<int>(std::lround(tx * at.scale)); }
    int Y(float ty) const { return at.mapY + static_cast<int>(std::lround(ty * at.scale)); }
    void Tile(int x, int y, Colour c) const
    {
        int left = at.mapX + x * at.scale, top = at.mapY + y * at.scale;
        // rectfill includes both corners, hence the - 1; without it each tile would spill a pixel
        // into its right and lower neighbours.
        rectfill(bmp, left, top, left + at.scale - 1, top + at.scale - 1, Pack(c));
    }
    // Floor keeps a faint grid, so that tiles can be counted.
    void FloorTile(int x, int y, Colour c) const
    {
        Tile(x, y, c);
        int left = at.mapX + x * at.scale, top = at.mapY + y * at.scale;
        // Just the top and left edges are drawn; the neighbouring tiles supply the other two,
        // which keeps the grid one pixel thick.
        hline(bmp, left, top, left + at.scale - 1, Pack(kGrid));
        vline(bmp, left, top, top + at.scale - 1, Pack(kGrid));
    }
    void Disc(float x, float y, float radius, Colour c) const
    {
        // The radius is cut to whole pixels, so a small disc could vanish: 0.12 of a tile at scale
        // 4 is 0.48, which becomes 0 and is raised to 1.
        circlefill(bmp, X(x), Y(y), std::max(1, static_cast<int>(radius * at.scale)), Pack(c));
    }
    void Ring(float x, float y, float radius, Colour c) const
    {
        circle(bmp, X(x), Y(y), std::max(1, static_cast<int>(radius * at.scale)), Pack(c));
    }
    void Square(float x, float y, float half, Colour c) const
    {
        int h = std::max(1, static_cast<int>(half * at.scale));
        // The far edges stop one pixel short so that the side is exactly 2 * h: a half of 0.4 at
        // scale 8 gives h = 3 and a square of 6 pixels.
        rectfill(bmp, X(x) - h, Y(y) - h, X(x) + h - 1, Y(y) + h - 1, Pack(c));
    }
    void Line(float x1, float y1, float x2, float y2, Colour c) const
    {
        line(bmp, X(x1), Y(y1), X(x2), Y(y2), Pack(c));
    }
    // The start and the way the player faces there: an arrow from the
    // tile's centre into the next tile.
    void Start(float x, float y, float heading) const
    {
        const float a = heading * static_cast<float>(M_PI) / 180.0f;
        // Heading 0 points along +y, which is down in the picture, and 90 gives (-1, 0), to the
        // left. The side vector is the forward one turned a quarter, and both have length 1, so
        // the factors below are in tiles.
        const float fx = -std::sin(a), fy = std::cos(a);  // forward
        const float sx = std::cos(a), sy = std::sin(a);   // side
        Colour c = kLegendStart;
        Disc(x, y, 0.38f, c);
        // Five strokes side by side make the shaft.
        for (int stroke = -2; stroke <= 2; ++stroke) {
            // The strokes lie from -0.08 to 0.08 of a tile off the axis. At small scales several
            // of them round to the same pixels, which merely makes the shaft thinner.
            const float w = 0.04f * static_cast<float>(stroke);
            Line(x + sx * w, y + sy * w, x + fx * 0.9f + sx * w, y + fy * 0.9f + sy * w, c);
        }
        // The head runs from 0.8 to 1.2 tiles ahead while the shaft ends at 0.9, so the two
        // overlap and leave no gap.
        const float tipX = x + fx * 1.2f, tipY = y + fy * 1.2f;
        const float baseX = x + fx * 0.8f, baseY = y + fy * 0.8f;
        triangle(bmp, X(tipX), Y(tipY), X(baseX + sx * 0.25f), Y(baseY + sy * 0.25f), X(baseX - sx * 0.25f),
                 Y(baseY - sy * 0.25f), Pack(c));
    }
    void Text(int x, int y, const std::string& text) const
    {
        // A background of -1 makes Allegro leave the pixels around the letters as they are.
        textout_ex(bmp, font, text.c_str(), x, y, Pack(kText), -1);
    }
};

// What the automatic player did, and where the player was at every tick
// of its run when it reached the portal.
struct BotRun {
    std::string verdict;  // for standard output
    std::string caption;  // for the picture
    std::vector<std::pair<float, float>> route;
};

// kTicksPerSecond has to be a floating-point value: with an integer the quotient would be an int,
// which %.1f cannot take.
std::string Seconds(int ticks)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", ticks / kTicksPerSecond);
    return text;
}

// Plays the map through PlayMap and words the outcome twice, in full for the console and briefly
// for the picture. Each outcome other than reaching the portal leaves the route empty, and DrawMap
// then draws none. A GameError ends here as a verdict, so the picture is still made.
BotRun PlayBot(const std::string& mapPath, const std::string& manifest, bool mapHasErrors)
{
    BotRun run;
    // Tested before the map's errors, so when both apply the missing manifest is the reason given.
    if (!std::ifstream(manifest)) {
        run.verdict = "no " + manifest + " here, so the automatic player did not play the map (run where the "
                      "game's data are): no route drawn";
        run.caption = "no route: the automatic player needs " + manifest;
        return run;
    }
    if (mapHasErrors) {
        run.verdict = "the map has an error, so the automatic player did not play it: no route drawn";
        run.caption = "no route: the map has an error";
        return run;
    }
    RunSetup setup;
    setup.manifest = manifest;
    setup.mapFile = mapPath;
    std::vector<std::pair<float, float>> places;
    try {
        // The observer notes the position at each call; the places stay in a local list until the
        // result shows whether they count as a route.
        RunResult result = PlayMap(setup, [&places](int, const TickInput&, const char*, const Level& level) {
            places.push_back({level.playerX, level.playerY});
        });
        if (result.finished) {
            run.route = std::move(places);
            run.verdict = "the automatic player reached the portal in " + std::to_string(result.ticks) + " ticks (" +
                          Seconds(result.ticks) + "): its route is drawn";
            run.caption = "route: the portal in " + Seconds(result.ticks);
        } else {
            std::string how = result.brokeDown ? "it broke down after " + Seconds(result.ticks)
                                               : "it gave up after " + Seconds(result.ticks);
            run.verdict = "the automatic player did not finish the map (" + how + "): no route drawn";
            run.caption = "no route: the automatic player did not finish";
        }
    } catch (const GameError& error) {
        run.verdict = "the automatic player could not play the map with " + manifest + " (" + error.text +
                      "): no route drawn";
        run.caption = "no route: " + manifest + " does not load";
    }
    return run;
}

void DrawLegend(const Painter& p)
{
    int y = p.at.legendY;
    for (const LegendRow& row : kLegendRows) {
        const int x = p.at.legendX, s = 12;
        // Shapes that stand for a whole tile fill the swatch with their own colour; the others are
        // marks laid on a floor-coloured swatch.
        const bool filled =
            row.shape == LegendRow::TILE || row.shape == LegendRow::SIGHT || row.shape == LegendRow::ROUTE;
        int background = p.Pack(filled ? row.colour : kFloor);
        rectfill(p.bmp, x, y, x + s - 1, y + s - 1, background);
        rect(p.bmp, x, y, x + s - 1, y + s - 1, p.Pack(kGrid));
        const int cx = x + s / 2, cy = y + s / 2;
        if (row.shape == LegendRow::DISC || row.shape == LegendRow::START)
            circlefill(p.bmp, cx, cy, 4, p.Pack(row.colour));
        // The arrowhead points down, as heading 0 does on the map. Its tip is 14 pixels below the
        // row's top, past the 12-pixel swatch but within the 16-pixel row.
        if (row.shape == LegendRow::START)
            triangle(p.bmp, cx - 3, cy + 3, cx + 3, cy + 3, cx, y + s + 2, p.Pack(row.colour));
        if (row.shape == LegendRow::SQUARE)
            rectfill(p.bmp, x + 2, y + 2, x + s - 3, y + s - 3, p.Pack(row.colour));
        if (row.shape == LegendRow::SIGHT)
            line(p.bmp, x, y + s - 1, x + s - 1, y, p.Pack(kSightLine));
        if (row.shape == LegendRow::ROUTE)
            rectfill(p.bmp, x, cy - 1, x + s - 1, cy + 1, p.Pack(kRouteLine));
        p.Text(x + s + 6, y + 2, row.name);
        y += kLegendRow;
    }
}

// Paints in layers, and later ones cover earlier ones: tiles, sight lines, route, objects, rings
// round the seeing souls, and the start on top. The level must still be as EnterMap left it, since
// the player's position is taken as the start.
void DrawMap(const Painter& p, Level& level, bool hasStart, const BotRun& bot)
{
    const int w = level.width, h = level.height;
    // One flag per tile, indexed like level.tiles. The flags are gathered before any tile is
    // painted because they choose the floor's tint.
    std::vector<char> sight(static_cast<size_t>(w) * h, 0), route(sight.size(), 0);
    // The souls that see the start, and the points along which they do,
    // by the game's own sight rule.
    std::vector<const Object*> seeing;
    if (hasStart) {
        // Dropping the fraction turns a position into its tile: 2.5 lies in tile 2.
        const int sx = static_cast<int>(level.playerX), sy = static_cast<int>(level.playerY);
        for (const Object& o : level.objects) {
            if (o.kind != KIND_MONSTER || !level.SeesPlayer(o))
                continue;
            seeing.push_back(&o);
            std::vector<std::pair<int, int>> points;
            WalkLinePoints(sx, sy, static_cast<int>(o.x), static_cast<int>(o.y), points);
            for (const auto& pt : points)
                if (level.toData(pt.first, pt.second) >= 0)
                    sight[level.toData(pt.first, pt.second)] = 1;
        }
    }
    for (const auto& place : bot.route) {
        // A negative index marks a place without a tile, which is skipped rather than used to
        // index the flags.
        int i = level.toData(static_cast<int>(place.first), static_cast<int>(place.second));
        if (i >= 0)
            route[i] = 1;
    }

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            const Tile& tile = level.tiles[i];
            if (tile.type == TILE_WALL)
                p.Tile(x, y, kLegendWall);
            else if (tile.type == TILE_WEAK_WALL)
                p.Tile(x, y, kLegendWeakWall);
            else if (tile.infected)
                p.FloorTile(x, y, kLegendInfected);
            else
                // What the souls see at the start before the way walked later.
                p.FloorTile(x, y, sight[i] ? kSightTint : route[i] ? kRouteTint : kFloor);
        }

    for (const Object* o : seeing)
        p.Line(level.playerX, level.playerY, o->x, o->y, kSightLine);
    const float thickness = 0.12f;
    for (const auto& place : bot.route)
        p.Disc(place.first, place.second, thickness, kRouteLine);

    for (const Object& o : level.objects) {
        switch (o.kind) {
        case KIND_MONSTER:
            // Variant 0 is drawn as a chaser and any other value as a shooter.
            p.Disc(o.x, o.y, 0.35f, o.variant == 0 ? kLegendChaser : kLegendShooter);
            break;
        case KIND_PORTAL:
            p.Square(o.x, o.y, 0.4f, kLegendPortal);
            break;
        case KIND_PILL:
            p.Disc(o.x, o.y, 0.25f, kLegendPill);
            break;
        case KIND_POWERUP:
            p.Disc(o.x, o.y, 0.25f, kLegendPowerUp);
            break;
        default:
            break;
        }
    }
    // The ring's radius of 0.45 exceeds the soul's 0.35, so it shows around the disc wherever the
    // scale leaves room for both.
    for (const Object* o : seeing)
        p.Ring(o->x, o->y, 0.45f, kSightLine);
    if (hasStart)
        p.Start(level.playerX, level.playerY, level.playerAngle);
}

// The reason a map file cannot be drawn, or "" when it loads.
std::string Unreadable(const std::string& path)
{
    // Opened just to learn the system's reason for a failure while errno still holds it; the image
    // check then goes by path.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::string("cannot open it: ") + std::strerror(errno);
    std::fclose(f);
    std::string problem = CheckImageFile(path.c_str(), kMaxMapSide);
    return problem.empty() ? "" : "cannot read it as a map: " + problem;
}

}  // namespace

// A 64 x 48 map gets 512 / 64 = 8 pixels a tile. The map then starts at (8, 36), below two text
// lines, the legend at x = 8 + 512 + 16 = 536, and the picture is 536 + 260 + 8 = 804 wide and 36
// + 384 + 8 = 428 high.
RenderLayout LayOutRender(int mapWidth, int mapHeight)
{
    RenderLayout at;
    // The inner max keeps a map of size 0 from dividing by zero.
    at.scale = std::clamp(kPictureSide / std::max(1, std::max(mapWidth, mapHeight)), kMinScale, kMaxScale);
    at.mapX = kMargin;
    at.mapY = kMargin + 2 * kLine + kMargin;
    at.legendX = at.mapX + mapWidth * at.scale + 2 * kMargin;
    at.legendY = at.mapY;
    at.width = at.legendX + kLegendWidth + kMargin;
    // The taller of map and legend decides: the twelve rows need 192 pixels, more than a low map
    // takes up.
    at.height = std::max(at.mapY + mapHeight * at.scale, at.legendY + kLegendRowCount * kLegendRow) + kMargin;
    return at;
}

int RenderMap(const std::string& mapPath, const std::string& pngPath, const std::string& manifest)
{
    // The file is looked at before any loader reads it, and the checker
    // (which starts Allegro for the loaders) runs before the world's reader.
    std::string reason = Unreadable(mapPath);
    std::vector<Problem> problems;
    Level level;
    MapImage image;
    if (reason.empty()) {
        problems = CheckMapImage(mapPath, kSoulKinds);
        try {
            SharedMapFiles().Read(mapPath.c_str(), image);
            level.mapReader = &SharedMapFiles();
            level.monsterAnims.resize(kSoulKinds);
            // The level list holds just this map, so the world's own loader sets up the tiles,
            // objects and player that DrawMap reads.
            level.maps.assign(1, mapPath);
            level.EnterMap(1);
        } catch (const GameError&) {
            reason = std::string("cannot read it as a map: ") + kNotAnImage;
        }
    }
    // Leaves before the checker's lines are printed, so a file that does not load yields this one
    // message.
    if (!reason.empty()) {
        std::fprintf(stderr, "%s: error: %s\n", mapPath.c_str(), reason.c_str());
        return 2;
    }
    // Looks in the image itself for a pixel of the legend's start entry. Without one, DrawMap
    // leaves out the arrow and the sight lines.
    const bool hasStart =
        std::find(image.pixels.begin(), image.pixels.end(), image.legend[LEGEND_START]) != image.pixels.end();
    for (const Problem& problem : problems)
        std::printf("%s\n", FormatProblem(problem).c_str());
    BotRun bot = PlayBot(mapPath, manifest, HasErrors(problems));

    const RenderLayout at = LayOutRender(level.width, level.height);
    // The depth of 32 has to match makecol32 in Painter::Pack and getr32 and its fellows in the
    // copy below.
    BITMAP* bmp = create_bitmap_ex(32, at.width, at.height);
    if (!bmp) {
        std::fprintf(stderr, "%s: error: no memory for a picture of %d x %d pixels\n", pngPath.c_str(), at.width,
                     at.height);
        return 2;
    }
    Painter painter{bmp, at};
    clear_to_color(bmp, painter.Pack(kBackground));
    painter.Text(kMargin, kMargin,
                 mapPath + ": " + std::to_string(level.width) + " x " + std::to_string(level.height) + " tiles");
    painter.Text(kMargin, kMargin + kLine, bot.caption);
    DrawMap(painter, level, hasStart, bot);
    DrawLegend(painter);

    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(at.width) * at.height * 4);
    for (int y = 0; y < at.height; ++y)
        for (int x = 0; x < at.width; ++x) {
            int c = getpixel(bmp, x, y);
            rgba.insert(rgba.end(), {static_cast<uint8_t>(getr32(c)), static_cast<uint8_t>(getg32(c)),
                                     static_cast<uint8_t>(getb32(c)), 255});
        }
    // Freed before the write, so the failure return below has nothing left to release.
    destroy_bitmap(bmp);
    if (!writePngRgba(pngPath, at.width, at.height, rgba)) {
        std::fprintf(stderr, "%s: error: cannot write the picture: %s\n", pngPath.c_str(), std::strerror(errno));
        return 2;
    }
    std::printf("%s: %s drawn, %d x %d tiles at %d pixels a tile\n", pngPath.c_str(), mapPath.c_str(), level.width,
                level.height, at.scale);
    std::printf("%s\n", bot.verdict.c_str());
    // A map with errors is still drawn; the status of 1 tells it apart from a picture that could
    // not be made.
    return HasErrors(problems) ? 1 : 0;
}
