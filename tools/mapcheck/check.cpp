/*
 * Checks a manifest, the images and animations it names and its maps, and gives back the problems
 * as a list without printing them. A Report travels by reference through the helpers and gathers
 * errors and warnings in the order they are found. Both public checks first set up Allegro,
 * because the colour comparisons depend on the pixel format chosen there. A map image is read as
 * one pixel per cell: near misses are marked first, then a scan counts the cells by colour and
 * builds the wall grid, and the reachability and start checks work from those results.
 */
#include "check.h"
#include "sim/legend.h"

#include <allegro.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The static flag makes the setup run once per process, so each public check can call it without
// knowing whether another has run. It must come before the first image load or makecol call, since
// both follow the colour depth set here.
void ensureAllegro() {
    static bool ready = false;
    if (ready) return;
    // No window: the checker only reads images.
    install_allegro(SYSTEM_NONE, &errno, atexit);
    // With total conversion, images load as 32-bit whatever depth their file has, so a getpixel
    // value can be compared with a makecol value by plain equality. The legend tests rest on this.
    set_color_depth(32);
    set_color_conversion(COLORCONV_TOTAL);
    ready = true;
}

struct Report {
    std::vector<Problem> list;
    void error(const std::string& file, const std::string& msg) { list.push_back({true, file, msg}); }
    void warning(const std::string& file, const std::string& msg) { list.push_back({false, file, msg}); }
};

// Strict decimal integer, as a level maker would write it.
bool parseInt(const std::string& s, long& out) {
    // strtol consumes nothing from an empty string and leaves end on the terminator, which the
    // last test would take for a valid 0.
    if (s.empty()) return false;
    char* end = nullptr;
    // strtol sets errno when the value does not fit but does not clear it on success, so an old
    // error would look like an overflow. Text such as 12x fails because end stops at the x. The
    // output is overwritten even when the result is false.
    errno = 0;
    out = std::strtol(s.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

// Null when the image cannot be loaded; otherwise the caller owns the bitmap and must destroy it.
// The null palette argument means that a paletted image's colours are not handed back separately.
BITMAP* loadImage(const std::string& name) { return load_bitmap(name.c_str(), nullptr); }

void checkImage(Report& r, const std::string& name, const std::string& role) {
    BITMAP* b = loadImage(name);
    if (!b) {
        r.error(name, "cannot load image (" + role + ")");
        return;
    }
    destroy_bitmap(b);
}

// Returns the number of frames that load, or 0 when the animation is unusable.
int checkAnim(Report& r, const std::string& name, const std::string& role) {
    std::ifstream in(name);
    if (!in) {
        r.error(name, "cannot open animation file (" + role + ")");
        return 0;
    }
    std::string delayTok, countTok;
    in >> delayTok >> countTok;
    long delay = 0, count = 0;
    // A bad delay or a missing frame clears this but lets the loop go on, so one run reports all
    // such faults. A bad count returns at once, because the loop has no limit without it.
    bool ok = true;
    if (!parseInt(delayTok, delay) || delay <= 0) {
        r.error(name, "frame delay '" + delayTok + "' is not a positive number");
        ok = false;
    }
    if (!parseInt(countTok, count) || count <= 0) {
        r.error(name, "frame count '" + countTok + "' is not a positive number");
        return 0;
    }
    int loaded = 0;
    for (long i = 0; i < count; ++i) {
        std::string img;
        // With a count of 3 and two names in the file, this fails at i = 2 and reports that only 2
        // image names follow. Names beyond the count are not read.
        if (!(in >> img)) {
            r.error(name, "frame count is " + std::to_string(count) + " but only " + std::to_string(i) +
                              " image names follow");
            return 0;
        }
        BITMAP* b = loadImage(img);
        if (!b) {
            r.error(name, "cannot load frame image " + img);
            ok = false;
            continue;
        }
        destroy_bitmap(b);
        ++loaded;
    }
    return ok ? loaded : 0;
}

// White is the floor the campaign's maps use; any other colour outside the
// game's legend is floor too, but worth a warning.
const LegendColour kFloor = {255, 255, 255};
// Decides which pixels count as known in checkMap. A new legend colour belongs here and in
// kNamedLegend: missing here, its cells are warned about as strange; missing there, its rounded
// forms are not reported as near misses.
const LegendColour* const kLegend[] = {&kLegendWall,     &kLegendWeakWall, &kLegendStart,
                                 &kLegendChaser,   &kLegendShooter,  &kLegendPortal,
                                 &kLegendInfected, &kLegendPill,     &kLegendPowerUp, &kFloor};

// The legend colours with names, for the messages.
struct NamedColour {
    const LegendColour* colour;
    const char* name;
};
const NamedColour kNamedLegend[] = {
    {&kLegendWall, "wall"},         {&kLegendWeakWall, "breakable wall"}, {&kLegendStart, "start"},
    {&kLegendChaser, "chaser"},     {&kLegendShooter, "shooter"},         {&kLegendPortal, "portal"},
    {&kLegendInfected, "infected floor"}, {&kLegendPill, "pill"},         {&kLegendPowerUp, "power-up"},
};

// A loaded pixel this close to a legend colour on every channel was meant
// as that colour: images with fewer bits per channel than 8 come back from
// Allegro's loader rounded (130 or 132 for 128), and the game then reads
// the cell as floor.
const int kNearMiss = 8;

std::string cell(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }
std::string rgbText(int r, int g, int b) {
    return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}

// The colour depth of the file itself, before Allegro converts it.
int fileDepth(const std::string& name) {
    // Without conversion the loader keeps the file's own depth, which bitmap_color_depth can then
    // report. Total conversion has to be back before the next load, or later pixels would no
    // longer match makecol. The result is 0 if the image does not load.
    set_color_conversion(COLORCONV_NONE);
    BITMAP* b = loadImage(name);
    set_color_conversion(COLORCONV_TOTAL);
    if (!b) return 0;
    int depth = bitmap_color_depth(b);
    destroy_bitmap(b);
    return depth;
}

// Gives an empty string for other depths, including the 0 from a failed reload, so the message
// then simply ends after the cell list.
std::string depthHint(int depth) {
    if (depth == 8)
        return "; the image is paletted, and Allegro keeps only 6 bits per channel of a palette: save maps as "
               "24-bit images";
    if (depth == 15 || depth == 16)
        return "; the image has " + std::to_string(depth) +
               "-bit pixels, whose 5- and 6-bit channels Allegro widens to other values: save maps as 24-bit "
               "images";
    return "";
}

// Every cell that was meant as a legend colour but does not load as one.
void checkNearMisses(Report& r, const std::string& name, const std::vector<int>& px, int w, int h,
                     std::vector<char>& nearMiss) {
    const int kListed = 8;
    // -1 means not read yet. The file is loaded a second time only once a near miss turns up, and
    // the depth is then kept for the remaining legend colours.
    int depth = -1;
    for (const NamedColour& legend : kNamedLegend) {
        const LegendColour& c = *legend.colour;
        int count = 0, loadedAs = 0;
        std::string cells;
        for (int i = 0; i < w * h; ++i) {
            int p = px[i];
            int dr = std::abs(getr(p) - c.r), dg = std::abs(getg(p) - c.g), db = std::abs(getb(p) - c.b);
            // An exact match is no miss, and one channel too far off is enough to rule a pixel
            // out. For a channel of 128, 130 and 136 are close enough, while 137 is not.
            if (p == makecol(c.r, c.g, c.b) || dr > kNearMiss || dg > kNearMiss || db > kNearMiss) continue;
            nearMiss[i] = 1;
            if (count == 0) loadedAs = p;
            // The count keeps rising after the list is full: 11 misses list eight cells and then
            // add "and 3 more".
            if (count++ < kListed) cells += " " + cell(i % w, i / w);
        }
        if (count == 0) continue;
        if (count > kListed) cells += " and " + std::to_string(count - kListed) + " more";
        if (depth < 0) depth = fileDepth(name);
        r.error(name, std::to_string(count) + " cell(s) meant as " + legend.name + " (" + rgbText(c.r, c.g, c.b) +
                          ") load as " + rgbText(getr(loadedAs), getg(loadedAs), getb(loadedAs)) +
                          " and become floor:" + cells + depthHint(depth));
    }
}

// What the player meets at the start: the first steps face down the map,
// and a soul that sees the start from close by is on the player before
// the player has looked around.
const int kOpenView = 3;          // tiles of open floor ahead of the start
const float kQuietRadius = 5.0f;  // no soul within this sees the start

struct SightWalk {
    const std::vector<char>* solid;
    int w, h;
    bool clear;
};

// do_line's point callback, with the walk in place of a bitmap, as the
// game's own line of sight does it.
void sightPoint(BITMAP* bmp, int x, int y, int) {
    // The pointer is really the SightWalk passed to do_line, which hands it on without using it as
    // a bitmap. The bounds tests must stay ahead of the grid lookup. One blocked point spoils the
    // whole walk, since nothing sets clear back to true.
    SightWalk* walk = reinterpret_cast<SightWalk*>(bmp);
    if (x < 0 || y < 0 || x >= walk->w || y >= walk->h || (*walk->solid)[y * walk->w + x]) walk->clear = false;
}

void checkStart(Report& r, const std::string& name, const std::vector<char>& solid, int w, int h, int sx, int sy,
                const std::vector<std::pair<int, int>>& souls, const std::vector<const char*>& kinds) {
    // Counts free cells straight below the start, up to kOpenView. Breakable walls and the bottom
    // of the map stop the count too. With one free cell and then a wall, open is 1 and the message
    // says 2 tiles away.
    int open = 0;
    while (open < kOpenView && sy + open + 1 < h && !solid[(sy + open + 1) * w + sx]) ++open;
    if (open < kOpenView)
        r.warning(name, "the start " + cell(sx, sy) + " faces a wall " + std::to_string(open + 1) +
                            " tile(s) away; the player looks down the map at first, so leave at least " +
                            std::to_string(kOpenView) + " tiles of open floor below the start");
    // souls and kinds are parallel: entry i of one describes entry i of the other, so they must be
    // filled together.
    for (size_t i = 0; i < souls.size(); ++i) {
        int mx = souls[i].first, my = souls[i].second;
        float d = std::sqrt(float((mx - sx) * (mx - sx) + (my - sy) * (my - sy)));
        // A soul exactly on the radius is still checked: an offset of 3 and 4 gives 5.0 and goes
        // on to the sight test, while 4 and 4 gives about 5.7 and is skipped.
        if (d > kQuietRadius) continue;
        SightWalk walk{&solid, w, h, true};
        do_line(reinterpret_cast<BITMAP*>(&walk), sx, sy, mx, my, 0, sightPoint);
        if (!walk.clear) continue;
        char distance[16];
        std::snprintf(distance, sizeof distance, "%.1f", d);
        r.warning(name, std::string("the ") + kinds[i] + " at " + cell(mx, my) + " sees the start from " + distance +
                            " tiles; keep souls that can see the start more than " +
                            std::to_string(int(kQuietRadius)) + " tiles away");
    }
}

void checkMap(Report& r, const std::string& name, int monsterAnims) {
    BITMAP* b = loadImage(name);
    if (!b) {
        r.error(name, "cannot load map image");
        return;
    }
    const int w = b->w, h = b->h;
    const size_t area = static_cast<size_t>(w) * h;
    // The pixels are copied row by row, cell (x,y) at y * w + x, so the bitmap can be freed before
    // the checks. The other per-cell arrays use the same index.
    std::vector<int> px(area);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[y * w + x] = getpixel(b, x, y);
    destroy_bitmap(b);
    auto is = [&](int x, int y, const LegendColour& c) { return px[y * w + x] == makecol(c.r, c.g, c.b); };
    std::vector<char> nearMiss(area, 0);
    // Must run before the scan below, which reads the marks so that a cell already reported as an
    // error is not also warned about as a strange colour.
    checkNearMisses(r, name, px, w, h, nearMiss);
    std::vector<char> solid(area, 0);
    std::vector<std::pair<int, int>> souls;
    std::vector<const char*> soulKinds;

    int starts = 0, portals = 0, chasers = 0, shooters = 0, strange = 0, sx = 0, sy = 0;
    std::string firstStrange, firstOpen;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With several start pixels, the last one in row order stays in sx and sy, and the
            // reachability walk begins there.
            if (is(x, y, kLegendStart)) ++starts, sx = x, sy = y;
            if (is(x, y, kLegendPortal)) ++portals;
            if (is(x, y, kLegendChaser)) ++chasers, souls.push_back({x, y}), soulKinds.push_back("chaser");
            if (is(x, y, kLegendShooter)) ++shooters, souls.push_back({x, y}), soulKinds.push_back("shooter");
            // Breakable walls are solid for sight and first steps, although the reachability walk
            // passes through them.
            solid[y * w + x] = static_cast<char>(is(x, y, kLegendWall) || is(x, y, kLegendWeakWall));
            bool known = nearMiss[y * w + x] != 0;
            for (const LegendColour* c : kLegend) known |= is(x, y, *c);
            int p = px[y * w + x];
            if (!known && strange++ == 0)
                firstStrange = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                               std::to_string(getr(p)) + "," + std::to_string(getg(p)) + "," + std::to_string(getb(p));
            bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            // Keeps the first open edge cell in row order. Anything but the two wall colours
            // counts as open, including a portal or a wall pixel whose colour was rounded.
            if (edge && !is(x, y, kLegendWall) && !is(x, y, kLegendWeakWall) && firstOpen.empty())
                firstOpen = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        }

    if (starts == 0) r.error(name, "no start pixel (magenta 255,0,255)");
    if (starts > 1) r.error(name, std::to_string(starts) + " start pixels; there must be exactly one");
    if (portals == 0) r.error(name, "no portal (blue 0,0,255): the level cannot be finished");
    if (starts >= 1 && portals > 0) {
        // Walk from the start over everything that is not solid wall; a
        // breakable wall counts as open because a burst clears it.
        std::vector<char> seen(area, 0);
        std::vector<int> todo = {sy * w + sx};
        seen[sy * w + sx] = 1;
        bool reached = false;
        while (!todo.empty() && !reached) {
            int i = todo.back();
            todo.pop_back();
            int x = i % w, y = i / w;
            if (is(x, y, kLegendPortal)) reached = true;
            const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                int nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                int j = ny * w + nx;
                if (seen[j] || is(nx, ny, kLegendWall)) continue;
                // Marking a cell when it is pushed, not when it is popped, keeps it from entering
                // the list twice, so the walk ends after at most one visit per cell.
                seen[j] = 1;
                todo.push_back(j);
            }
        }
        if (!reached) r.error(name, "no portal can be reached from the start");
    }
    // Animation 0 belongs to chasers and 1 to shooters, so a map with shooters needs two even if
    // it has no chasers.
    if (shooters > 0 && monsterAnims < 2)
        r.error(name, "has shooters (purple) but the manifest lists " + std::to_string(monsterAnims) +
                          " monster animation(s); shooters need two");
    if (chasers > 0 && monsterAnims < 1)
        r.error(name, "has chasers (red) but the manifest lists no monster animation");
    if (strange > 0)
        r.warning(name, std::to_string(strange) + " pixel(s) in colours outside the legend, read as floor; first " +
                            firstStrange);
    if (!firstOpen.empty())
        r.warning(name, "the edge is open at " + firstOpen + "; shots fly out of the map there");
    // Skipped when there are several starts, since advice about one of them would mean little
    // until the map has a single start.
    if (starts == 1) checkStart(r, name, solid, w, h, sx, sy, souls, soulKinds);
}

}  // namespace

std::string FormatProblem(const Problem& p) {
    return p.file + (p.error ? ": error: " : ": warning: ") + p.message;
}

bool HasErrors(const std::vector<Problem>& problems) {
    for (const Problem& p : problems)
        if (p.error) return true;
    return false;
}

// Checks one map without a manifest, so the caller must supply the number of monster animations
// that the shooter and chaser tests compare against.
std::vector<Problem> CheckMapImage(const std::string& mapPath, int monsterAnims) {
    ensureAllegro();
    Report r;
    checkMap(r, mapPath, monsterAnims);
    return r.list;
}

std::vector<Problem> CheckManifest(const std::string& manifestPath) {
    ensureAllegro();
    Report r;
    std::ifstream in(manifestPath);
    if (!in) {
        r.error(manifestPath, "cannot open the manifest");
        return r.list;
    }
    // Tokens are split at white space, so line breaks carry no meaning and a file name cannot
    // contain a space. Meaning comes from position alone: floor, wall, monster count, that many
    // animations, seven fixed files, then maps.
    std::vector<std::string> tok;
    std::string t;
    while (in >> t) tok.push_back(t);
    size_t pos = 0;
    // Takes the next token and moves pos on. At the end of the list it records the error itself,
    // so callers just return.
    auto next = [&](const std::string& role, std::string& out) {
        if (pos < tok.size()) {
            out = tok[pos++];
            return true;
        }
        r.error(manifestPath, "ends before the " + role);
        return false;
    };

    std::string floorImg, wallImg, countTok;
    if (!next("floor image", floorImg) || !next("wall image", wallImg) ||
        !next("number of monster animations", countTok))
        return r.list;
    long monsters = 0;
    if (!parseInt(countTok, monsters) || monsters < 0) {
        r.error(manifestPath, "number of monster animations '" + countTok + "' is not a number");
        return r.list;
    }
    std::vector<std::string> monsterFiles;
    for (long i = 0; i < monsters; ++i) {
        std::string f;
        if (!next("monster animation " + std::to_string(i), f)) return r.list;
        monsterFiles.push_back(f);
    }
    const char* roles[7] = {"burst image", "portal animation", "virus image", "pill animation",
                            "power-up animation", "breakable wall image", "shot image"};
    std::string named[7];
    // All names are collected before any file is opened. A manifest that ends too early thus
    // yields that one error, not a string of load failures caused by shifted names.
    for (int i = 0; i < 7; ++i)
        if (!next(roles[i], named[i])) return r.list;

    checkImage(r, floorImg, "floor image");
    checkImage(r, wallImg, "wall image");
    for (long i = 0; i < monsters; ++i)
        checkAnim(r, monsterFiles[i], i == 0 ? "chaser animation" : i == 1 ? "shooter animation" : "monster animation");
    checkImage(r, named[0], roles[0]);
    checkAnim(r, named[1], roles[1]);
    checkImage(r, named[2], roles[2]);
    checkAnim(r, named[3], roles[3]);
    // A broken animation gives 0 and has already been reported, so the test below looks for
    // exactly 1 and adds no second message.
    int powerFrames = checkAnim(r, named[4], roles[4]);
    // The weapon icon shows frames 0 and 1 of the power-up animation.
    if (powerFrames == 1) r.error(named[4], "power-up animation needs at least two frames (bad and good)");
    checkImage(r, named[5], roles[5]);
    checkImage(r, named[6], roles[6]);

    if (pos == tok.size()) r.warning(manifestPath, "lists no maps: the game is won at once");
    // Whatever tokens remain are maps. Each is checked even if earlier files had errors, using the
    // count from the manifest and not the number of animations that loaded.
    for (; pos < tok.size(); ++pos) checkMap(r, tok[pos], (int)monsters);
    return r.list;
}
