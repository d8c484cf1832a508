// The game's side of the world's events: the sounds through the speakers,
// the progress into virus.cfg, and the congratulation at the end.
#pragma once

#include <functional>

#include "sim/level.h"

class Assets;
struct Cues;

class GameEvents : public WorldEvents {
public:
    // With saveProgress false (a demo playing back) only the sounds play.
    GameEvents(const Assets& assets, bool saveProgress) : assets_(assets), saveProgress_(saveProgress) {}
    void Sound(SoundEffect effect) override;
    // A finished map counts in "Level" before the next one loads, so the
    // progress is on disk even if that load ends the game.
    void AttemptEnded(const Level& level, TickResult how) override;
    // Harms go to the cues the picture shows, when there are any.
    void Harmed(const Level& level, Harm harm, float fromX, float fromY) override;
    Cues* cues = nullptr;
    // A level pack's progress goes here instead of into "Level", with the
    // world as the finished map (or the last, when won) left it.
    std::function<void(const Level&, TickResult)> countFinished;

private:
    const Assets& assets_;
    bool saveProgress_;
};

// The text the game ends with when the last map is finished.
extern const char* const kCongratulation;

// Past the last map: "Level" goes back to 0, so that the next run starts
// from the first map. The game then ends by showing kCongratulation the
// way it shows a fatal error.
void WinGame();
