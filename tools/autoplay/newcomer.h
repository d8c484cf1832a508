// The newcomer: the automatic player as someone who has never seen the
// maps. It knows only what the screen has shown it: the tiles that the
// frames drawn so far showed (the rays the renderer casts, cut by the
// fog), the things that stood on them, and the arrow's direction. It
// notices anything new a reaction time late, explores toward the arrow
// through what it has seen, and after a breakdown plays the map again
// remembering what it saw. Walking, turning, aiming and firing are the
// expert's (bot.h), played on the world as the newcomer believes it.
#pragma once

#include <deque>
#include <vector>

#include "bot.h"
#include "sim/level.h"
#include "sim/view.h"

// What the newcomer knows of one map, built up frame by frame. Tiles it has
// not seen are believed to be floor and marked unknown. Its coordinates
// are the world's shifted by kMargin, so that the edge of the believed grid
// tells nothing about the size of the map.
class Memory {
public:
    // Ticks (250 ms) from the frame that first shows something to the
    // first decision that reckons with it: what the frame after tick t
    // shows is known to the decision of tick t + kReactionTicks.
    static constexpr int kReactionTicks = 15;
    static constexpr int kMargin = 8;

    // Looks at the frame drawn of the world after its last tick: the only
    // place where the newcomer reads the world. Call it once per tick,
    // before deciding. Its own pose, calmness and weapon it knows at once
    // (they are the picture and the display); everything else joins what
    // it knows kReactionTicks later. While broken down it sees nothing.
    void See(const Level& world);
    // The map was loaded again after a breakdown: the tiles, the portal,
    // the pills and the power-ups stay remembered as last seen; the souls
    // and the shots are forgotten, since they start over.
    void StartOver();

    // The world as believed, read and written by the player that plays on
    // it; See rebuilds its objects from what was noticed.
    Level& Believed() { return believed_; }
    const Level& Believed() const { return believed_; }
    bool Known(int index) const { return index >= 0 && known_[index] != 0; }
    // Per tile of the believed grid, whether it was seen.
    const std::vector<char>& KnownTiles() const { return known_; }
    // The arrow as last noticed: where it was seen from and the way it
    // pointed (a unit vector), in believed coordinates. False before it was.
    bool Arrow(float& fromX, float& fromY, float& dirX, float& dirY) const;

    // In the world's coordinates: whether the tile is known, and its type
    // and virus as believed.
    bool KnowsTile(int x, int y, Tile& tile) const;
    // The things noticed, in the world's coordinates.
    std::vector<Object> Noticed() const;

private:
    struct SeenTile {
        int index;  // believed
        Tile tile;
    };
    // What one frame showed, waiting for the reaction time to pass.
    struct Frame {
        int tick = 0;
        std::vector<SeenTile> tiles;
        bool arrow = false;
        float fromX = 0, fromY = 0, dirX = 0, dirY = 0;
    };
    // A thing seen, followed from frame to frame while it stays in view.
    struct Track {
        const Object* key = nullptr;  // the world's object; null once the map started over
        Object seen;                  // as last seen, world coordinates
        int firstSeen = 0, lastSeen = 0;
    };

    void Start(const Level& world);
    void Apply(const Frame& frame);
    void Follow(const Object& o);
    void RebuildObjects(const Level& world);

    Level believed_;
    bool started_ = false;
    int worldWidth_ = 0, worldHeight_ = 0;
    int tick_ = 0;
    std::vector<char> known_;
    std::deque<Frame> frames_;
    std::vector<Track> tracks_;
    bool arrow_ = false;
    float arrowFromX_ = 0, arrowFromY_ = 0, arrowDirX_ = 0, arrowDirY_ = 0;
    ViewRays rays_;
};

class Newcomer {
public:
    // Sees the frame and chooses the keys for the next tick.
    TickInput Play(const Level& world);
    // The map was loaded again after a breakdown.
    void StartOver();
    // What the last choice was about, for traces: the expert's (bot.h),
    // "explore" for its walking while no portal is known, "look" while
    // turning to see the way on, "down" during a breakdown.
    const char* Activity() const { return activity_; }
    const Memory& memory() const { return memory_; }

private:
    // Where the portal may be: the unseen tiles along the arrow, else any
    // unseen tile next to what was seen. Each becomes a believed portal.
    void PlaceGoals();
    // Turns toward the first unseen tile of the way when it is near.
    void LookAhead(TickInput& input);
    // Standing on green floor with nowhere seen to go: steps off it.
    void LeaveTheGreen(TickInput& input);

    Memory memory_;
    Bot bot_;
    const char* activity_ = "wait";
};
