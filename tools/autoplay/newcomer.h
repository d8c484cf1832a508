// The newcomer: the automatic player as someone who has never seen the
// maps. It knows only what the screen has shown it: the tiles that the
// frames drawn so far showed (the rays the renderer casts, cut by the
// fog), the things that stood on them, and the arrow's direction. It
// notices anything new a reaction time late, explores toward the arrow
// through what it has seen, and after a breakdown plays the map again
// remembering what it saw. Walking, turning, aiming and firing are the
// expert's (bot.h), played on the world as the newcomer believes it, with
// a person's limits on top: what was seen long ago or only in passing is
// forgotten, the way on is picked by eye from what is in view and
// remembered and kept to, a fork makes it stop and think, a turn of the
// arrow keys runs on a little, and an aimed burst now and then goes wide.
// What is left to chance comes from the run's own generator, seeded per
// run, so that a seed plays the same every time.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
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

    // A tile seen this many ticks in all is remembered for kFadeTicks; one
    // seen for a single frame only for kGlimpseTicks. Forgotten tiles are
    // unknown again: believed wall, to be looked at anew.
    static constexpr int kFadeTicks = 1875;     // half a minute of play
    static constexpr int kGlimpseTicks = 375;   // six seconds: a glance along a side way
    static constexpr int kWellSeenTicks = 125;  // two seconds in view fixes a tile
    // A soul not seen for this long is no longer where the mind puts it.
    static constexpr int kSoulOutOfMindTicks = 188;  // three seconds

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
    void Fade();
    void Follow(const Object& o);
    void RebuildObjects(const Level& world);

    Level believed_;
    bool started_ = false;
    int worldWidth_ = 0, worldHeight_ = 0;
    int tick_ = 0;
    std::vector<char> known_;
    std::vector<int> lastSeen_;  // tick a tile was last in view, per believed tile
    std::vector<int> seenFor_;   // ticks it was in view in all, up to kWellSeenTicks
    std::deque<Frame> frames_;
    std::vector<Track> tracks_;
    bool arrow_ = false;
    float arrowFromX_ = 0, arrowFromY_ = 0, arrowDirX_ = 0, arrowDirY_ = 0;
    ViewRays rays_;
};

class Newcomer {
public:
    // A person's limits, each with the reason for its size.
    //
    // At a tile where three or more ways part, a person stops to think
    // (the maze's walls all look alike): between a quarter and one and a
    // half seconds, at each new fork.
    static constexpr int kHesitateMinTicks = 16;
    static constexpr int kHesitateMaxTicks = 94;
    // An arrow key is let go a moment late: a turn runs on by up to this
    // many ticks (2 degrees each) before the person notices and stops.
    static constexpr int kTurnRunOnTicks = 3;
    // One aimed burst in this many is fired with the hand still moving:
    // the turn goes on 3 to 5 ticks (6 to 10 degrees) past the soul first,
    // enough to miss a soul a few tiles off.
    static constexpr int kMissOneIn = 4;
    static constexpr int kMissMinTicks = 3;
    static constexpr int kMissMaxTicks = 5;
    // The way on, once picked, is kept for at least this long unless it
    // is seen to be closed: a person does not weigh every unseen corner
    // again at every step.
    static constexpr int kKeepWayTicks = 625;  // ten seconds
    // Picking the way by eye, among the openings at the edge of what was
    // seen: the nearer, in a straight line, the likelier; one toward the
    // arrow wins over one aside by this many tiles for each radian off it;
    // and a guess of up to kGuessTiles tiles more or less blurs the choice,
    // for in a maze of alike walls which opening leads on cannot be read
    // off the picture. Sized against the play-test (docs/campaign.md).
    static constexpr float kOffArrowTiles = 1.0f;
    static constexpr float kGuessTiles = 10.0f;

    explicit Newcomer(unsigned seed = 1) : random_(seed) {}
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
    // Where the portal may be: any unseen tile next to what was seen. One
    // of them, picked by eye and kept to (kKeepWayTicks), becomes a
    // believed portal.
    void PlaceGoals();
    // A person's hands and doubts on the expert's keys.
    void Hesitate(TickInput& input);
    void RunOnTurn(TickInput& input);
    void MissNowAndThen(TickInput& input);
    // Uniform in [0, 1) and in [low, high], from the run's generator only
    // (the standard distributions differ between libraries).
    float Chance();
    int Between(int low, int high);
    // Turns toward the first unseen tile of the way when it is near.
    void LookAhead(TickInput& input);
    // Standing on green floor with nowhere seen to go: steps off it.
    void LeaveTheGreen(TickInput& input);

    Memory memory_;
    Bot bot_;
    const char* activity_ = "wait";
    std::mt19937 random_;
    int ticks_ = 0;
    int way_ = -1;             // believed tile of the way picked, or -1
    int wayPicked_ = 0;        // tick it was picked
    int forkTile_ = -1;        // the fork last thought over
    int hesitateLeft_ = 0;
    int lastTurn_ = 0;         // -1 left, 1 right, 0 none, the tick before
    int runOnLeft_ = 0;
    int missLeft_ = 0, missTurn_ = 0;
};
