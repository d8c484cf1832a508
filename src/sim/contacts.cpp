// The contact pass, last in every tick: the player touching objects, and
// relaxation bursts meeting monsters.
#include "sim/level.h"
#include "sim/rules.h"

#include <algorithm>
#include <cmath>
#include <vector>


namespace {
using rules::kBadPowerFrame;
using rules::kChillFrame;
using rules::kChillPill;
using rules::kGoodPowerFrame;
using rules::kMonsterBite;
using rules::kPanicPill;
using rules::kPowerTicks;
using rules::kShotBite;
using rules::kStunTicks;
using rules::kTouch;

bool Touching(float ax, float ay, float bx, float by)
{
    return std::fabs(ax - bx) < kTouch && std::fabs(ay - by) < kTouch;
}

// Ticks of a shot's flight taken back to tell where it came from.
const float kShotTrail = 10;
}  // namespace

// The player touching O: true when O is taken and leaves the list.
bool Level::TouchPlayer(Object& o)
{
    if (!Touching(o.x, o.y, playerX, playerY))
        return false;
    // Pickups and shots need a player still standing: with calmness gone
    // they stay where they are.
    switch (o.kind) {
    case KIND_MONSTER:
        // Not clamped here; the next tick pins calmness at 0.
        stressFlash = kFlashTicks;
        calmness -= kMonsterBite;
        Tell(Harm::Touch, o.x, o.y);
        return false;
    case KIND_PILL:
        if (calmness <= 0)
            return false;
        if (pillAnim.frame == kChillFrame) {
            calmness += kChillPill;
            if (calmness > 1.0f)
                calmness = 1.0f;
            calmFlash = kFlashTicks;
        } else {
            calmness -= kPanicPill;
            if (calmness < 0)
                calmness = 0;
            stressFlash = kFlashTicks;
        }
        return true;
    case KIND_SHOT:
        if (calmness <= 0)
            return false;
        calmness -= kShotBite;
        if (calmness < 0)
            calmness = 0;
        stressFlash = kFlashTicks;
        // It came from behind where it is now, against its flight.
        Tell(Harm::Shot, o.x - o.dx * kShotTrail, o.y - o.dy * kShotTrail);
        return true;
    case KIND_POWERUP:
        if (calmness <= 0)
            return false;
        if (powerAnim.frame == kBadPowerFrame) {
            weapon = WEAPON_NONE;
            weaponTimer = kPowerTicks;
            stressFlash = kFlashTicks;
        } else if (powerAnim.frame == kGoodPowerFrame) {
            weapon = WEAPON_TRIPLE;
            weaponTimer = kPowerTicks;
            calmFlash = kFlashTicks;
        }
        return true;
    default:
        return false;
    }
}

bool Level::BurstHits(Object& monster)
{
    Play(SoundEffect::Hit);
    if (--monster.hits == 0)
        return true;
    monster.delay = kStunTicks;
    return false;
}

void Level::HandleContacts()
{
    if (oracle) {
        oracle->HandleContacts(*this);
        return;
    }
    // Only a monster and a burst can hit each other, so only they go into
    // the grid, numbered by their place in the list. Each object is then
    // compared with the few of the other kind near it that come after it,
    // in list order: the same pairs, met in the same order, as when every
    // object is compared with everything after it.
    std::vector<std::list<Object>::iterator> order;
    order.reserve(objects.size());
    buckets.Reset(width, height);
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        if (it->kind == KIND_MONSTER || it->kind == KIND_BURST)
            buckets.Add(&*it, static_cast<int>(order.size()));
        order.push_back(it);
    }
    std::vector<char> present(order.size(), 1);
    auto remove = [&](int k) {
        objects.erase(order[k]);
        present[k] = 0;
    };
    // The later objects of `kind` in contact with o, in list order.
    std::vector<int> met;
    auto meet = [&](const Object& o, int k, int kind) {
        met.clear();
        buckets.AnyNear(o.x, o.y, kTouch, [&](int slot) {
            const Object& p = *buckets.object(slot);
            int j = buckets.order(slot);
            if (j > k && present[j] && p.kind == kind && Touching(o.x, o.y, p.x, p.y))
                met.push_back(j);
            return false;
        });
        std::sort(met.begin(), met.end());
    };

    for (int k = 0; k < static_cast<int>(order.size()); ++k) {
        if (!present[k])
            continue;
        Object& o = *order[k];
        if (TouchPlayer(o)) {
            remove(k);
            continue;
        }
        if (o.kind == KIND_MONSTER) {
            // Every burst in contact hits, until the monster is calmed.
            meet(o, k, KIND_BURST);
            for (int j : met) {
                remove(j);
                if (BurstHits(o)) {
                    remove(k);
                    break;
                }
            }
        } else if (o.kind == KIND_BURST) {
            // The burst is gone at its first hit.
            meet(o, k, KIND_MONSTER);
            if (met.empty())
                continue;
            int j = met.front();
            if (BurstHits(*order[j]))
                remove(j);
            remove(k);
        }
    }
}
