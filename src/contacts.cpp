// The contact pass, last in every tick: the player touching objects, and
// relaxation bursts meeting monsters.
#include "level.h"

#include <cmath>
#include <iterator>

#include "sound.h"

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
}  // namespace

void Level::HandleContacts()
{
    for (auto it = objects.begin(); it != objects.end();) {
        Object& o = *it;
        bool taken = false;
        // Pickups and shots need a player still standing: with calmness
        // gone they stay where they are.
        if (Touching(o.x, o.y, playerX, playerY)) {
            switch (o.kind) {
            case KIND_MONSTER:
                // Not clamped here; the next tick pins calmness at 0.
                stressFlash = kFlashTicks;
                calmness -= kMonsterBite;
                break;
            case KIND_PILL:
                if (calmness <= 0)
                    break;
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
                taken = true;
                break;
            case KIND_SHOT:
                if (calmness <= 0)
                    break;
                calmness -= kShotBite;
                if (calmness < 0)
                    calmness = 0;
                stressFlash = kFlashTicks;
                taken = true;
                break;
            case KIND_POWERUP:
                if (calmness <= 0)
                    break;
                if (powerAnim.frame == kBadPowerFrame) {
                    weapon = WEAPON_NONE;
                    weaponTimer = kPowerTicks;
                    stressFlash = kFlashTicks;
                } else if (powerAnim.frame == kGoodPowerFrame) {
                    weapon = WEAPON_TRIPLE;
                    weaponTimer = kPowerTicks;
                    calmFlash = kFlashTicks;
                }
                taken = true;
                break;
            default:
                break;
            }
        }
        if (taken) {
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
            PlayEffect(hitSample);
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
