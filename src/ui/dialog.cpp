#include "ui/dialog.h"

#include <allegro.h>
#include <alleggl.h>

#include "platform/display.h"
#include "platform/loop.h"
#include "platform/menukeys.h"
#include "ui/widget.h"

namespace {
// How long to sleep between looks at the keyboard while waiting.
const int kKeyWaitMs = 1;
// A short settle after the keys are up, before the buffer is emptied for
// the last time.
const int kLeaveRestMs = 10;

// Blocks until a key event arrives, from the keyboard or the pad, or the
// window is closed.
void WaitForKey()
{
    while (!keypressed() && !closeRequested) {
        rest(kKeyWaitMs);
        PollKeys(PadKeys::Menus);
    }
}

void Draw(const std::vector<Widget*>& widgets)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (Widget* widget : widgets)
        widget->Render();
    glFlush();
    allegro_gl_flip();
}
}  // namespace

Dialog::Dialog() : focusIndex(0) {}

Dialog::~Dialog() = default;

void Dialog::AddWidget(Widget* widget)
{
    widgets.push_back(widget);
}

bool Dialog::Run()
{
    if (widgets.empty())
        return false;
    const int count = static_cast<int>(widgets.size());

    glPushMatrix();
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);

    focusIndex = 0;
    for (int i = 0; i < count; ++i) {
        if (widgets[i]->GetFocus()) {
            focusIndex = i;
            break;
        }
    }
    clear_keybuf();

    // One pass per key event, on the keys held at that moment. The first
    // pass runs on whatever is held when the dialog opens.
    bool escaped = false;
    for (;;) {
        PollKeys(PadKeys::Menus);
        if (key[KEY_UP]) {
            for (int i = focusIndex - 1; i >= 0; --i) {
                if (widgets[i]->GetFocus()) {
                    widgets[focusIndex]->LoseFocus();
                    focusIndex = i;
                    break;
                }
            }
        }
        if (key[KEY_DOWN]) {
            for (int i = focusIndex + 1; i < count; ++i) {
                if (widgets[i]->GetFocus()) {
                    widgets[focusIndex]->LoseFocus();
                    focusIndex = i;
                    break;
                }
            }
        }
        // Closing the window counts as Escape: the caller backs out.
        if (key[KEY_ESC] || closeRequested) {
            escaped = true;
            break;
        }
        // Alt+Enter switches fullscreen and chooses nothing.
        bool toggle = ToggleAsked();
        if (toggle)
            ToggleFullscreen();
        if (key[KEY_RIGHT])
            widgets[focusIndex]->Right();
        if (key[KEY_LEFT])
            widgets[focusIndex]->Left();
        if (!toggle && !(key_shifts & KB_ALT_FLAG) && (key[KEY_SPACE] || key[KEY_ENTER]) &&
            widgets[focusIndex]->Select())
            break;

        Draw(widgets);
        // A widget that asked for a key (a row of the Controls screen) gets
        // the next one, whatever it is, and shows what it made of it.
        if (widgets[focusIndex]->WaitsForKey()) {
            widgets[focusIndex]->TakeKey(WaitForNewKey());
            Draw(widgets);
        }

        clear_keybuf();
        WaitForKey();
    }

    clear_keybuf();
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    // The Enter or Space that chose must not reach the next dialog.
    PollKeys(PadKeys::Menus);
    while ((key[KEY_ENTER] || key[KEY_SPACE]) && !closeRequested) {
        rest(kKeyWaitMs);
        PollKeys(PadKeys::Menus);
    }
    rest(kLeaveRestMs);
    clear_keybuf();
    return escaped;
}

std::string Dialog::Last() const
{
    if (widgets.empty())
        return std::string();
    return widgets[focusIndex]->Name();
}
