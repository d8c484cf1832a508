// What the menu tests need: a font datafile made in the test (see
// datafile_fixtures.h), and a keyboard script played through Allegro's own
// key state and key buffer.
#pragma once

// gtest first: the X11 headers behind AllegroGL define clashing macros.
#include <gtest/gtest.h>

#include <allegro.h>
#include <alleggl.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "datafile_fixtures.h"
#include "platform/loop.h"
#include "ui/global.h"

// ---------------------------------------------------------------- labels

// The menus draw at eye depth 2, where -1..1 in menu units fills the
// window. A label drawn at (x, y) lies just below that point and to its
// right; this box holds one line of it (lower-left origin, as glReadPixels).
struct LabelBox {
    int x, y, w, h;
};

inline LabelBox LabelAt(float x, float y, int width = 320)
{
    int px = static_cast<int>((x + 1) / 2 * SCREEN_W + 0.5f);
    int py = static_cast<int>((y + 1) / 2 * SCREEN_H + 0.5f);
    // Nothing is read past the window's right edge.
    if (px - 2 + width > SCREEN_W)
        width = SCREEN_W - (px - 2);
    return LabelBox{px - 2, py - 10, width, 12};
}

// Lit pixels in the box by colour, and where they are (1 lit, 0 dark).
struct Ink {
    int yellow = 0;
    int white = 0;
    int other = 0;
    int firstColumn = -1;  // leftmost lit column from the box's left edge
    std::vector<unsigned char> shape;
    int lit() const { return yellow + white + other; }
};

inline Ink InkIn(const LabelBox& box)
{
    glFinish();
    std::vector<unsigned char> rgb(static_cast<size_t>(box.w) * box.h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(box.x, box.y, box.w, box.h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    Ink ink;
    ink.shape.resize(static_cast<size_t>(box.w) * box.h);
    for (size_t i = 0; i < ink.shape.size(); ++i) {
        int r = rgb[i * 3], g = rgb[i * 3 + 1], b = rgb[i * 3 + 2];
        bool lit = r > 128 || g > 128 || b > 128;
        ink.shape[i] = lit;
        if (!lit)
            continue;
        int column = static_cast<int>(i % box.w);
        if (ink.firstColumn < 0 || column < ink.firstColumn)
            ink.firstColumn = column;
        if (r > 128 && g > 128 && b > 128)
            ++ink.white;
        else if (r > 128 && g > 128 && b < 64)
            ++ink.yellow;
        else
            ++ink.other;
    }
    return ink;
}

// ---------------------------------------------------------------- keyboard

// Plays key events into code that waits for keys with keypressed(). Each
// time that code waits with an empty buffer, the next event's keys go down
// in key[] and its first key enters the buffer (simulate_keypress); once the
// code has emptied the buffer again, the keys come back up, the way a
// player lets go after the screen reacted. So every event is seen by
// exactly one pass of the code, whatever the machine's load.
//
// The keyboard driver is taken out meanwhile: nothing but the script then
// touches key[], and polling does not undo what the script holds. When the
// script runs out, the window counts as closed (closeRequested) and Escape
// is pressed, so the code under test ends instead of waiting for ever;
// RanOut() tells.
class ScriptedKeys {
public:
    using Event = std::vector<int>;  // scancodes held together; {} presses Tab
    static constexpr int kClose = -1;  // an event alone: the window is closed

    explicit ScriptedKeys(std::vector<Event> events) : events_(std::move(events))
    {
        instance_ = this;
        mainThread_ = std::this_thread::get_id();
        closeRequested = false;
        remove_keyboard();
        // No readkey hook: clear_keybuf then empties only the buffer and
        // never runs the script.
        install_keyboard_hooks(&ScriptedKeys::Hook, nullptr);
        releaser_ = std::thread([this] { ReleaseLoop(); });
    }

    ~ScriptedKeys()
    {
        stop_ = true;
        releaser_.join();
        install_keyboard_hooks(nullptr, nullptr);
        install_keyboard();
        closeRequested = false;
        instance_ = nullptr;
    }

    ScriptedKeys(const ScriptedKeys&) = delete;
    ScriptedKeys& operator=(const ScriptedKeys&) = delete;

    // Called on the waiting thread with the number of events played so
    // far, just before the next one, when the last pass has drawn and
    // flipped. Mesa keeps the flipped picture in the back buffer, which is
    // where glReadPixels looks.
    void OnWait(std::function<void(int)> look) { look_ = std::move(look); }

    // Keeps the keys down this much longer after the code took the event,
    // like a player who is slow to let go; code that must wait for the
    // release then shows whether it does.
    void HoldFor(int ms) { holdMs_ = ms; }

    int Played() const { return played_; }
    bool RanOut() const { return ranOut_; }

private:
    static int Hook()
    {
        ScriptedKeys* self = instance_;
        // The releaser also asks keypressed(); only the code under test
        // moves the script on.
        if (!self || std::this_thread::get_id() != self->mainThread_)
            return FALSE;
        return self->Next();
    }

    int Next()
    {
        if (look_)
            look_(played_);
        std::lock_guard<std::mutex> lock(mutex_);
        ReleaseAll();
        down_ = false;
        taken_ = false;
        if (played_ >= static_cast<int>(events_.size())) {
            // Escape as well, so that code which misses the closed window
            // still ends.
            ranOut_ = true;
            closeRequested = true;
            key[KEY_ESC] = 1;
            simulate_keypress(KEY_ESC << 8);
            down_ = true;
            return TRUE;
        }
        const Event& event = events_[played_++];
        if (event.size() == 1 && event[0] == kClose) {
            closeRequested = true;
            return FALSE;
        }
        int first = event.empty() ? KEY_TAB : event[0];
        key[first] = 1;
        for (int scancode : event)
            key[scancode] = 1;
        simulate_keypress(first << 8);
        down_ = true;
        return TRUE;
    }

    void ReleaseLoop()
    {
        while (!stop_) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (down_ && !taken_ && !keypressed()) {
                    taken_ = true;
                    takenAt_ = Clock::now();
                }
                if (taken_ && Clock::now() - takenAt_ >= std::chrono::milliseconds(holdMs_)) {
                    ReleaseAll();
                    down_ = false;
                    taken_ = false;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static void ReleaseAll()
    {
        for (int i = 0; i < KEY_MAX; ++i)
            key[i] = 0;
    }

    static inline ScriptedKeys* instance_ = nullptr;
    std::vector<Event> events_;
    std::function<void(int)> look_;
    std::thread::id mainThread_;
    std::thread releaser_;
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> down_{false};
    std::atomic<int> holdMs_{0};
    // Guarded by mutex_: when the code under test emptied the buffer after
    // the current event.
    using Clock = std::chrono::steady_clock;
    bool taken_ = false;
    Clock::time_point takenAt_;
    std::atomic<int> played_{0};
    std::atomic<bool> ranOut_{false};
};

// Widget and dialog tests: Allegro's built-in font converted the way the
// menus convert theirs, the menus' blend function while a test draws, and
// English and the game's blend function put back afterwards.
class MenuFontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        glFont = allegro_gl_convert_allegro_font(font, AGL_FONT_TYPE_TEXTURED, 400.0f);
    }
    static void TearDownTestSuite() { allegro_gl_destroy_font(glFont); }

    void SetUp() override
    {
        ASSERT_NE(glFont, nullptr);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    }
    void TearDown() override
    {
        g_english = true;
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    static inline FONT* glFont = nullptr;
};
