#include "platform/menukeys.h"

#include <algorithm>
#include <allegro.h>
#include <vector>

#include "platform/controls.h"
#include "platform/display.h"
#include "platform/loop.h"

namespace {
// How long to sleep between looks at the keyboard while waiting.
const int kKeyWaitMs = 1;

// The keys the pad holds down in key[] now.
std::vector<int> fed;
// What the pad held as the feed changed, until let go.
std::vector<int> stale;
PadKeys lastFeed = PadKeys::Play;

bool Contains(const std::vector<int>& keys, int scancode)
{
    return std::find(keys.begin(), keys.end(), scancode) != keys.end();
}
}  // namespace

void PollKeys(PadKeys feed)
{
    // Allegro's poll puts the keyboard's own state back into key[]; the
    // keys the pad holds are held anew after it.
    poll_keyboard();
    FeedPadKeys(ReadPad(), feed);
    WatchToggleKeys();
}

void FeedPadKeys(const PadState& pad, PadKeys feed)
{
    std::vector<int> wanted = PadMenuKeys(pad, CurrentControls().pad, feed);
    if (feed != lastFeed) {
        lastFeed = feed;
        stale = wanted;
    }
    stale.erase(std::remove_if(stale.begin(), stale.end(), [&](int k) { return !Contains(wanted, k); }),
                stale.end());
    std::vector<int> now;
    for (int scancode : wanted) {
        if (Contains(stale, scancode))
            continue;
        if (!Contains(fed, scancode))
            simulate_keypress(scancode << 8);
        key[scancode] = 1;
        now.push_back(scancode);
    }
    // Let go on the pad: up, until the keyboard's next poll says whether
    // the key itself is held.
    for (int scancode : fed) {
        if (!Contains(now, scancode))
            key[scancode] = 0;
    }
    fed = now;
}

int WaitForNewKey()
{
    clear_keybuf();
    PollKeys(PadKeys::KeyWait);
    // Keys already down (the Enter that asked for the key) count once up
    // and down again.
    char down[KEY_MAX];
    for (int i = 0; i < KEY_MAX; ++i)
        down[i] = static_cast<char>(key[i] != 0);
    int pressed = 0;
    bool buffered = false;
    while (!pressed && !closeRequested) {
        PollKeys(PadKeys::KeyWait);
        for (int i = 1; i < KEY_MAX && !pressed; ++i) {
            if (key[i] && !down[i])
                pressed = i;
            down[i] = static_cast<char>(key[i] != 0);
        }
        if (pressed)
            break;
        // A press seen last time that brought no new key down is a held
        // key repeating.
        if (buffered)
            clear_keybuf();
        // Asking for a key press is also what lets a key-hooked keyboard
        // (the tests' scripted one) hand the next key over; it shows in
        // key[] at the next look.
        buffered = keypressed();
        if (!buffered)
            rest(kKeyWaitMs);
    }
    clear_keybuf();
    while (pressed && key[pressed] && !closeRequested) {
        rest(kKeyWaitMs);
        PollKeys(PadKeys::KeyWait);
    }
    return closeRequested ? 0 : pressed;
}
