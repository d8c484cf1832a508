// What a gameplay test drives and watches: the keys, the mouse button and
// the mickeys the player control reads, the fire cooldown, and every sound
// effect played. Also gives a level built without resources the animations
// and samples the simulation touches.
#pragma once

#include <allegro.h>
#include <cstring>
#include <vector>

#include "level.h"
#include "player.h"
#include "sound.h"

struct PlayedEffect {
    SAMPLE* sample;
    int volume;
};

class PlayRig {
public:
    PlayRig()
    {
        memset(const_cast<char*>(key), 0, KEY_MAX);
        mouse_b = 0;
        timeToBullet = 0;
        pendingMickeys() = 0;
        effects().clear();
        savedPointer_ = pointerInput;
        savedSink_ = effectSink;
        pointerInput = {ReadMickeys, Recentre};
        effectSink = Record;
    }
    ~PlayRig()
    {
        memset(const_cast<char*>(key), 0, KEY_MAX);
        mouse_b = 0;
        pointerInput = savedPointer_;
        effectSink = savedSink_;
    }
    PlayRig(const PlayRig&) = delete;
    PlayRig& operator=(const PlayRig&) = delete;

    void Hold(int scancode, bool down = true) { key[scancode] = down ? 1 : 0; }
    void ReleaseAll() { memset(const_cast<char*>(key), 0, KEY_MAX); }
    // Horizontal mouse movement that the next reading will see.
    void MoveMouse(int mickeys) { pendingMickeys() += mickeys; }
    int PendingMickeys() const { return pendingMickeys(); }
    const std::vector<PlayedEffect>& Effects() const { return effects(); }
    int Played(SAMPLE* sample) const
    {
        int n = 0;
        for (const PlayedEffect& e : effects())
            n += e.sample == sample;
        return n;
    }

    // The pointer jumps by this much when it is put back in the middle,
    // the way a real mouse reports the jump as movement.
    static constexpr int kRecentreJump = 37;

private:
    static int& pendingMickeys()
    {
        static int pending = 0;
        return pending;
    }
    static std::vector<PlayedEffect>& effects()
    {
        static std::vector<PlayedEffect> played;
        return played;
    }
    static int ReadMickeys()
    {
        int m = pendingMickeys();
        pendingMickeys() = 0;
        return m;
    }
    static void Recentre() { pendingMickeys() += kRecentreJump; }
    static void Record(SAMPLE* sample, int volume) { effects().push_back({sample, volume}); }

    PointerInput savedPointer_{};
    void (*savedSink_)(SAMPLE*, int) = nullptr;
};

// Two-frame animations for the portal, the pill, the power-up and two
// monster variants, held on frame 0 for a long time, and two short silent
// samples for the effects.
inline void EquipLevel(Level& level)
{
    const int kLongDelay = 100000;
    auto equip = [&](Anim& anim) {
        anim.frames = {1, 2};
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
    if (!level.hitSample)
        level.hitSample = create_sample(8, 0, 11025, 16);
    if (!level.hit2Sample)
        level.hit2Sample = create_sample(8, 0, 11025, 16);
}
