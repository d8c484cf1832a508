// How the automatic player thinks, once per tick:
//  1. Forecast the virus: the earliest tick each floor tile can catch it.
//  2. Plan a route over the tiles to the portal (or to a pill when calmness
//     runs low), weighing walking time against the time spent on green
//     floor when the player would get there, breakable walls to shoot
//     through and souls standing in the way.
//  3. Face the nearest soul that sees the player, else the wall to break,
//     else the way ahead; turn toward it with the arrow keys.
//  4. Try each walking key (or none) with the game's own
//     collision and keep the one that gets closest to a point down the
//     route, minus what it would cost: green floor, a soul's touch, a shot
//     on its way, a pill or power-up touched on its bad frame.
//  5. Fire when a burst from there would reach a soul, or the wall on the
//     route, before anything else; never at a wall the route does not need,
//     since cracked walls may hold the virus back.
#include "bot.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <utility>

#include "sim/level.h"
#include "sim/rules.h"

namespace {

using rules::kBadPowerFrame;
using rules::kBurstSpeed;
using rules::kChaserSpeed;
using rules::kChillFrame;
using rules::kChillPill;
using rules::kGoodPowerFrame;
using rules::kMonsterBite;
using rules::kPanicPill;
using rules::kShooterVariant;
using rules::kShotBite;
using rules::kTouch;
using rules::kVirusBite;
const float kSideBurst = rules::kSideBurstSpread;
// Moves a fresh burst makes before it runs out.
const int kNewBurstMoves = rules::kBurstLife + 1;
const float kShooterSpeed = kChaserSpeed * rules::kShooterSlowdown;

// Virus forecast: an infected tile tries its neighbours as its countdown
// runs out (rules::TicksToSpread); a tile that just caught the virus tries
// rules::kFreshSpreadTicks later at the soonest. Each try spares a
// neighbour one time in four, so the earliest tick is where the risk
// starts, and it is taken as certain a little later.
const float kRiskLead = 10;
const float kRiskRamp = 40;

// Route costs, in ticks of walking.
const float kOrthoTicks = 10;           // one tile at 0.1 per tick
const float kDiagonalTicks = 14.142f;
const float kEdgeExposure = 8;          // ticks the body overlaps a tile while entering it
const float kBreakWallCost = 30;        // turning to it, firing, waiting for the burst
const float kBreakWallTicks = 25;
const float kSoulInTheWayCost = 15;
// What a unit of calmness is worth in ticks of walking: dearer as it runs out.
const float kCalmWorth = 400;
const float kCalmFloor = 0.1f;

// What touching a pickup on its bad frame costs, in ticks: a panic pill
// its calmness, a jammed weapon a lot while souls are left to calm.
const float kPanicPillExtra = 10;
const float kJammedWithSouls = 150;
const float kJammedAlone = 10;
const float kGoodPowerWorth = 20;
// The choice of keys: distance to the point down the route in ticks of
// walking, a hair more for pressing a key than for standing, and green
// floor as said below.
const float kTicksPerTile = 10;
const float kKeyCost = 0.01f;
const float kLocalVirusShare = 0.3f;
const float kLocalVirusMost = 0.5f;
// Standing still longer than this with nothing to fight or time means the
// costs of the next step are wrong: take it.
const int kStuckTicks = 90;
const float kStuckDistance = 0.3f;

// Ticks a pill's good face is waited for, on average; and how much more
// the pill already headed for is worth, so the choice does not flicker.
const float kPillWait = 20;
const float kPillLoyalty = 30;

// Fighting.
const float kEngageRange = 7.5f;     // turn to face souls that see the player within this
const float kFireRange = 5.0f;       // fire at souls within this
const float kChaserSpacing = 2.0f;   // back off from a chaser closer than this
const float kShooterSpacing = 1.2f;
const float kSpacingWeight = 40;
const int kShotLookahead = 25;       // ticks a shot's path is followed
const float kShotMargin = 0.05f;     // a near miss counts as a hit
const int kShotSure = 5;             // hits this soon are certain; later ones fade
const float kShotFade = 0.85f;
const float kTouchTicks = 20;        // ticks a soul's touch lasts before the player gets away
const float kMostLead = 15;          // ticks a soul's walk is led by at most
const int kWallAimRange = 4;         // route tiles ahead a breakable wall is shot from
const int kTargetMemory = 40;        // ticks a soul out of sight stays the one to face
const float kSameSoul = 0.5f;        // a soul moves less than this while out of sight
const float kAimed = 3.0f;           // degrees off the soul that count as facing it
const int kBlockedAimTicks = 25;     // ticks faced without a burst reaching it
const int kIgnoreTicks = 150;        // then it is left alone this long,
const float kIgnoredTooClose = 1.0f; // unless it comes this close

// Route points the walk aims at and the heading looks at.
const int kCarrotTiles = 8;
const int kLookTiles = 4;
const float kSegmentStep = 0.15f;
const float kLookNear = 0.2f;   // closer than this the way ahead gives no heading
const float kSettled = 0.15f;  // this close to a tile's centre on both axes

const float kInf = 1e9f;

float WrapDegrees(float a)
{
    while (a > 180)
        a -= 360;
    while (a <= -180)
        a += 360;
    return a;
}

// The heading that looks along (dx, dy): forward is (-sin A, cos A).
float HeadingTo(float dx, float dy)
{
    return static_cast<float>(std::atan2(-dx, dy) * 180.0 / M_PI);
}

// Forward and side vectors exactly as the player control computes them.
void Axes(float angle, float& fx, float& fy, float& sx, float& sy)
{
    float radians = static_cast<float>(angle * M_PI / 180.0);
    float sinA = std::sin(radians);
    float cosA = std::cos(radians);
    fx = -sinA;
    fy = cosA;
    sx = cosA;
    sy = sinA;
}

// The frame an animation shows after k more ticks.
int FrameAfter(const Anim& anim, int k)
{
    int count = anim.frameCount;
    if (!anim.loaded || count == 0)
        return 0;
    int period = std::max(anim.frameDelay, 1);
    int first = std::max(anim.countdown, 1);
    if (anim.frameDelay < 1)
        first = 1;
    int flips = k < first ? 0 : 1 + (k - first) / period;
    return (anim.frame + flips) % count;
}

bool Touching(float ax, float ay, float bx, float by, float reach = kTouch)
{
    return std::fabs(ax - bx) < reach && std::fabs(ay - by) < reach;
}

}  // namespace

// A soul as the bot sees it: where it will be j ticks from now if it keeps
// coming.
struct Bot::Soul {
    const Object* o = nullptr;
    bool sees = false;
    float vx = 0, vy = 0;  // per tick while it moves
    float distance = 0;
    int pending = 0;       // hits already on their way
    float X(int j) const { return o->x + vx * Moves(j); }
    float Y(int j) const { return o->y + vy * Moves(j); }
    int Moves(int j) const { return std::max(0, j - std::max(0, o->delay)); }
};

namespace {

using Soul = Bot::Soul;

struct BurstPath {
    int soul = -1;   // index of the soul it reaches first, or -1
    int tile = -1;   // the wall or breakable wall it stops at, or -1
    int moves = 0;
};

// Follows a burst tick by tick: its move, the tile under it, then contact
// with the souls where they will be.
BurstPath FollowBurst(const Level& level, float x, float y, float dx, float dy, int moves,
                      const std::vector<Soul>& souls)
{
    BurstPath path;
    for (int j = 1; j <= moves; ++j) {
        x += dx;
        y += dy;
        path.moves = j;
        int index = level.toData(static_cast<int>(x), static_cast<int>(y));
        if (index >= 0 && level.tiles[index].type != TILE_FLOOR) {
            path.tile = index;
            return path;
        }
        for (size_t s = 0; s < souls.size(); ++s) {
            if (souls[s].pending >= souls[s].o->hits)
                continue;
            if (Touching(x, y, souls[s].X(j), souls[s].Y(j))) {
                path.soul = static_cast<int>(s);
                return path;
            }
        }
    }
    return path;
}

}  // namespace

void Bot::ForecastVirus(const Level& level)
{
    int n = width_ * height_;
    early_.assign(n, kInf);
    std::vector<float> spread(n, kInf);
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    for (int i = 0; i < n; ++i) {
        const Tile& tile = level.tiles[i];
        if (!tile.infected)
            continue;
        early_[i] = 0;
        spread[i] = static_cast<float>(std::max(rules::TicksToSpread(tile.spreadTimer), 1));
        open.push({spread[i], i});
    }
    const int dx[4] = {-1, 0, 0, 1}, dy[4] = {0, -1, 1, 0};
    while (!open.empty()) {
        Entry e = open.top();
        open.pop();
        if (e.first > spread[e.second])
            continue;
        int x = e.second % width_, y = e.second / width_;
        for (int k = 0; k < 4; ++k) {
            int j = level.toData(x + dx[k], y + dy[k]);
            if (j < 0 || level.tiles[j].type != TILE_FLOOR || e.first >= early_[j])
                continue;
            early_[j] = e.first;
            spread[j] = e.first + static_cast<float>(rules::kFreshSpreadTicks);
            open.push({spread[j], j});
        }
    }
}

float Bot::VirusRisk(int i, float ticks) const
{
    if (early_[i] <= 0)
        return 1;
    float risk = (ticks - (early_[i] - kRiskLead)) / kRiskRamp;
    return std::min(1.0f, std::max(0.0f, risk));
}

void Bot::Search(Level& level, const std::vector<int>& sources, bool fromPlayer, std::vector<float>& cost,
                 std::vector<int>& from, const std::vector<char>* wanted) const
{
    int n = width_ * height_;
    cost.assign(n, kInf);
    from.assign(n, -1);
    std::vector<float> time(n, kInf);
    float virusTick = kVirusBite * calmValue_;
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    for (int s : sources) {
        cost[s] = 0;
        time[s] = 0;
        open.push({0, s});
    }
    // What a tile is to the plan: unknown tiles count as floor.
    auto unknown = [&](int i) { return known && !(*known)[i]; };
    auto planType = [&](int i) { return unknown(i) ? TILE_FLOOR : level.tiles[i].type; };
    // A diagonal step brushes the two tiles beside it: they must be floor,
    // and hold no pickup, which the brush could take on a bad frame.
    auto clearCorner = [&](int x, int y) {
        int i = level.toData(x, y);
        return i >= 0 && planType(i) == TILE_FLOOR && !pillAt_[i] && !powerAt_[i];
    };
    int unsettled = wanted ? static_cast<int>(std::count(wanted->begin(), wanted->end(), 1)) : -1;
    std::vector<char> settled(wanted ? n : 0, 0);
    while (!open.empty()) {
        Entry e = open.top();
        open.pop();
        int u = e.second;
        if (e.first > cost[u])
            continue;
        if (wanted && (*wanted)[u] && !settled[u]) {
            settled[u] = 1;
            if (--unsettled == 0)
                break;
        }
        int ux = u % width_, uy = u / width_;
        // A breakable wall is passed only straight through, never cut.
        bool uWall = planType(u) != TILE_FLOOR;
        for (int ddx = -1; ddx <= 1; ++ddx) {
            for (int ddy = -1; ddy <= 1; ++ddy) {
                if (ddx == 0 && ddy == 0)
                    continue;
                int vx = ux + ddx, vy = uy + ddy;
                int v = level.toData(vx, vy);
                if (v < 0)
                    continue;
                int type = planType(v);
                if (type == TILE_WALL)
                    continue;
                bool diagonal = ddx != 0 && ddy != 0;
                if (diagonal && (uWall || type != TILE_FLOOR || !clearCorner(ux + ddx, uy) || !clearCorner(ux, uy + ddy)))
                    continue;
                float step = diagonal ? kDiagonalTicks : kOrthoTicks;
                float t = time[u] + step;
                float c = cost[u] + step;
                // Seen from the player, the forecast says what the floor
                // will be on arrival; seen from the portal, only what it is.
                float when = fromPlayer ? t : 0;
                if (type == TILE_WEAK_WALL) {
                    // Breaking it means standing in front of it meanwhile.
                    c += kBreakWallCost + kBreakWallTicks * VirusRisk(u, when) * virusTick;
                    t += kBreakWallTicks;
                } else {
                    float risk = VirusRisk(v, when);
                    if (diagonal) {
                        risk = std::max(risk, VirusRisk(level.toData(ux + ddx, uy), when));
                        risk = std::max(risk, VirusRisk(level.toData(ux, uy + ddy), when));
                    }
                    c += risk * (step + kEdgeExposure) * virusTick;
                }
                if (unknown(v))
                    c += unknownCost;
                if (soulAt_[v])
                    c += kSoulInTheWayCost;
                // A pickup reached on its bad frame: walk around it, or wait.
                if (fromPlayer) {
                    int arrival = static_cast<int>(t) + 2;
                    if (pillAt_[v] && FrameAfter(level.pillAnim, arrival) != kChillFrame)
                        c += PanicPillCost();
                    if (powerAt_[v] && FrameAfter(level.powerAnim, arrival) == kBadPowerFrame)
                        c += BadPowerCost();
                }
                if (c < cost[v]) {
                    cost[v] = c;
                    time[v] = t;
                    from[v] = u;
                    open.push({c, v});
                }
            }
        }
    }
}

void Bot::PlanRoute(Level& level)
{
    int n = width_ * height_;
    soulAt_.assign(n, 0);
    pillAt_.assign(n, 0);
    powerAt_.assign(n, 0);
    std::vector<int> portals;
    for (const Object& o : level.objects) {
        int i = level.toData(static_cast<int>(o.x), static_cast<int>(o.y));
        if (i < 0)
            continue;
        if (o.kind == KIND_MONSTER)
            soulAt_[i] = 1;
        else if (o.kind == KIND_PORTAL)
            portals.push_back(i);
        else if (o.kind == KIND_PILL)
            pillAt_[i] = 1;
        else if (o.kind == KIND_POWERUP)
            powerAt_[i] = 1;
    }
    int start = level.toData(static_cast<int>(level.playerX), static_cast<int>(level.playerY));
    route_.clear();
    wallTarget_ = -1;
    int previousPill = goalPill_;
    goalPill_ = -1;
    if (start < 0)
        return;

    std::vector<float> cost;
    std::vector<int> from;
    Search(level, {start}, true, cost, from);
    int goal = -1;
    for (int i : portals) {
        if (cost[i] < kInf && (goal < 0 || cost[i] < cost[goal]))
            goal = i;
    }

    // A pill is worth its detour when the calmness it gives back, counted
    // in ticks, is more than the extra walk and the wait for its good face.
    float missing = 1.0f - level.calmness;
    bool pills = std::find(pillAt_.begin(), pillAt_.end(), 1) != pillAt_.end();
    if (missing > 0 && goal >= 0 && pills) {
        std::vector<float> home;
        std::vector<int> unused;
        // Only the pills' way on to a portal is asked for.
        Search(level, portals, false, home, unused, &pillAt_);
        float best = 0;
        for (int i = 0; i < n; ++i) {
            if (!pillAt_[i] || cost[i] >= kInf || home[i] >= kInf)
                continue;
            float detour = cost[i] + home[i] - cost[goal];
            float gain = std::min(kChillPill, missing) * calmValue_ - detour - kPillWait;
            if (i == previousPill)
                gain += kPillLoyalty;
            if (gain > best) {
                best = gain;
                goalPill_ = i;
            }
        }
        if (goalPill_ >= 0)
            goal = goalPill_;
    }
    if (goal < 0)
        return;
    for (int i = goal; i >= 0; i = from[i])
        route_.push_back(i);
    std::reverse(route_.begin(), route_.end());
    for (int k = 1; k < static_cast<int>(route_.size()) && k <= kWallAimRange; ++k) {
        if (level.tiles[route_[k]].type == TILE_WEAK_WALL) {
            wallTarget_ = route_[k];
            break;
        }
    }
}

Bot::Point Bot::Carrot(Level& level)
{
    Point me{level.playerX, level.playerY};
    auto centre = [&](int i) {
        const int column = i % width_, row = i / width_;
        return Point{column + 0.5f, row + 0.5f};
    };
    if (route_.empty())
        return me;
    // Pickups are left to the route, which times them: a cut may not
    // touch one the route does not walk onto.
    struct Pickup {
        Point at;
        int tile;
    };
    std::vector<Pickup> pickups;
    for (const Object& o : level.objects) {
        if (o.kind == KIND_PILL || o.kind == KIND_POWERUP)
            pickups.push_back({{o.x, o.y}, level.toData(static_cast<int>(o.x), static_cast<int>(o.y))});
    }
    int routeEnd = 0;  // the route tiles up to this one are being walked to
    // Walks a straight line: false if the body would hit a wall or touch a
    // pickup on it; counts the samples on which it would touch green floor.
    auto walk = [&](Point from, Point to, int& virus, bool avoidPickups) {
        float dx = to.x - from.x, dy = to.y - from.y;
        float length = std::sqrt(dx * dx + dy * dy);
        int samples = std::max(1, static_cast<int>(std::ceil(length / kSegmentStep)));
        for (int k = 1; k <= samples; ++k) {
            float x = from.x + dx * k / samples, y = from.y + dy * k / samples;
            if (level.Hitting(x, y, kBodyRadius))
                return false;
            for (const Pickup& p : pickups) {
                if (avoidPickups && Touching(x, y, p.at.x, p.at.y) &&
                    std::find(route_.begin() + 1, route_.begin() + routeEnd + 1, p.tile) == route_.begin() + routeEnd + 1)
                    return false;
            }
            virus += level.OnVirus(x, y, kBodyRadius);
        }
        return true;
    };
    // The furthest route tile in a straight line, unless cutting the corner
    // puts the body on more green floor than the route does.
    int best = 0;
    int last = std::min(static_cast<int>(route_.size()) - 1, kCarrotTiles);
    int alongRoute = 0;
    Point previous = me;
    for (int k = 1; k <= last; ++k) {
        int t = route_[k];
        if (level.tiles[t].type != TILE_FLOOR)
            break;
        routeEnd = k;
        walk(previous, centre(t), alongRoute, false);
        previous = centre(t);
        int straight = 0;
        if (!walk(me, centre(t), straight, true) || straight > alongRoute)
            break;
        best = k;
    }
    // Settled on the centre of the current tile: the route's next tile is
    // where to go, whatever lies on the way (a pickup there is timed by the
    // choice of keys), until the player gets there; turning back to the
    // centre half-way would undo the step.
    if (route_[0] == committed_)
        committed_ = -1;
    Point here = centre(route_[0]);
    if (best == 0 && route_.size() > 1 && level.tiles[route_[1]].type == TILE_FLOOR &&
        std::fabs(here.x - me.x) < kSettled && std::fabs(here.y - me.y) < kSettled)
        committed_ = route_[1];
    if (committed_ >= 0) {
        const auto ahead = route_.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(route_.size()), 3);
        auto next = std::find(route_.begin(), ahead, committed_);
        if (next != ahead)
            best = std::max(best, static_cast<int>(next - route_.begin()));
        else
            committed_ = -1;
    }
    return centre(route_[best]);
}

TickInput Bot::Decide(Level& level)
{
    ++ticks_;
    width_ = level.width;
    height_ = level.height;
    calmValue_ = kCalmWorth / std::max(level.calmness, kCalmFloor);
    soulsLeft_ = false;
    for (const Object& o : level.objects)
        soulsLeft_ |= o.kind == KIND_MONSTER;
    ForecastVirus(level);
    PlanRoute(level);
    Point carrot = Carrot(level);
    std::vector<Soul> souls = SizeUpSouls(level);
    const Soul* target = ChooseTarget(souls);

    activity_ = target ? "fight" : wallTarget_ >= 0 ? "wall" : "walk";
    float desired = Look(level, target);
    TickInput input;
    float turn = 0;
    float diff = WrapDegrees(desired - level.playerAngle);
    if (diff > kTurnPerTick / 2) {
        input.actions |= ACTION_TURN_RIGHT;
        turn = kTurnPerTick;
    } else if (diff < -kTurnPerTick / 2) {
        input.actions |= ACTION_TURN_LEFT;
        turn = -kTurnPerTick;
    }
    // The walking keys move along the heading after this tick's turn.
    float angle = level.playerAngle + turn;
    Point place;
    input.actions |= Walk(level, souls, target, angle, carrot, place);
    if (Fire(level, souls, target, desired, angle, place))
        input.actions |= ACTION_FIRE;
    return input;
}

std::vector<Bot::Soul> Bot::SizeUpSouls(Level& level) const
{
    // Who sees the player, where they are heading, which of them the
    // bursts already in flight will reach.
    std::vector<Soul> souls;
    float px = level.playerX, py = level.playerY;
    for (const Object& o : level.objects) {
        if (o.kind != KIND_MONSTER)
            continue;
        Soul s;
        s.o = &o;
        s.sees = level.SeesPlayer(o);
        float dx = px - o.x, dy = py - o.y;
        s.distance = std::sqrt(dx * dx + dy * dy);
        if (s.sees && s.distance > 0) {
            float theta = std::atan2(dy, dx);
            float speed = o.variant == kShooterVariant ? kShooterSpeed : kChaserSpeed;
            s.vx = std::cos(theta) * speed;
            s.vy = std::sin(theta) * speed;
        }
        souls.push_back(s);
    }
    for (const Object& o : level.objects) {
        if (o.kind != KIND_BURST)
            continue;
        BurstPath path = FollowBurst(level, o.x, o.y, o.dx, o.dy, o.life + 1, souls);
        if (path.soul >= 0)
            ++souls[path.soul].pending;
    }
    return souls;
}

bool Bot::Ignored(const Soul& s) const
{
    // A soul the bursts cannot reach from here (it sees the player past a
    // corner the bursts clip, and is stuck there itself) is left alone for a
    // while, unless it comes closer.
    return ticks_ < ignoreUntil_ && std::fabs(s.o->x - ignoreX_) < kSameSoul &&
           std::fabs(s.o->y - ignoreY_) < kSameSoul && s.distance > kIgnoredTooClose;
}

const Bot::Soul* Bot::ChooseTarget(const std::vector<Soul>& souls)
{
    // The nearest soul that sees the player and is not yet settled by the
    // bursts on their way.
    const Soul* target = nullptr;
    for (const Soul& s : souls) {
        if (!s.sees || s.distance > kEngageRange || s.pending >= s.o->hits || Ignored(s))
            continue;
        if (!target || s.distance < target->distance)
            target = &s;
    }
    // A soul that slipped out of sight a moment ago (a step back round a
    // corner) is still the one to face.
    if (!target && ticks_ - targetSeen_ <= kTargetMemory) {
        for (const Soul& s : souls) {
            if (std::fabs(s.o->x - targetX_) < kSameSoul && std::fabs(s.o->y - targetY_) < kSameSoul &&
                s.distance <= kEngageRange && s.pending < s.o->hits && !Ignored(s))
                target = &s;
        }
    }
    if (target) {
        targetX_ = target->o->x;
        targetY_ = target->o->y;
        if (target->sees)
            targetSeen_ = ticks_;
    }
    return target;
}

float Bot::Look(const Level& level, const Soul* target) const
{
    // The soul where a burst would meet it, else the wall to break, else
    // the way a few tiles ahead.
    float x = level.playerX, y = level.playerY;
    auto centreOf = [&](int i) {
        const int column = i % width_, row = i / width_;
        return Point{column + 0.5f, row + 0.5f};
    };
    if (target) {
        float lead = std::min(kMostLead, target->distance / (kBurstSpeed + kChaserSpeed));
        int j = static_cast<int>(lead);
        return HeadingTo(target->X(j) - x, target->Y(j) - y);
    }
    if (wallTarget_ >= 0) {
        Point w = centreOf(wallTarget_);
        return HeadingTo(w.x - x, w.y - y);
    }
    if (route_.size() > 1) {
        Point look = centreOf(route_[std::min(static_cast<int>(route_.size()) - 1, kLookTiles)]);
        float dx = look.x - x, dy = look.y - y;
        if (dx * dx + dy * dy > kLookNear * kLookNear)
            return HeadingTo(dx, dy);
    }
    return level.playerAngle;
}

void StepTo(Level& level, float angle, uint16_t keys, float& x, float& y)
{
    float fx, fy, sx, sy;
    Axes(angle, fx, fy, sx, sy);
    int forward = ((keys & ACTION_FORWARD) ? 1 : 0) - ((keys & ACTION_BACK) ? 1 : 0);
    int side = ((keys & ACTION_STEP_LEFT) ? 1 : 0) - ((keys & ACTION_STEP_RIGHT) ? 1 : 0);
    const float ox = level.playerX, oy = level.playerY;
    level.playerX = ox + (kStepLength * forward * fx + kStepLength * side * sx);
    level.playerY = oy + (kStepLength * forward * fy + kStepLength * side * sy);
    level.Collide(ox, level.playerX, oy, level.playerY, kBodyRadius);
    x = level.playerX;
    y = level.playerY;
    level.playerX = ox;
    level.playerY = oy;
}

uint16_t Bot::Walk(Level& level, const std::vector<Soul>& souls, const Soul* target, float angle, Point carrot,
                   Point& place)
{
    Point me{level.playerX, level.playerY};
    float virusTick = kVirusBite * calmValue_;
    int pillFrame = FrameAfter(level.pillAnim, 2);
    int powerFrame = FrameAfter(level.powerAnim, 2);

    // A standstill that nothing explains: the costs of the next step are
    // wrong somewhere, so take it whatever the pickups show.
    float moved = std::fabs(me.x - lastPlace_.x) + std::fabs(me.y - lastPlace_.y);
    if (moved > kStuckDistance) {
        lastPlace_ = me;
        stillTicks_ = 0;
    }
    if (target)
        stillTicks_ = 0;
    bool stuck = ++stillTicks_ > kStuckTicks;

    // One walking key at a time (or none), as a newcomer walks: forward and
    // sideways together would cover 0.14 a tick. Each goes through the
    // game's own collision.
    const uint16_t choices[] = {0, ACTION_STEP_LEFT, ACTION_STEP_RIGHT, ACTION_FORWARD, ACTION_BACK};
    float bestScore = kInf;
    uint16_t bestKeys = 0;
    place = me;
    bool timing = false;  // a step was held back by a pickup's bad frame
    for (uint16_t keys : choices) {
        Point p;
        StepTo(level, angle, keys, p.x, p.y);

        float score = kTicksPerTile * std::sqrt((p.x - carrot.x) * (p.x - carrot.x) + (p.y - carrot.y) * (p.y - carrot.y));
        if (keys)
            score += kKeyCost;
        // Walking, the route has weighed the green floor already: here it
        // only breaks ties, and never outweighs a step along the route.
        // Fighting, where to stand is free, so stand off it.
        if (level.OnVirus(p.x, p.y, kBodyRadius))
            score += target ? virusTick : std::min(kLocalVirusShare * virusTick, kLocalVirusMost);
        float vx = p.x - me.x, vy = p.y - me.y;
        bool pickupPenalty = false;
        for (const Object& o : level.objects) {
            switch (o.kind) {
            case KIND_PILL:
                if (!Touching(p.x, p.y, o.x, o.y))
                    break;
                if (pillFrame == kChillFrame) {
                    score -= std::min(kChillPill, 1.0f - level.calmness) * calmValue_;
                } else if (!stuck) {
                    score += PanicPillCost();
                    pickupPenalty = true;
                }
                break;
            case KIND_POWERUP:
                if (!Touching(p.x, p.y, o.x, o.y))
                    break;
                if (powerFrame == kGoodPowerFrame) {
                    score -= soulsLeft_ ? kGoodPowerWorth : 0;
                } else if (powerFrame == kBadPowerFrame && !stuck) {
                    score += BadPowerCost();
                    pickupPenalty = true;
                }
                break;
            case KIND_SHOT: {
                // Follow the shot, and the player walking on this way.
                float qx = p.x, qy = p.y;
                for (int k = 0; k <= kShotLookahead && k <= o.life + 1; ++k) {
                    if (k > 0 && !level.Hitting(qx + vx, qy + vy, kBodyRadius)) {
                        qx += vx;
                        qy += vy;
                    }
                    float bx = o.x + o.dx * (k + 2), by = o.y + o.dy * (k + 2);
                    int tile = level.toData(static_cast<int>(bx), static_cast<int>(by));
                    if (tile >= 0 && level.tiles[tile].type != TILE_FLOOR)
                        break;
                    if (Touching(qx, qy, bx, by, kTouch + kShotMargin)) {
                        float fade = k < kShotSure ? 1.0f : std::pow(kShotFade, static_cast<float>(k - kShotSure));
                        score += kShotBite * calmValue_ * fade;
                        break;
                    }
                }
                break;
            }
            default:
                break;
            }
        }
        for (const Soul& soul : souls) {
            float mx = soul.X(2), my = soul.Y(2);
            if (Touching(p.x, p.y, mx, my))
                score += kMonsterBite * kTouchTicks * calmValue_;
            if (!soul.sees || Ignored(soul))
                continue;
            float d = std::sqrt((p.x - mx) * (p.x - mx) + (p.y - my) * (p.y - my));
            float spacing = soul.o->variant == kShooterVariant ? kShooterSpacing : kChaserSpacing;
            if (d < spacing)
                score += (spacing - d) * kSpacingWeight;
        }
        if (score < bestScore) {
            bestScore = score;
            place = p;
            bestKeys = keys;
        }
        timing |= pickupPenalty;
    }
    if (stuck)
        activity_ = "stuck";
    else if (timing && bestKeys == 0)
        activity_ = "wait";
    return bestKeys;
}

bool Bot::Fire(Level& level, const std::vector<Soul>& souls, const Soul* target, float desired, float angle,
               Point place)
{
    if (level.weapon <= WEAPON_NONE)
        return false;
    // Fire when a burst from where the player will stand reaches a soul or
    // the wall on the route first, and no burst of the shot breaks a wall
    // the route does not need.
    float fx, fy, sx, sy;
    Axes(angle, fx, fy, sx, sy);
    float bx = place.x + kMuzzleDistance * fx, by = place.y + kMuzzleDistance * fy;
    BurstPath middle = FollowBurst(level, bx, by, kBurstSpeed * fx, kBurstSpeed * fy, kNewBurstMoves, souls);
    bool useful = (middle.soul >= 0 && souls[middle.soul].distance <= kFireRange) ||
                  (middle.soul < 0 && middle.tile >= 0 && middle.tile == wallTarget_);
    auto breaksStrayWall = [&](const BurstPath& path) {
        return path.soul < 0 && path.tile >= 0 && path.tile != wallTarget_ &&
               level.tiles[path.tile].type == TILE_WEAK_WALL;
    };
    bool harmful = breaksStrayWall(middle);
    if (level.weapon == WEAPON_TRIPLE) {
        for (int sign : {-1, 1}) {
            BurstPath outer = FollowBurst(level, bx, by, kBurstSpeed * fx + sign * kSideBurst * sx,
                                          kBurstSpeed * fy + sign * kSideBurst * sy, kNewBurstMoves, souls);
            harmful |= breaksStrayWall(outer);
        }
    }
    // Facing the soul and still no burst would reach it.
    bool aimed = target && std::fabs(WrapDegrees(desired - angle)) < kAimed;
    if (aimed && middle.soul >= 0 && souls[middle.soul].o == target->o) {
        blockedAim_ = 0;
    } else if (aimed && ++blockedAim_ > kBlockedAimTicks) {
        ignoreX_ = target->o->x;
        ignoreY_ = target->o->y;
        ignoreUntil_ = ticks_ + kIgnoreTicks;
        blockedAim_ = 0;
    }
    return useful && !harmful;
}

float Bot::PanicPillCost() const
{
    return kPanicPill * calmValue_ + kPanicPillExtra;
}

float Bot::BadPowerCost() const
{
    return soulsLeft_ ? kJammedWithSouls : kJammedAlone;
}
