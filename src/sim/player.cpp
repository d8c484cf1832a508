// Player control: turning, the stress wobble, walking and firing
// relaxation bursts. Runs last in every logic tick.
#include <cmath>
#include <cstdint>

#include "sim/input.h"
#include "sim/level.h"
#include "sim/rules.h"

namespace {
using rules::kBurstLife;
using rules::kBurstSpeed;
using rules::kFireCooldown;
using rules::kSideBurstSpread;

// Stress wobble: one tick in eight (r % 8 == 1) may jolt the heading by up
// to +-5 degrees at calmness 0, scaled by the square of the stress.
const int kWobbleOneIn = 8;
const int kWobbleDraw = 1;
const int kWobbleSpread = 101;  // r % 101 - 50: -50 to +50
const int kWobbleCentre = 50;
const float kWobbleScale = 0.1f;

}  // namespace

void Level::HandleInput(const TickInput& input)
{
    if (input.Held(ACTION_TURN_RIGHT))
        playerAngle += kTurnPerTick;
    if (input.Held(ACTION_TURN_LEFT))
        playerAngle -= kTurnPerTick;

    // The wobble draws on every tick, so the virus and the wobble always
    // share the generator the same way.
    if (random.Next() % kWobbleOneIn == kWobbleDraw) {
        float stress = 1.0f - calmness;
        playerAngle += (random.Next() % kWobbleSpread - kWobbleCentre) * stress * stress * kWobbleScale;
    }

    // The turn the player asked for, the sensitivity applied where the
    // input was made.
    playerAngle += static_cast<float>(input.turn) * kDegreesPerTurnStep;

    float radians = static_cast<float>(playerAngle * M_PI / 180.0);
    float sinA = std::sin(radians);
    float cosA = std::cos(radians);
    float forwardX = -sinA, forwardY = cosA;
    float sideX = cosA, sideY = sinA;

    int forward = input.Held(ACTION_FORWARD) - input.Held(ACTION_BACK);
    int side = input.Held(ACTION_STEP_LEFT) - input.Held(ACTION_STEP_RIGHT);
    float oldX = playerX, oldY = playerY;
    playerX += kStepLength * forward * forwardX + kStepLength * side * sideX;
    playerY += kStepLength * forward * forwardY + kStepLength * side * sideY;
    Collide(oldX, playerX, oldY, playerY, kBodyRadius);

    // A bad power-up stops the cooldown as well as the firing.
    if (weapon <= WEAPON_NONE)
        return;
    if (timeToBullet-- >= 0)
        return;
    if (!input.Held(ACTION_FIRE))
        return;

    timeToBullet = kFireCooldown;
    Object burst = MakeBullet(KIND_BURST, playerX + kMuzzleDistance * forwardX,
                              playerY + kMuzzleDistance * forwardY, kBurstSpeed * forwardX,
                              kBurstSpeed * forwardY, kBurstLife);
    objects.push_back(burst);
    if (weapon == WEAPON_TRIPLE) {
        for (int sign : {-1, 1}) {
            Object outer = burst;
            outer.dx = kBurstSpeed * forwardX + sign * kSideBurstSpread * sideX;
            outer.dy = kBurstSpeed * forwardY + sign * kSideBurstSpread * sideY;
            objects.push_back(outer);
        }
    }
}
