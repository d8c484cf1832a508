#include "newcomer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/rules.h"

namespace {

// Half the width of each kind's sprite, in tiles (render/geometry.cpp):
// souls and portals fill a tile, pickups, bursts and shots a fifth of one.
float SpriteHalf(int kind)
{
    return kind == KIND_MONSTER || kind == KIND_PORTAL ? 0.5f : 0.1f;
}

// Things that stay where they are until taken: remembered where seen, and
// across a restart of the map.
bool Lasting(int kind)
{
    return kind == KIND_PORTAL || kind == KIND_PILL || kind == KIND_POWERUP;
}

// Bursts and shots are followed only while they are in view.
bool Fleeting(int kind)
{
    return kind == KIND_BURST || kind == KIND_SHOT;
}

// A thing seen again where it could have got to since, at the speed of a
// burst and then some, is the one seen before.
const float kSameThingNear = 0.5f;
const float kSameThingPerTick = 0.25f;

// What the newcomer takes a soul's hit points to be: what the help says,
// two bursts for a chaser and four for a shooter.
using rules::kChaserHits;
using rules::kShooterHits;
using rules::kShooterVariant;
// The player takes a pickup it comes this close to on both axes.
using rules::kTouch;
// Bursts and shots are taken to be fresh: their lifetime cannot be seen.
using rules::kBurstLife;
using rules::kShotLife;

// Exploring: a tile not yet seen costs this many ticks more to walk onto
// than a floor tile (10 ticks), for it may turn out to be wall.
const float kUnknownTicks = 5;
// The way ahead is looked at up to this many tiles, before walking it.
const int kLookAheadTiles = 3;

}  // namespace

void Memory::Start(const Level& world)
{
    started_ = true;
    worldWidth_ = world.width;
    worldHeight_ = world.height;
    believed_.width = world.width + 2 * kMargin;
    believed_.height = world.height + 2 * kMargin;
    size_t n = static_cast<size_t>(believed_.width) * believed_.height;
    // Unseen tiles are believed to be wall: the player walks only where
    // it has looked, though its plans may cross them (Newcomer::Play).
    Tile unseen;
    unseen.type = TILE_WALL;
    believed_.tiles.assign(n, unseen);
    believed_.objects.clear();
    believed_.pillAnim = Anim();
    believed_.powerAnim = Anim();
    known_.assign(n, 0);
    lastSeen_.assign(n, 0);
    seenFor_.assign(n, 0);
    frames_.clear();
    tracks_.clear();
    arrow_ = false;
}

void Memory::See(const Level& world)
{
    ++tick_;
    if (!started_ || world.width != worldWidth_ || world.height != worldHeight_)
        Start(world);
    // Its own place and heading are the picture; calmness and the weapon
    // are on the display.
    believed_.playerX = world.playerX + kMargin;
    believed_.playerY = world.playerY + kMargin;
    believed_.playerAngle = world.playerAngle;
    believed_.calmness = world.calmness;
    believed_.weapon = world.weapon;
    believed_.weaponTimer = world.weaponTimer;
    // Where the body stands is floor, seen or not: the player could not be
    // there otherwise. Unseen, it stays unknown for the plans.
    const int left = static_cast<int>(believed_.playerX - kBodyRadius);
    const int right = static_cast<int>(believed_.playerX + kBodyRadius);
    const int top = static_cast<int>(believed_.playerY - kBodyRadius);
    const int bottom = static_cast<int>(believed_.playerY + kBodyRadius);
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            int index = believed_.toData(x, y);
            if (index >= 0 && !known_[index])
                believed_.tiles[index].type = TILE_FLOOR;
        }
    }

    // Broken down, the picture fades to black under the breakdown's text.
    const bool down = world.calmness <= 0;
    bool pillInView = false, powerInView = false;
    if (!down) {
        ViewProjection projection = GameProjection();
        projection.far = FogSightDepth();
        rays_.Cast(world, CameraAtPlayer(world), projection, true, true, ViewRays::Leaning::TowardSeen);
        Frame frame;
        frame.tick = tick_;
        for (int y = 0; y < world.height; ++y) {
            for (int x = 0; x < world.width; ++x) {
                int index = y * world.width + x;
                if (rays_.TileVisible(index))
                    frame.tiles.push_back({(y + kMargin) * believed_.width + x + kMargin, world.tiles[index]});
            }
        }
        for (const Object& o : world.objects) {
            if (!rays_.SpriteVisible(o.x, o.y, SpriteHalf(o.kind)))
                continue;
            Follow(o);
            pillInView |= o.kind == KIND_PILL;
            powerInView |= o.kind == KIND_POWERUP;
        }
        // The arrow lies flat in front of the player, pointing from the
        // player toward the portal's corner.
        float dx = world.exitX - world.playerX, dy = world.exitY - world.playerY;
        float length = std::sqrt(dx * dx + dy * dy);
        if (world.hasExit && length > 0) {
            frame.arrow = true;
            frame.fromX = world.playerX + kMargin;
            frame.fromY = world.playerY + kMargin;
            frame.dirX = dx / length;
            frame.dirY = dy / length;
        }
        frames_.push_back(std::move(frame));
    }
    while (!frames_.empty() && frames_.front().tick <= tick_ - kReactionTicks) {
        Apply(frames_.front());
        frames_.pop_front();
    }
    Fade();
    // Watching a pickup flicker shows its rhythm, which goes on in the
    // mind while it is out of view.
    if (pillInView)
        believed_.pillAnim = world.pillAnim;
    else
        believed_.pillAnim.Tick();
    if (powerInView)
        believed_.powerAnim = world.powerAnim;
    else
        believed_.powerAnim.Tick();
    RebuildObjects(world);
}

void Memory::Apply(const Frame& frame)
{
    for (const SeenTile& seen : frame.tiles) {
        Tile tile = seen.tile;
        // How soon green floor spreads does not show: taken as soon.
        if (tile.infected)
            tile.spreadTimer = 0;
        believed_.tiles[seen.index] = tile;
        known_[seen.index] = 1;
        lastSeen_[seen.index] = frame.tick;
        seenFor_[seen.index] = std::min(seenFor_[seen.index] + 1, kWellSeenTicks);
    }
    if (frame.arrow) {
        arrow_ = true;
        arrowFromX_ = frame.fromX;
        arrowFromY_ = frame.fromY;
        arrowDirX_ = frame.dirX;
        arrowDirY_ = frame.dirY;
    }
}

void Memory::Fade()
{
    // The longer a tile was in view, the longer it stays in mind, from a
    // glimpse's kGlimpseTicks to kFadeTicks; past that it is unknown again.
    // Whatever the body stands on is always known for what it is.
    const int standing = believed_.toData(static_cast<int>(believed_.playerX), static_cast<int>(believed_.playerY));
    for (size_t i = 0; i < known_.size(); ++i) {
        if (!known_[i] || static_cast<int>(i) == standing)
            continue;
        int keep = kGlimpseTicks + (kFadeTicks - kGlimpseTicks) * seenFor_[i] / kWellSeenTicks;
        if (tick_ - lastSeen_[i] <= keep)
            continue;
        known_[i] = 0;
        seenFor_[i] = 0;
        believed_.tiles[i] = Tile();
        believed_.tiles[i].type = TILE_WALL;
    }
}

void Memory::Follow(const Object& o)
{
    for (Track& track : tracks_) {
        if (track.key != &o || track.seen.kind != o.kind)
            continue;
        float reach = kSameThingNear + kSameThingPerTick * (tick_ - track.lastSeen);
        if (std::fabs(track.seen.x - o.x) > reach || std::fabs(track.seen.y - o.y) > reach)
            continue;
        track.seen = o;
        track.lastSeen = tick_;
        return;
    }
    // Seen again after the map started over, where it was.
    if (Lasting(o.kind)) {
        for (Track& track : tracks_) {
            bool sameTile = static_cast<int>(track.seen.x) == static_cast<int>(o.x) &&
                            static_cast<int>(track.seen.y) == static_cast<int>(o.y);
            if (track.key == nullptr && track.seen.kind == o.kind && sameTile) {
                track.key = &o;
                track.seen = o;
                track.lastSeen = tick_;
                return;
            }
        }
    }
    Track track;
    track.key = &o;
    track.seen = o;
    track.firstSeen = track.lastSeen = tick_;
    tracks_.push_back(track);
}

void Memory::RebuildObjects(const Level& world)
{
    const bool down = world.calmness <= 0;
    // Out of view, a burst or a shot is gone from the mind; a soul or a
    // pickup that is not where it was remembered, in plain view, too; and
    // a pickup the player touched was taken (the picture flashes).
    auto gone = [&](const Track& track) {
        if (track.lastSeen == tick_)
            return false;
        if (Fleeting(track.seen.kind))
            return true;
        if (down)
            return false;
        // A soul out of sight for a while is out of mind: a person does not
        // stand and wait for one it last saw seconds ago.
        if (track.seen.kind == KIND_MONSTER && tick_ - track.lastSeen > kSoulOutOfMindTicks)
            return true;
        bool pickup = track.seen.kind == KIND_PILL || track.seen.kind == KIND_POWERUP;
        if (pickup && std::fabs(track.seen.x - world.playerX) < kTouch &&
            std::fabs(track.seen.y - world.playerY) < kTouch)
            return true;
        return rays_.SpriteVisible(track.seen.x, track.seen.y, SpriteHalf(track.seen.kind));
    };
    tracks_.erase(std::remove_if(tracks_.begin(), tracks_.end(), gone), tracks_.end());
    believed_.objects.clear();
    for (const Track& track : tracks_) {
        if (tick_ - track.firstSeen < kReactionTicks)
            continue;
        Object o;
        o.kind = track.seen.kind;
        o.variant = track.seen.variant;
        o.x = track.seen.x + kMargin;
        o.y = track.seen.y + kMargin;
        if (Fleeting(o.kind)) {
            o.dx = track.seen.dx;
            o.dy = track.seen.dy;
            o.life = o.kind == KIND_BURST ? kBurstLife : kShotLife;
        }
        if (o.kind == KIND_MONSTER)
            o.hits = o.variant == kShooterVariant ? kShooterHits : kChaserHits;
        believed_.objects.push_back(o);
    }
}

void Memory::StartOver()
{
    frames_.clear();
    tracks_.erase(std::remove_if(tracks_.begin(), tracks_.end(),
                                 [](const Track& track) { return !Lasting(track.seen.kind); }),
                  tracks_.end());
    for (Track& track : tracks_) {
        track.key = nullptr;
        track.firstSeen = tick_ - kReactionTicks;
    }
}

bool Memory::Arrow(float& fromX, float& fromY, float& dirX, float& dirY) const
{
    fromX = arrowFromX_;
    fromY = arrowFromY_;
    dirX = arrowDirX_;
    dirY = arrowDirY_;
    return arrow_;
}

bool Memory::KnowsTile(int x, int y, Tile& tile) const
{
    if (!started_ || x < -kMargin || y < -kMargin || x >= worldWidth_ + kMargin || y >= worldHeight_ + kMargin)
        return false;
    int index = (y + kMargin) * believed_.width + x + kMargin;
    tile = believed_.tiles[index];
    return known_[index] != 0;
}

std::vector<Object> Memory::Noticed() const
{
    std::vector<Object> noticed;
    for (const Track& track : tracks_)
        if (tick_ - track.firstSeen >= kReactionTicks)
            noticed.push_back(track.seen);
    return noticed;
}

TickInput Newcomer::Play(const Level& world)
{
    ++ticks_;
    memory_.See(world);
    Level& believed = memory_.Believed();
    if (believed.calmness <= 0) {
        activity_ = "down";
        return TickInput();
    }
    bool portalKnown = std::any_of(believed.objects.begin(), believed.objects.end(),
                                   [](const Object& o) { return o.kind == KIND_PORTAL; });
    if (!portalKnown)
        PlaceGoals();
    bot_.known = &memory_.KnownTiles();
    bot_.unknownCost = kUnknownTicks;
    TickInput input = bot_.Decide(believed);
    activity_ = bot_.Activity();
    LookAhead(input);
    LeaveTheGreen(input);
    if (!portalKnown && std::strcmp(activity_, "walk") == 0)
        activity_ = "explore";
    Hesitate(input);
    MissNowAndThen(input);
    RunOnTurn(input);
    return input;
}

float Newcomer::Chance()
{
    return static_cast<float>(random_() - random_.min()) / (static_cast<float>(random_.max() - random_.min()) + 1.0f);
}

int Newcomer::Between(int low, int high)
{
    return low + static_cast<int>((random_() - random_.min()) % static_cast<unsigned>(high - low + 1));
}

void Newcomer::Hesitate(TickInput& input)
{
    const uint16_t walking = ACTION_FORWARD | ACTION_BACK | ACTION_STEP_LEFT | ACTION_STEP_RIGHT;
    const Level& believed = memory_.Believed();
    // Thinking stops at once when a soul is being fought or the floor
    // underfoot is green: those are no moments to stand and wonder.
    bool pressed = std::strcmp(activity_, "fight") == 0 ||
                   believed.OnVirus(believed.playerX, believed.playerY, kBodyRadius);
    if (pressed) {
        hesitateLeft_ = 0;
        return;
    }
    int tile = believed.toData(static_cast<int>(believed.playerX), static_cast<int>(believed.playerY));
    if (hesitateLeft_ == 0 && tile >= 0 && tile != forkTile_) {
        // The ways out are the runs of open tiles around it, walls between:
        // three at a corridor's fork, one in the middle of a room.
        const int ringX[8] = {-1, 0, 1, 1, 1, 0, -1, -1}, ringY[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
        bool open[8];
        for (int k = 0; k < 8; ++k) {
            int v = believed.toData(tile % believed.width + ringX[k], tile / believed.width + ringY[k]);
            open[k] = v >= 0 && memory_.Known(v) && believed.tiles[v].type != TILE_WALL;
        }
        int ways = 0;
        for (int k = 0; k < 8; ++k)
            ways += open[k] && !open[(k + 7) % 8];
        if (ways >= 3) {
            forkTile_ = tile;
            hesitateLeft_ = Between(kHesitateMinTicks, kHesitateMaxTicks);
        }
    }
    if (hesitateLeft_ > 0) {
        --hesitateLeft_;
        // Standing, looking the way the expert would go.
        input.actions &= ~(walking | ACTION_FIRE);
        activity_ = "doubt";
    }
}

void Newcomer::MissNowAndThen(TickInput& input)
{
    const uint16_t turning = ACTION_TURN_LEFT | ACTION_TURN_RIGHT;
    if (missLeft_ > 0) {
        // The hand still moving: the burst goes once the turn has run on.
        --missLeft_;
        input.actions &= ~(turning | ACTION_FIRE);
        input.actions |= missTurn_ > 0 ? ACTION_TURN_RIGHT : ACTION_TURN_LEFT;
        if (missLeft_ == 0)
            input.actions |= ACTION_FIRE;
        activity_ = "miss";
        return;
    }
    if (!input.Held(ACTION_FIRE) || std::strcmp(activity_, "fight") != 0)
        return;
    if (Between(1, kMissOneIn) != 1)
        return;
    missLeft_ = Between(kMissMinTicks, kMissMaxTicks);
    missTurn_ = input.Held(ACTION_TURN_LEFT) ? -1 : input.Held(ACTION_TURN_RIGHT) ? 1 : (Chance() < 0.5f ? -1 : 1);
    input.actions &= ~(turning | ACTION_FIRE);
    input.actions |= missTurn_ > 0 ? ACTION_TURN_RIGHT : ACTION_TURN_LEFT;
    activity_ = "miss";
}

void Newcomer::RunOnTurn(TickInput& input)
{
    const uint16_t turning = ACTION_TURN_LEFT | ACTION_TURN_RIGHT;
    int turn = input.Held(ACTION_TURN_RIGHT) ? 1 : input.Held(ACTION_TURN_LEFT) ? -1 : 0;
    if (turn == 0 && lastTurn_ != 0 && runOnLeft_ == 0 && missLeft_ == 0)
        runOnLeft_ = Between(0, kTurnRunOnTicks) + 1;
    if (turn == 0 && runOnLeft_ > 0) {
        // The key let go late: one more tick of the turn just ended.
        if (--runOnLeft_ > 0) {
            input.actions &= ~turning;
            input.actions |= lastTurn_ > 0 ? ACTION_TURN_RIGHT : ACTION_TURN_LEFT;
            return;
        }
    }
    if (turn != 0)
        runOnLeft_ = 0;
    lastTurn_ = turn;
}

void Newcomer::LookAhead(TickInput& input)
{
    // Fighting or breaking a wall, the expert faces what it shoots at.
    if (std::strcmp(activity_, "fight") == 0 || std::strcmp(activity_, "wall") == 0)
        return;
    const Level& believed = memory_.Believed();
    const std::vector<int>& route = bot_.Route();
    int last = std::min(static_cast<int>(route.size()) - 1, kLookAheadTiles);
    for (int k = 1; k <= last; ++k) {
        if (memory_.Known(route[k]))
            continue;
        // Turn to the first unseen tile of the way, so as to see it.
        const int column = route[k] % believed.width, row = route[k] / believed.width;
        float dx = column + 0.5f - believed.playerX;
        float dy = row + 0.5f - believed.playerY;
        float desired = static_cast<float>(std::atan2(-dx, dy) * 180.0 / M_PI);
        float diff = std::remainder(desired - believed.playerAngle, 360.0f);
        input.actions &= ~(ACTION_TURN_LEFT | ACTION_TURN_RIGHT);
        if (diff > kTurnPerTick / 2)
            input.actions |= ACTION_TURN_RIGHT;
        else if (diff < -kTurnPerTick / 2)
            input.actions |= ACTION_TURN_LEFT;
        activity_ = "look";
        return;
    }
}

void Newcomer::LeaveTheGreen(TickInput& input)
{
    const uint16_t walking = ACTION_FORWARD | ACTION_BACK | ACTION_STEP_LEFT | ACTION_STEP_RIGHT;
    Level& believed = memory_.Believed();
    if ((input.actions & walking) || !believed.OnVirus(believed.playerX, believed.playerY, kBodyRadius))
        return;
    // Standing on green floor, waiting to see the way on: step toward the
    // nearest clean floor it has seen meanwhile.
    const int width = believed.width;
    int start = believed.toData(static_cast<int>(believed.playerX), static_cast<int>(believed.playerY));
    if (start < 0)
        return;
    std::vector<char> visited(believed.tiles.size(), 0);
    std::vector<int> open{start};
    visited[start] = 1;
    int clean = -1;
    for (size_t next = 0; next < open.size() && clean < 0; ++next) {
        int u = open[next];
        for (int dy = -1; dy <= 1 && clean < 0; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                int v = believed.toData(u % width + dx, u / width + dy);
                if (v < 0 || visited[v] || !memory_.Known(v) || believed.tiles[v].type != TILE_FLOOR)
                    continue;
                visited[v] = 1;
                if (!believed.tiles[v].infected) {
                    clean = v;
                    break;
                }
                open.push_back(v);
            }
        }
    }
    if (clean < 0)
        return;
    const int goalColumn = clean % width, goalRow = clean / width;
    float goalX = goalColumn + 0.5f, goalY = goalRow + 0.5f;
    // The walking key whose step, through the believed walls, gets
    // closest to it: the step goes along the heading after this tick's turn.
    float angle = believed.playerAngle + (input.Held(ACTION_TURN_RIGHT) ? kTurnPerTick : 0) -
                  (input.Held(ACTION_TURN_LEFT) ? kTurnPerTick : 0);
    float px = believed.playerX, py = believed.playerY;
    float best = std::hypot(goalX - px, goalY - py);
    uint16_t chosen = 0;
    for (uint16_t key : {ACTION_FORWARD, ACTION_BACK, ACTION_STEP_LEFT, ACTION_STEP_RIGHT}) {
        float x, y;
        StepTo(believed, angle, key, x, y);
        float d = std::hypot(goalX - x, goalY - y);
        if (d < best - kStepLength / 2) {
            best = d;
            chosen = key;
        }
    }
    input.actions |= chosen;
}

void Newcomer::StartOver()
{
    memory_.StartOver();
    bot_ = Bot();
    way_ = forkTile_ = -1;
    hesitateLeft_ = runOnLeft_ = missLeft_ = lastTurn_ = 0;
}

void Newcomer::PlaceGoals()
{
    Level& believed = memory_.Believed();
    const int width = believed.width, height = believed.height;
    const int n = width * height;
    // What the believed walls leave within reach.
    std::vector<char> reach(n, 0);
    int start = believed.toData(static_cast<int>(believed.playerX), static_cast<int>(believed.playerY));
    if (start < 0)
        return;
    std::vector<int> open{start};
    reach[start] = 1;
    while (!open.empty()) {
        int u = open.back();
        open.pop_back();
        int ux = u % width, uy = u / width;
        const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
        for (int k = 0; k < 4; ++k) {
            int v = believed.toData(ux + dx[k], uy + dy[k]);
            if (v < 0 || reach[v] || (memory_.Known(v) && believed.tiles[v].type == TILE_WALL))
                continue;
            reach[v] = 1;
            open.push_back(v);
        }
    }
    std::vector<char> goal(n, 0);
    bool any = false;
    auto consider = [&](int x, int y) {
        int i = believed.toData(x, y);
        if (i < 0 || goal[i] || !reach[i] || memory_.Known(i))
            return;
        goal[i] = 1;
        any = true;
    };
    // The openings in view or remembered: unseen tiles at the edge of what
    // was seen. A person goes to one of them, not to a tile deep in the
    // unknown that the arrow happens to cross.
    for (int i = 0; i < n; ++i) {
        if (!memory_.Known(i) || believed.tiles[i].type == TILE_WALL)
            continue;
        int x = i % width, y = i / width;
        consider(x - 1, y);
        consider(x + 1, y);
        consider(x, y - 1);
        consider(x, y + 1);
    }
    // The way picked stays while it is still an unseen tile within reach,
    // for kKeepWayTicks; then, or once it is seen, another is picked by eye:
    // near, toward the arrow, give or take a guess.
    bool keep = way_ >= 0 && way_ < n && goal[way_] && ticks_ - wayPicked_ < kKeepWayTicks;
    if (!keep && any) {
        float fromX, fromY, dirX, dirY;
        bool arrow = memory_.Arrow(fromX, fromY, dirX, dirY);
        float best = 0;
        way_ = -1;
        for (int i = 0; i < n; ++i) {
            if (!goal[i])
                continue;
            const int column = i % width, row = i / width;
            float dx = column + 0.5f - believed.playerX, dy = row + 0.5f - believed.playerY;
            float distance = std::sqrt(dx * dx + dy * dy);
            float off = 0;
            if (arrow && distance > 0)
                off = std::acos(std::max(-1.0f, std::min(1.0f, (dx * dirX + dy * dirY) / distance)));
            float score = distance + kOffArrowTiles * off + kGuessTiles * (2 * Chance() - 1);
            if (way_ < 0 || score < best) {
                best = score;
                way_ = i;
            }
        }
        wayPicked_ = ticks_;
    }
    if (!any)
        way_ = -1;
    if (way_ >= 0) {
        Object o;
        o.kind = KIND_PORTAL;
        const int column = way_ % width, row = way_ / width;
        o.x = column + 0.5f;
        o.y = row + 0.5f;
        believed.objects.push_back(o);
    }
}
