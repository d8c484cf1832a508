// The contact pass, last in every tick: the player touching objects, and
// relaxation bursts meeting monsters.
#include "sim/level.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>


namespace {
// Two centres touch when they differ by less than this on both axes.
const float kTouch = 0.5f;
const float kMonsterBite = 0.006f;  // per tick of touching a monster
const float kChillPill = 0.25f;
const float kPanicPill = 0.1f;
const float kShotBite = 0.1f;
const int kPowerTicks = 500;
const int kStunTicks = 20;
// Power-up and pill kinds are read off the frame their animation shows.
const int kChillFrame = 0;
const int kBadPowerFrame = 0;
const int kGoodPowerFrame = 1;

bool Touching(float ax, float ay, float bx, float by)
{
    return std::fabs(ax - bx) < kTouch && std::fabs(ay - by) < kTouch;
}

bool MonsterAndBurst(const Object& a, const Object& b)
{
    return (a.kind == KIND_MONSTER && b.kind == KIND_BURST) ||
           (a.kind == KIND_BURST && b.kind == KIND_MONSTER);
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

void Level::HandleContacts()
{
    if (referenceScans) {
        HandleContactsByScan();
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
                Play(SoundEffect::Hit);
                if (--o.hits == 0) {
                    remove(j);
                    remove(k);
                    break;
                }
                o.delay = kStunTicks;
                remove(j);
            }
        } else if (o.kind == KIND_BURST) {
            // The burst is gone at its first hit.
            meet(o, k, KIND_MONSTER);
            if (met.empty())
                continue;
            int j = met.front();
            Object& monster = *order[j];
            Play(SoundEffect::Hit);
            if (--monster.hits == 0) {
                remove(j);
                remove(k);
                continue;
            }
            monster.delay = kStunTicks;
            remove(k);
        }
    }
}

void Level::HandleContactsByScan()
{
    for (auto it = objects.begin(); it != objects.end();) {
        Object& o = *it;
        if (TouchPlayer(o)) {
            it = objects.erase(it);
            continue;
        }

        // Each pair is met once, while its earlier member is visited.
        bool gone = false;
        for (auto jt = std::next(it); jt != objects.end();) {
            Object& p = *jt;
            if (!MonsterAndBurst(o, p) || !Touching(o.x, o.y, p.x, p.y)) {
                ++jt;
                continue;
            }
            Play(SoundEffect::Hit);
            Object& monster = o.kind == KIND_MONSTER ? o : p;
            if (--monster.hits == 0) {
                objects.erase(jt);
                it = objects.erase(it);
                gone = true;
                break;
            }
            monster.delay = kStunTicks;
            if (p.kind == KIND_BURST) {
                jt = objects.erase(jt);
                continue;
            }
            it = objects.erase(it);
            gone = true;
            break;
        }
        if (!gone)
            ++it;
    }
}
