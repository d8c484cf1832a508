// What a gameplay test drives and watches: the tick input the player
// control reads (keys, fire button, mickeys), and every sound effect the
// game plays for the world. Also gives a level built without resources the
// animations and samples the simulation touches.
#pragma once

#include <allegro.h>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "app/progress.h"
#include "platform/mapfiles.h"
#include "platform/readinput.h"
#include "platform/sound.h"
#include "render/assets.h"
#include "render/renderer.h"
#include "sim/level.h"

struct PlayedEffect {
    SAMPLE* sample;
    int volume;
};

class PlayRig {
public:
    PlayRig()
    {
        // Two short silent samples for the effects.
        assets.hitSample = create_sample(8, 0, 11025, 16);
        assets.hit2Sample = create_sample(8, 0, 11025, 16);
        effects().clear();
        savedSink_ = effectSink;
        effectSink = Record;
    }
    ~PlayRig() { effectSink = savedSink_; }
    PlayRig(const PlayRig&) = delete;
    PlayRig& operator=(const PlayRig&) = delete;

    // The level's events go where the game sends them: its sounds to the
    // speakers (here, the record), its finished maps into "Level", and
    // what the picture would tell of them to the cues.
    void Listen(Level& level)
    {
        events_.reset(new GameEvents(assets, true));
        events_->cues = &cues;
        level.events = events_.get();
    }
    Cues cues;

    // Keys by Allegro scancode, as a player holds them, read through the
    // default bindings.
    void Hold(int scancode, bool down = true)
    {
        if (down)
            keys_.insert(scancode);
        else
            keys_.erase(scancode);
    }
    void HoldFireButton(bool down = true) { fireButton_ = down; }
    void ReleaseAll()
    {
        keys_.clear();
        fireButton_ = false;
    }
    // Horizontal mouse movement that the next tick will see.
    void MoveMouse(int mickeys) { mickeys_ += mickeys; }
    // The player's sensitivity, which the input is made with, as the game
    // makes it.
    int sensitivity = 0;
    // This tick's input: the actions of what is held, and the movement
    // since the last tick as a turn.
    TickInput Input()
    {
        TickInput now;
        for (int scancode : keys_)
            now.actions |= ActionForKey(scancode);
        if (fireButton_)
            now.actions |= ACTION_FIRE;
        now.turn = MouseTurn(sensitivity, mickeys_);
        mickeys_ = 0;
        return now;
    }
    const std::vector<PlayedEffect>& Effects() const { return effects(); }
    Assets assets;  // the effects' samples
    int Played(SAMPLE* sample) const
    {
        int n = 0;
        for (const PlayedEffect& e : effects())
            n += e.sample == sample;
        return n;
    }

private:
    static std::vector<PlayedEffect>& effects()
    {
        static std::vector<PlayedEffect> played;
        return played;
    }
    static void Record(SAMPLE* sample, int volume) { effects().push_back({sample, volume}); }

    std::set<int> keys_;
    bool fireButton_ = false;
    int mickeys_ = 0;
    void (*savedSink_)(SAMPLE*, int) = nullptr;
    std::unique_ptr<GameEvents> events_;
};

// One tick as the game runs it: the maps in order, and past the last
// portal the game is won.
inline TickResult GameTick(Level& level, const TickInput& input = TickInput())
{
    Progression inOrder;
    TickResult result = level.RunTick(input, inOrder);
    if (result == TickResult::GameWon)
        WinGame();
    return result;
}

// Two-frame animations for the portal, the pill, the power-up and two
// monster variants, held on frame 0 for a long time, and the game's map
// reader.
inline void EquipLevel(Level& level)
{
    level.mapReader = &SharedMapFiles();
    const int kLongDelay = 100000;
    auto equip = [&](Anim& anim) {
        anim.frameCount = 2;
        anim.frameDelay = kLongDelay;
        anim.countdown = kLongDelay;
        anim.frame = 0;
        anim.loaded = true;
    };
    equip(level.portalAnim);
    equip(level.pillAnim);
    equip(level.powerAnim);
    level.monsterAnims.assign(2, Anim());
    for (Anim& anim : level.monsterAnims)
        equip(anim);
}
