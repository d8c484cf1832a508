#include "platform/display.h"

#include <allegro.h>
#include <alleggl.h>
#include <algorithm>
#include <atomic>

#include "base/debug.h"
#include "platform/init.h"
#include "platform/pointer.h"
#include "platform/settings.h"
#include "sim/view.h"

#ifdef ALLEGRO_UNIX
#include <GL/glx.h>
#include <string>
#include <xalleg.h>
#endif

namespace {

const char* const kSection = "display";

DisplayChoice current;
// The window's size: the mode's at first, then whatever a toggle made it.
int windowW = kPictureWidth, windowH = kPictureHeight;

// The window's focus, as Allegro's display switch callbacks tell it.
std::atomic<bool> focused{true};
std::atomic<bool> left{false};

void SwitchedIn()
{
    focused = true;
}
END_OF_FUNCTION(SwitchedIn)

void SwitchedOut()
{
    focused = false;
    left = true;
}
END_OF_FUNCTION(SwitchedOut)

// Setting a mode drops the callbacks; each new window gets them again.
void WatchFocus()
{
    LOCK_VARIABLE(focused);
    LOCK_VARIABLE(left);
    LOCK_FUNCTION(SwitchedIn);
    LOCK_FUNCTION(SwitchedOut);
    remove_display_switch_callback(SwitchedIn);
    remove_display_switch_callback(SwitchedOut);
    set_display_switch_callback(SWITCH_IN, SwitchedIn);
    set_display_switch_callback(SWITCH_OUT, SwitchedOut);
}

// Makes the window w x h, fixed at that size for the window manager, and
// asks it for the fullscreen state (EWMH) or to leave it. The GL context
// stays: it draws into whatever size the window has. Without a window
// manager nothing answers the request, and a window as big as the desktop,
// put at its top left, covers it all the same.
void ShapeWindow(int w, int h, bool fullscreen)
{
#ifdef ALLEGRO_UNIX
    if (!_xwin.display || !_xwin.window)
        return;
    XLOCK();
    Display* display = _xwin.display;
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        hints->flags = PMinSize | PMaxSize | PBaseSize;
        hints->min_width = hints->max_width = hints->base_width = w;
        hints->min_height = hints->max_height = hints->base_height = h;
        XSetWMNormalHints(display, _xwin.window, hints);
        XFree(hints);
    }
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullscreenState = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = _xwin.window;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = fullscreen ? 1 : 0;  // add or remove
    event.xclient.data.l[1] = static_cast<long>(fullscreenState);
    event.xclient.data.l[3] = 1;  // an ordinary program asks
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    if (fullscreen)
        XMoveResizeWindow(display, _xwin.window, 0, 0, w, h);
    else
        XResizeWindow(display, _xwin.window, w, h);
    XSync(display, False);
    XUNLOCK();
#else
    (void)w;
    (void)h;
    (void)fullscreen;
#endif
}

// The window a choice gets on the desktop in use (a fullscreen one without
// a desktop size to go by falls back to the window).
void WindowOnThisDesktop(const DisplayChoice& choice, int& w, int& h)
{
    int desktopW = 0, desktopH = 0;
    if (get_desktop_resolution(&desktopW, &desktopH) != 0)
        desktopW = desktopH = 0;
    WindowSize(choice, desktopW, desktopH, w, h);
}

}  // namespace

DisplayChoice RememberedDisplay()
{
    DisplayChoice choice;
    choice.fullscreen = get_config_int(kSection, "Fullscreen", 0) == 1;
    int scale = get_config_int(kSection, "Scale", 1);
    choice.scale = scale >= 1 && scale <= kMaxScale ? scale : 1;
    choice.widescreen = get_config_int(kSection, "Widescreen", 0) == 1;
    return choice;
}

void RememberDisplay(const DisplayChoice& choice)
{
    set_config_int(kSection, "Fullscreen", choice.fullscreen ? 1 : 0);
    set_config_int(kSection, "Scale", choice.scale);
    if (choice.widescreen || get_config_string(kSection, "Widescreen", nullptr))
        set_config_int(kSection, "Widescreen", choice.widescreen ? 1 : 0);
    SaveSettings();
}

void WindowSize(const DisplayChoice& choice, int desktopW, int desktopH, int& w, int& h)
{
    if (choice.fullscreen && desktopW > 0 && desktopH > 0) {
        w = desktopW;
        h = desktopH;
        return;
    }
    int scale = std::max(1, std::min(choice.scale, kMaxScale));
    if (desktopW > 0 && desktopH > 0) {
        while (scale > 1 && (kPictureWidth * scale > desktopW || kPictureHeight * scale > desktopH))
            --scale;
    }
    w = kPictureWidth * scale;
    h = kPictureHeight * scale;
}

PictureArea PictureIn(int w, int h)
{
    PictureArea area;
    // Wider than 4:3: bars left and right; taller: above and below.
    if (static_cast<long>(w) * kPictureHeight > static_cast<long>(h) * kPictureWidth) {
        area.h = h;
        area.w = h * kPictureWidth / kPictureHeight;
    } else {
        area.w = w;
        area.h = w * kPictureHeight / kPictureWidth;
    }
    area.x = (w - area.w) / 2;
    area.y = (h - area.h) / 2;
    return area;
}

WorldArea WorldIn(int w, int h, bool widescreen)
{
    WorldArea world;
    world.area = PictureIn(w, h);
    if (widescreen && world.area.w < w) {
        world.area.x = 0;
        world.area.w = w;
        world.widen = static_cast<double>(w) * kPictureHeight / (static_cast<double>(h) * kPictureWidth);
    }
    return world;
}

bool OpenDisplay(const DisplayChoice& choice)
{
    int w = 0, h = 0;
    WindowOnThisDesktop(choice, w, h);
    ForgetAllegroError();
    if (set_gfx_mode(GFX_OPENGL, w, h, 0, 0) != 0) {
        debug << LOG_AT << "The " << w << "x" << h << " GL mode could not be set: " << AllegroReason() << std::endl;
        return false;
    }
    current = choice;
    windowW = w;
    windowH = h;
    if (choice.fullscreen)
        ShapeWindow(w, h, true);
    WatchFocus();
    if (w != kPictureWidth || h != kPictureHeight || choice.widescreen)
        debug << LOG_AT << "Display: " << w << "x" << h << (choice.fullscreen ? ", fullscreen" : "")
              << (choice.widescreen ? ", widescreen" : "") << std::endl;
    return true;
}

void WindowSize(int& w, int& h)
{
    w = windowW;
    h = windowH;
}

void UsePictureArea()
{
    PictureArea area = PictureIn(windowW, windowH);
    glViewport(area.x, area.y, area.w, area.h);
}

namespace {
// Whether the Alt+Enter that last toggled is still held.
bool toggleHeld = false;

bool ToggleKeysDown()
{
    return key[KEY_ENTER] && (key_shifts & KB_ALT_FLAG);
}

void UseView(const PictureArea& area, double widen)
{
    glViewport(area.x, area.y, area.w, area.h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-kFrustumHalf * widen, kFrustumHalf * widen, -kFrustumHalf, kFrustumHalf, kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
}
}  // namespace

void UseWorldView()
{
    WorldArea world = WorldIn(windowW, windowH, current.widescreen);
    UseView(world.area, world.widen);
}

void UsePictureView()
{
    UseView(PictureIn(windowW, windowH), 1);
}

bool WidescreenInForce()
{
    return current.widescreen;
}

bool ToggleAsked()
{
    // Once per press: held, Alt+Enter toggles once.
    bool down = ToggleKeysDown();
    bool pressed = down && !toggleHeld;
    toggleHeld = down;
    if (pressed)
        clear_keybuf();
    return pressed;
}

void WatchToggleKeys()
{
    if (!ToggleKeysDown())
        toggleHeld = false;
}

void ToggleFullscreen()
{
    DisplayChoice next = current;
    next.fullscreen = !current.fullscreen;
    int w = 0, h = 0;
    WindowOnThisDesktop(next, w, h);
    // The hold on the pointer is the old window's shape, and where the
    // pointer is in the new one is no turn.
    LetPointerGo();
    ShapeWindow(w, h, next.fullscreen);
    current = next;
    windowW = w;
    windowH = h;
    UsePictureArea();
    // The bars keep no picture of the old size.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    RememberDisplay(next);
    debug << LOG_AT << "Display: " << w << "x" << h << (next.fullscreen ? ", fullscreen" : ", a window")
          << std::endl;
}

bool PacingWanted()
{
    return get_config_int(kSection, "Pacing", 1) != 0;
}

bool PauseWhenLeft()
{
    return get_config_int(kSection, "PauseWhenLeft", 1) != 0;
}

bool InterpolationWanted()
{
    return get_config_int(kSection, "Interpolation", 0) == 1;
}

int FrameRateWanted()
{
    int rate = get_config_int(kSection, "FrameRate", 0);
    return rate >= kLowestFrameRate && rate <= kHighestFrameRate ? rate : 0;
}

void RememberInterpolation(bool on)
{
    set_config_int(kSection, "Interpolation", on ? 1 : 0);
    SaveSettings();
}

namespace {
std::atomic<bool> screenChoicesChanged{false};
}  // namespace

void ChooseOnScreen(bool widescreen, bool interpolation)
{
    if (widescreen != current.widescreen) {
        current.widescreen = widescreen;
        RememberDisplay(current);
        screenChoicesChanged = true;
    }
    if (interpolation != InterpolationWanted()) {
        RememberInterpolation(interpolation);
        screenChoicesChanged = true;
    }
}

bool ScreenChoicesChanged()
{
    return screenChoicesChanged.exchange(false);
}

bool FrameLogWanted()
{
    return get_config_int(kSection, "LogFrames", 0) == 1;
}

bool UseVsync(bool on)
{
#ifdef ALLEGRO_UNIX
    if (!_xwin.display)
        return false;
    const char* extensions = glXQueryExtensionsString(_xwin.display, _xwin.screen);
    auto has = [extensions](const char* name) {
        if (!extensions)
            return false;
        std::string all = std::string(" ") + extensions + " ";
        return all.find(std::string(" ") + name + " ") != std::string::npos;
    };
    const int interval = on ? 1 : 0;
    const char* used = nullptr;
    if (has("GLX_EXT_swap_control")) {
        auto swap = reinterpret_cast<void (*)(Display*, GLXDrawable, int)>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        GLXDrawable drawable = glXGetCurrentDrawable();
        if (swap && drawable) {
            swap(_xwin.display, drawable, interval);
            used = "GLX_EXT_swap_control";
        }
    }
    if (!used && has("GLX_MESA_swap_control")) {
        auto swap = reinterpret_cast<int (*)(unsigned int)>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        if (swap && swap(interval) == 0)
            used = "GLX_MESA_swap_control";
    }
    // SGI's takes no 0: a frame that waits for nothing cannot be asked for.
    if (!used && on && has("GLX_SGI_swap_control")) {
        auto swap = reinterpret_cast<int (*)(int)>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
        if (swap && swap(interval) == 0)
            used = "GLX_SGI_swap_control";
    }
    debug << LOG_AT << "Vsync " << (on ? "on" : "off") << ": "
          << (used ? used : "the driver offers no swap control") << std::endl;
    return used != nullptr;
#else
    (void)on;
    return false;
#endif
}

bool WindowHasFocus()
{
    return focused;
}

bool WindowWasLeft()
{
    return left.exchange(false);
}
