// Object simulation: one logic tick of everything but the player's input.
// Animations, tint and weapon timers, the virus's bite, the breakdown
// countdown, then every object moves in list order; the contact pass ends
// the tick.
#include "sim/level.h"
#include "sim/rules.h"

#include <cmath>


namespace {
using rules::kChaserSpeed;
using rules::kPortalReach;
using rules::kShooterSlowdown;
using rules::kShooterVariant;
using rules::kShotCooldown;
using rules::kShotLife;
using rules::kShotSpeed;
using rules::kVirusBite;
}  // namespace

bool Level::HandleObjects()
{
    for (Anim& anim : monsterAnims)
        anim.Tick();
    portalAnim.Tick();
    pillAnim.Tick();
    powerAnim.Tick();

    // The tints keep counting below 0; only positive values show.
    --calmFlash;
    --stressFlash;
    if (weaponTimer-- <= 0)
        weapon = WEAPON_SINGLE;

    if (OnVirus(playerX, playerY, kBodyRadius)) {
        stressFlash = kFlashTicks;
        calmness -= kVirusBite;
        Tell(Harm::Virus, playerX, playerY);
    }
    if (calmness <= 0) {
        --deathTimer;
        calmness = 0;
    }

    // The monsters' collision probes ask the grid while the pass keeps it up
    // to date: monsters are the only things in it, none comes or goes
    // during the pass, and each one is filed again wherever it moves.
    struct GridInUse {
        ObjectBuckets& buckets;
        ~GridInUse() { buckets.active = false; }
    } gridInUse{buckets};
    if (!oracle) {
        buckets.Reset(width, height);
        for (Object& o : objects)
            if (o.kind == KIND_MONSTER)
                buckets.Add(&o, 0);
        buckets.active = true;
    }
    // The pass meets the monsters in the order they were filed.
    int monsterSlot = 0;

    bool portalSeen = false;
    float nearestPortal = 0;
    // Objects appended during the walk (shots) are reached by it too.
    for (auto it = objects.begin(); it != objects.end();) {
        Object& o = *it;
        switch (o.kind) {
        case KIND_BURST:
        case KIND_SHOT: {
            o.x += o.dx;
            o.y += o.dy;
            int index = toData(static_cast<int>(o.x), static_cast<int>(o.y));
            if (o.life-- < 0) {
                it = objects.erase(it);
                continue;
            }
            // Outside the map, or over floor, it flies on.
            if (index < 0 || tiles[index].type == TILE_FLOOR)
                break;
            if (tiles[index].type == TILE_WEAK_WALL)
                tiles[index].type = TILE_FLOOR;
            Play(SoundEffect::WallHit);
            it = objects.erase(it);
            continue;
        }
        case KIND_MONSTER: {
            int slot = monsterSlot++;
            // Stunned, or out of sight: the monster neither moves nor
            // counts down to its next shot.
            if (--o.delay >= 0)
                break;
            if (!SeesPlayer(o))
                break;
            float oldX = o.x, oldY = o.y;
            float theta = std::atan2(playerY - o.y, playerX - o.x);
            float ux = std::cos(theta), uy = std::sin(theta);
            if (o.variant == kShooterVariant) {
                ux *= kShooterSlowdown;
                uy *= kShooterSlowdown;
            }
            o.x += kChaserSpeed * ux;
            o.y += kChaserSpeed * uy;
            // Its own probes see it where its step took it, as in the list.
            if (buckets.active)
                buckets.Update(slot);
            Collide(oldX, o.x, oldY, o.y, kBodyRadius);
            if (buckets.active)
                buckets.Update(slot);
            if (o.variant == kShooterVariant && o.cooldown-- <= 0) {
                o.cooldown = kShotCooldown;
                objects.push_back(MakeBullet(KIND_SHOT, o.x + kMuzzleDistance * ux, o.y + kMuzzleDistance * uy,
                                             kShotSpeed * ux, kShotSpeed * uy, kShotLife));
            }
            break;
        }
        case KIND_PORTAL: {
            float ddx = o.x - playerX, ddy = o.y - playerY;
            float distance2 = ddx * ddx + ddy * ddy;
            // The map is finished: the tick goes on with the next one
            // (RunTick), once whoever runs the world has saved the progress.
            if (distance2 < kPortalReach && calmness > 0)
                return true;
            // The arrow points at the nearest portal; on a tie the earlier.
            if (!portalSeen || distance2 < nearestPortal) {
                portalSeen = true;
                nearestPortal = distance2;
                exitX = static_cast<int>(o.x);
                exitY = static_cast<int>(o.y);
            }
            break;
        }
        default:
            // Pills and power-ups wait for the player.
            break;
        }
        ++it;
    }

    buckets.active = false;
    HandleContacts();
    return false;
}
