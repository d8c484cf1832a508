// The rules' figures, one group per rule. The rules and every tool that
// reasons about them (the automatic players, the soak, the verifier)
// include this, so a figure changed here changes for all of them at once.
#pragma once

namespace rules {

// Length of one tick of the world, in milliseconds: every speed and
// countdown below counts in these.
constexpr int kTickMs = 16;

// The virus: an infected tile's countdown compares the value before the
// decrease, so a tile tries to spread every kSpreadInterval + 2 ticks.
constexpr int kSpreadInterval = 100;
// Every tile's countdown as a map loads, and as it stays until infected.
constexpr int kFreshSpreadTimer = 30;
// Ticks from the start of the next tick to a tile's next attempt, its
// countdown standing at spreadTimer now.
constexpr int TicksToSpread(int spreadTimer)
{
    return spreadTimer + 2;
}
// A tile infected in this tick tries at the soonest this many ticks later:
// when it lies later in the scan, its countdown already runs in the step
// that infected it.
constexpr int kFreshSpreadTicks = kFreshSpreadTimer + 1;
// One draw in four (r % 4 == 1) spares a neighbour.
constexpr int kSpareOneIn = 4;
constexpr int kSpareDraw = 1;
// Calmness lost per tick on infected floor.
constexpr float kVirusBite = 0.004f;

// Contacts: two centres touch when they differ by less than this on both
// axes.
constexpr float kTouch = 0.5f;
constexpr float kMonsterBite = 0.006f;  // per tick of touching a monster
constexpr float kChillPill = 0.25f;
constexpr float kPanicPill = 0.1f;
constexpr float kShotBite = 0.1f;
constexpr int kPowerTicks = 500;
constexpr int kStunTicks = 20;
// Power-up and pill kinds are read off the frame their animation shows.
constexpr int kChillFrame = 0;
constexpr int kBadPowerFrame = 0;
constexpr int kGoodPowerFrame = 1;

// Monsters: a shooter moves at kShooterSlowdown of a chaser's speed.
constexpr int kChaserHits = 2;
constexpr int kShooterHits = 4;
constexpr int kShooterVariant = 1;
constexpr float kChaserSpeed = 0.05f;
constexpr float kShooterSlowdown = 0.5f;
// A shooter fires when its countdown was 0 or less before the decrease,
// so one shot every kShotCooldown + 1 ticks in sight.
constexpr int kShotCooldown = 80;
constexpr float kShotSpeed = 0.2f;  // with the halved direction: 0.1 per tick
constexpr int kShotLife = 80;
// Squared distance from a portal within which the level is finished.
constexpr float kPortalReach = 1.0f;

// Firing: after a shot the cooldown runs kFireCooldown down to -1, so a
// held fire control lets one burst out every kFireCooldown + 2 ticks.
constexpr int kFireCooldown = 10;
constexpr float kBurstSpeed = 0.2f;
constexpr float kSideBurstSpread = 0.05f;  // sideways part of a triple shot's outer bursts
// A burst's life counts down to -1 before it goes: it moves kBurstLife + 1
// times.
constexpr int kBurstLife = 20;

}  // namespace rules
