#include "check.h"
#include "legend.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

void ensureAllegro() {
    static bool ready = false;
    if (ready) return;
    // No window: the checker only reads images.
    install_allegro(SYSTEM_NONE, &errno, atexit);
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
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtol(s.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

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
const LegendColour* const kLegend[] = {&kLegendWall,     &kLegendWeakWall, &kLegendStart,
                                 &kLegendChaser,   &kLegendShooter,  &kLegendPortal,
                                 &kLegendInfected, &kLegendPill,     &kLegendPowerUp, &kFloor};

void checkMap(Report& r, const std::string& name, int monsterAnims) {
    BITMAP* b = loadImage(name);
    if (!b) {
        r.error(name, "cannot load map image");
        return;
    }
    const int w = b->w, h = b->h;
    std::vector<int> px(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[y * w + x] = getpixel(b, x, y);
    destroy_bitmap(b);
    auto is = [&](int x, int y, const LegendColour& c) { return px[y * w + x] == makecol(c.r, c.g, c.b); };

    int starts = 0, portals = 0, chasers = 0, shooters = 0, strange = 0, sx = 0, sy = 0;
    std::string firstStrange, firstOpen;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (is(x, y, kLegendStart)) ++starts, sx = x, sy = y;
            if (is(x, y, kLegendPortal)) ++portals;
            if (is(x, y, kLegendChaser)) ++chasers;
            if (is(x, y, kLegendShooter)) ++shooters;
            bool known = false;
            for (const LegendColour* c : kLegend) known |= is(x, y, *c);
            int p = px[y * w + x];
            if (!known && strange++ == 0)
                firstStrange = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                               std::to_string(getr(p)) + "," + std::to_string(getg(p)) + "," + std::to_string(getb(p));
            bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            if (edge && !is(x, y, kLegendWall) && !is(x, y, kLegendWeakWall) && firstOpen.empty())
                firstOpen = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        }

    if (starts == 0) r.error(name, "no start pixel (magenta 255,0,255)");
    if (starts > 1) r.error(name, std::to_string(starts) + " start pixels; there must be exactly one");
    if (portals == 0) r.error(name, "no portal (blue 0,0,255): the level cannot be finished");
    if (starts >= 1 && portals > 0) {
        // Walk from the start over everything that is not solid wall; a
        // breakable wall counts as open because a burst clears it.
        std::vector<char> seen(w * h, 0);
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
                seen[j] = 1;
                todo.push_back(j);
            }
        }
        if (!reached) r.error(name, "no portal can be reached from the start");
    }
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

std::vector<Problem> CheckManifest(const std::string& manifestPath) {
    ensureAllegro();
    Report r;
    std::ifstream in(manifestPath);
    if (!in) {
        r.error(manifestPath, "cannot open the manifest");
        return r.list;
    }
    std::vector<std::string> tok;
    std::string t;
    while (in >> t) tok.push_back(t);
    size_t pos = 0;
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
    int powerFrames = checkAnim(r, named[4], roles[4]);
    // The weapon icon shows frames 0 and 1 of the power-up animation.
    if (powerFrames == 1) r.error(named[4], "power-up animation needs at least two frames (bad and good)");
    checkImage(r, named[5], roles[5]);
    checkImage(r, named[6], roles[6]);

    if (pos == tok.size()) r.warning(manifestPath, "lists no maps: the game is won at once");
    for (; pos < tok.size(); ++pos) checkMap(r, tok[pos], (int)monsters);
    return r.list;
}
