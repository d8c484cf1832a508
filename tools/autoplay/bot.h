// The automatic player: chooses, tick by tick, the keys a player would hold
// to get to the portal of the loaded map. It reads the world the way a
// player reads the screen (where the walls, the souls, the shots, the
// green floor and the flickering pickups are) and answers with a TickInput
// that holds only the keys a player has: walking, strafing, turning with
// the arrow keys and firing. It never moves the mouse and never draws from
// rand(), so it leaves the game's random numbers alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/input.h"

class Level;

// Where one tick of these walking keys (ACTION_FORWARD, _BACK, _STEP_LEFT,
// _STEP_RIGHT) takes the player at this heading, through the game's own
// collision: the player moves first, then out of what it overlaps, its own
// body left out by its new place, as the player control does. The level
// is as it was after.
void StepTo(Level& level, float angle, uint16_t keys, float& x, float& y);

class Bot {
public:
    // The keys for the next tick. Level is not const only because the
    // game's own Collide and line-of-sight walk are not; the bot changes
    // nothing in it.
    TickInput Decide(Level& level);

    // What the last decision was about, for traces: "walk", "fight",
    // "wall", "wait" or "stuck".
    const char* Activity() const { return activity_; }
    // The tiles of the last route planned, from the player's to the goal.
    const std::vector<int>& Route() const { return route_; }

    // For the route only: which tiles are known, per tile (row-major, as
    // the level's tiles); null when all are. The newcomer points it at what
    // it has seen. It believes the rest to be wall, so that it walks only
    // where it has looked, but the route may cross them as floor, each
    // adding `unknownCost` ticks of walking to the route's cost.
    const std::vector<char>* known = nullptr;
    float unknownCost = 0;

    struct Soul;

private:
    struct Point {
        float x = 0, y = 0;
    };

    std::vector<Soul> SizeUpSouls(Level& level) const;
    bool Ignored(const Soul& soul) const;
    const Soul* ChooseTarget(const std::vector<Soul>& souls);
    // The heading to turn to.
    float Look(const Level& level, const Soul* target) const;
    // The walking keys for this tick; `place` gets where they lead.
    uint16_t Walk(Level& level, const std::vector<Soul>& souls, const Soul* target, float angle, Point carrot,
                  Point& place);
    bool Fire(Level& level, const std::vector<Soul>& souls, const Soul* target, float desired, float angle,
              Point place);

    void ForecastVirus(const Level& level);
    // Infection risk of tile i when the player gets there `ticks` from now:
    // 0 safe to 1 surely infected.
    float VirusRisk(int i, float ticks) const;
    // Dijkstra over the tiles from the sources: walking ticks plus what the
    // way costs. From the player it reckons with the time of arrival (the
    // virus forecast, the pickups' faces); toward a portal it takes the
    // floor as it is.
    // With `wanted`, it stops once those tiles are settled: only their
    // costs are then final.
    void Search(Level& level, const std::vector<int>& sources, bool fromPlayer, std::vector<float>& cost,
                std::vector<int>& from, const std::vector<char>* wanted = nullptr) const;
    void PlanRoute(Level& level);
    Point Carrot(Level& level);
    float PanicPillCost() const;
    float BadPowerCost() const;

    int width_ = 0, height_ = 0;
    std::vector<float> early_;  // earliest tick from now the tile can be infected
    std::vector<int> route_;    // tiles from the player's to the goal
    std::vector<char> soulAt_, pillAt_, powerAt_;  // what stands on each tile
    int wallTarget_ = -1;       // breakable wall on the route to shoot next
    int committed_ = -1;        // route tile being walked to from a tile's centre
    int goalPill_ = -1;         // tile of the pill the route leads to, or -1
    float calmValue_ = 0;       // ticks of walking one unit of calmness is worth
    bool soulsLeft_ = false;
    const char* activity_ = "walk";
    int ticks_ = 0;
    Point lastPlace_;
    float targetX_ = 0, targetY_ = 0;  // the soul faced last
    int targetSeen_ = -1000;            // tick it was last seen
    int blockedAim_ = 0;                // ticks faced without a burst able to reach it
    float ignoreX_ = 0, ignoreY_ = 0;   // a soul out of the bursts' reach
    int ignoreUntil_ = 0;
    int stillTicks_ = 0;
};
