// The world: one Level holds the map list named by the manifest, the
// current map's tiles and objects, and the player's state. Its operations
// live in one source file per concern (mapload, virus, player, collision,
// objects, contacts, progression, tick); the world's loader (headless.h)
// fills it from the manifest. Nothing here draws: the renderer only reads
// it.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "sim/anim.h"
#include "sim/buckets.h"
#include "sim/mapimage.h"
#include "sim/random.h"
#include "sim/rules.h"

struct TickInput;

// Object kinds.
enum {
    KIND_MONSTER = 0,
    KIND_BURST = 1,   // the player's relaxation burst
    KIND_SHOT = 2,    // a shooting monster's shot
    KIND_PORTAL = 3,
    KIND_PILL = 4,
    KIND_POWERUP = 5,
};

// Tile types.
enum {
    TILE_FLOOR = 0,
    TILE_WALL = 1,
    TILE_WEAK_WALL = 2,  // broken by bursts and shots
};

struct Tile {
    int type = TILE_FLOOR;
    bool infected = false;
    int spreadTimer = rules::kFreshSpreadTimer;  // ticks to the next spreading attempt while infected
};

// One record serves every kind; fields a kind does not use keep the
// values its creator stored.
struct Object {
    int kind = 0;
    float x = 0, y = 0;    // tile units
    float dx = 0, dy = 0;  // tile units per tick
    int hits = 2;          // monster hit points
    int life = 1;          // bullet lifetime
    int delay = 0;         // monster idle countdown
    int variant = 0;       // monster type: index into monsterAnims
    int cooldown = 0;      // shooter's countdown to the next shot
};

// Rules shared by the player control, the objects and the contacts.
constexpr int kFlashTicks = 50;          // a tint's length after a harmful or helpful event
constexpr float kBodyRadius = 0.4f;      // half-side of the square a mover occupies
constexpr float kMuzzleDistance = 0.1f;  // bursts and shots start this far ahead
constexpr float kTurnPerTick = 2.0f;     // degrees per tick of an arrow key
constexpr float kStepLength = 0.1f;      // tile units per tick of a movement key
constexpr int kDeathTicks = 200;         // the breakdown fade a map starts with

// Weapons.
enum {
    WEAPON_NONE = 0,    // a bad power-up: no firing
    WEAPON_SINGLE = 1,  // the normal state
    WEAPON_TRIPLE = 2,  // a good power-up: three bursts per shot
};

// A burst or a shot; every other field keeps the value a new Object has.
inline Object MakeBullet(int kind, float x, float y, float dx, float dy, int life)
{
    Object o;
    o.kind = kind;
    o.x = x;
    o.y = y;
    o.dx = dx;
    o.dy = dy;
    o.life = life;
    return o;
}

// What one tick did to the attempt at the map.
enum class TickResult {
    Played,       // play goes on
    MapFinished,  // the player reached a portal and the progression entered a map
    Retried,      // the breakdown ran out and the map started over
    GameWon,      // the player reached a portal and the progression had no map left
};

// The sound effects of the rules.
enum class SoundEffect {
    Hit,      // a burst hits a monster
    WallHit,  // a burst or shot hits a wall
};

// What took calmness from the player, for whoever shows it.
enum class Harm {
    Touch,  // a soul touching the player
    Shot,   // a shooter's shot
    Virus,  // green floor underfoot
};

class Level;

// A second answer to what the tick asks of the world, slower and plainer
// than the tick's own: every object and every tile walked with simple
// loops. The tick takes it in place of its own wherever one is set, so the
// fast paths can be checked against it tick by tick.
class TickOracle {
public:
    virtual void SpreadVirus(Level& level) = 0;
    virtual void HandleContacts(Level& level) = 0;
    virtual bool SeesPlayer(const Level& level, const Object& monster) = 0;

protected:
    ~TickOracle() = default;
};

// Where play goes when a map ends. Whoever runs the world hands one to
// every tick, which calls it where the rules change the map: right after
// the portal is reached, before the breakdown's check and the tick's
// input, which then play on the map entered. The game and its demos go
// through the list in order, as these do; a tool may lead elsewhere.
class Progression {
public:
    virtual ~Progression() = default;
    // The player reached a portal: enters the map play goes on with
    // (Level::NextMap). False when none is left: the game is won, and the
    // tick ends there.
    virtual bool MapFinished(Level& level);
    // The breakdown ran out: the same map again (Level::RetryMap).
    virtual void BreakdownOver(Level& level);
};

// What the world tells whoever runs it, as it happens. The rules never
// touch the settings, the speakers or the screen; the game, the demo code
// and the tools each listen for what they need.
class WorldEvents {
public:
    virtual ~WorldEvents() = default;
    virtual void Sound(SoundEffect) {}
    // The attempt ends in this tick (MapFinished or Retried): called
    // before the map changes, while the world still shows how it ended.
    // The game saves its progress here, before the next map loads.
    virtual void AttemptEnded(const Level&, TickResult) {}
    // Calmness was taken this tick; (fromX, fromY) is where the harm came
    // from: the soul, the way the shot flew in from, or the player's own
    // place for the floor. Only told, never changing the world.
    virtual void Harmed(const Level&, Harm, float /*fromX*/, float /*fromY*/) {}
};

// Everything the rules read or write, and nothing else. The digest takes
// it through one list of its fields (digest.cpp), where naming a field is
// hashing it: a field added here does not build until the list names it.
struct WorldState {
    int width = 0;
    int height = 0;
    int exitX = 0;  // tile of the nearest portal, for the arrow
    int exitY = 0;
    bool hasExit = false;
    std::vector<Tile> tiles;  // row-major, width * height
    std::list<Object> objects;
    std::list<std::string> maps;
    Anim portalAnim;
    Anim pillAnim;
    Anim powerAnim;
    std::vector<Anim> monsterAnims;
    float playerX = 2.5f;
    float playerY = 2.5f;
    float playerAngle = 0.0f;  // degrees; 0 looks toward increasing y
    float calmness = 1.0f;     // the player's health, 0 to 1
    int stressFlash = 0;       // ticks of red tint
    int calmFlash = 0;         // ticks of green tint
    int deathTimer = 200;      // ticks left of the breakdown fade
    int weapon = WEAPON_SINGLE;
    int weaponTimer = 0;       // ticks left of a power-up's weapon change
    // Ticks until the next burst may leave. It runs on across map changes
    // and retries: a cooldown running at a level change carries over.
    int timeToBullet = 0;
    // Every random number of the rules comes from here: the virus and the
    // stress wobble share it.
    Random random;
    // Position in maps of the map to load next; set by the first map entered.
    std::list<std::string>::iterator current;
    bool currentSet = false;
    // Maps loaded so far (a retry counts too): the main loop and the tools
    // notice a map change by it.
    int mapLoads = 0;
};

// The world: the map being played, its objects, the player, and the rules
// that run them tick by tick. Its resources for drawing and sound are the
// assets' (assets.h), made as the world's one loader (LoadWorld) reads the
// manifest.
class Level : public WorldState {
public:
    // An empty world: no maps, no map loaded.
    Level() = default;
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // Tile units to GL units; the world's axes run opposite the map's.
    static constexpr float tileSize = -3.0f;

    // Index of cell (x, y) in tiles, or -1 outside the map.
    int toData(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return -1;
        return y * width + x;
    }

    // Loading and progression. A map file is read by the reader whoever
    // built the world handed in, then laid out by LoadMapImage.
    void LoadBitmapMap(const char* filename);
    void LoadMapImage(const MapImage& image);
    const MapReader* mapReader = nullptr;
    // The one way through the list, for the game, the demos and the tools.
    // Each loads its map fully (the file, then its monsters' animations
    // checked) or throws what the load throws. A false return means the
    // list has run out: the game is won and nothing more was loaded.
    //
    // Map n of the list (from 1; less is 1) as the game resumes a saved
    // game: the first map, then each after it up to n, in turn.
    bool EnterMap(int n);
    // The map after the one loaded last (the first, before any).
    bool NextMap() { return LoadNextMap(0); }
    // The map loaded last again after a breakdown: calm, with the whole
    // breakdown fade, the power-up lost with the life. False only for an
    // empty list.
    bool RetryMap();
    // The first map: the pause menu's Restart.
    bool RestartMap() { return LoadNextMap(-1); }
    // Place in the list of the map being played, from 1; 0 before the first load.
    int MapNumber() const;

    // Virus.
    void SpreadVirus();
    void InfectNeighbors(int x, int y);
    bool OnVirus(float x, float y, float r) const;

    // Player control, from one tick of the player's input.
    void HandleInput(const TickInput& input);
    // The breakdown has run out: the tick starts the map over.
    bool BreakdownOver() const { return deathTimer <= 0; }

    // One logic tick: the world settled, the virus, the objects with their
    // contacts, the progression where a map ends, then the player. Throws
    // what a map load throws.
    TickResult RunTick(const TickInput& input, Progression& progression)
    {
        Settle();
        return RunUnsettledTick(input, progression);
    }
    // The tick without settling the world first: for replaying the demo
    // files that mark where the game drew a frame, which settled the world
    // then and only then.
    TickResult RunUnsettledTick(const TickInput& input, Progression& progression);
    // Where the sounds and the end of an attempt go; none by default.
    WorldEvents* events = nullptr;

    // The tick asks "what is near this point?" through a grid of object
    // buckets, runs the virus's countdowns in memory order (only its
    // spreads follow the column scan) and ends a sight walk at the first
    // wall. With an oracle set, the oracle answers those instead and the
    // grid stays unused: what the fast paths are checked against.
    TickOracle* oracle = nullptr;
    ObjectBuckets buckets;

    // Collision and sight.
    bool Hitting(float x, float y, float r) const;
    bool OnMonster(float x, float y) const;
    void Collide(float oldX, float& x, float oldY, float& y, float r);
    bool SeesPlayer(const Object& monster);

    // Object simulation and contacts. HandleObjects stops at a portal the
    // player reached and says so; the contacts are not looked at then.
    bool HandleObjects();
    void HandleContacts();
    bool TouchPlayer(Object& o);
    // A burst hits the monster: true when that calmed it. The burst is
    // gone either way; the monster too when this is true.
    bool BurstHits(Object& monster);

    // What every tick starts with: a negative deathTimer stored as 0 and the
    // objects sorted far to near, the order in which the rules visit them.
    // Settling a settled world changes nothing.
    void Settle();
    // How far ahead of the player a point lies along the view.
    float zDist(float x, float y) const;

private:
    // Settle's working list: each object's depth, worked out once.
    struct Depth {
        float z;
        std::list<Object>::iterator object;
    };
    std::vector<Depth> depths_;

    // 0 next, 1 again, -1 first; what the progression's calls share.
    bool LoadNextMap(int mode);

    void Play(SoundEffect effect)
    {
        if (events)
            events->Sound(effect);
    }
    void Tell(Harm harm, float fromX, float fromY) const
    {
        if (events)
            events->Harmed(*this, harm, fromX, fromY);
    }
};

// The points the line-of-sight walk visits from (x1, y1) to (x2, y2): those
// of Allegro's do_line, in its order. For the tests that hold the two equal.
void WalkLinePoints(int x1, int y1, int x2, int y2, std::vector<std::pair<int, int>>& points);
