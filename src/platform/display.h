// How the game is shown: today's 800x600 window, a window 800x600 times a
// whole scale, or fullscreen at the desktop's size without changing the
// video mode. The picture keeps its 4:3 shape: the largest 4:3 area that
// fits the window, centred, with black bars beside or above it. Widescreen,
// the world fills a window wider than that, seen as high as ever and wider
// (the display and the menus stay in the 4:3 area).
#pragma once

// The picture everything is drawn for; a bigger window shows it scaled.
constexpr int kPictureWidth = 800;
constexpr int kPictureHeight = 600;

struct DisplayChoice {
    bool fullscreen = false;
    int scale = 1;  // of a window; 1 is today's 800x600
    bool widescreen = false;
};
// A scale beyond any screen made today: the largest the command line takes,
// and a bigger one in the settings is odd.
constexpr int kMaxScale = 16;

// The choice kept in the settings' section [display] (Fullscreen, Scale,
// Widescreen), and keeping one there. Missing or odd values give today's
// window. Widescreen is written only once it was chosen, or once it is
// there, so that a settings file from before stays as it was.
DisplayChoice RememberedDisplay();
void RememberDisplay(const DisplayChoice& choice);

// The window for a choice on a desktop of the given size: the desktop's
// size fullscreen; otherwise 800x600 times the scale, the scale brought
// down to the largest whole one that fits the desktop (at least 1).
void WindowSize(const DisplayChoice& choice, int desktopW, int desktopH, int& w, int& h);

struct PictureArea {
    int x = 0, y = 0, w = kPictureWidth, h = kPictureHeight;  // GL window coordinates, from the bottom left
};
// The largest 4:3 area of a window of w x h, centred.
PictureArea PictureIn(int w, int h);

// Where the world goes: the picture's area, or widescreen in a window wider
// than 4:3 the whole window, the view's horizontal extent widened by the
// window's shape over 4:3 (its vertical one kept).
struct WorldArea {
    PictureArea area;
    double widen = 1;
};
WorldArea WorldIn(int w, int h, bool widescreen);

// The window's size now.
void WindowSize(int& w, int& h);

// Opens the GL display for a choice; false (Allegro's reason in the log) when
// the mode cannot be set.
bool OpenDisplay(const DisplayChoice& choice);
// Points the GL's viewport at the picture's area of the window.
void UsePictureArea();
// Points the viewport and the projection at the world's area for the
// choice in force (WorldIn), and back at the picture's area with the
// game's square frustum: where the display and the menus are drawn.
void UseWorldView();
void UsePictureView();
// Whether the display in force has the world across a wide window.
bool WidescreenInForce();

// Alt+Enter: whether it was pressed since the last look (once per press,
// however long it is held).
bool ToggleAsked();
// Notes that Alt+Enter was let go. Wherever the keys are polled: a menu
// that sleeps until the next key press does not call ToggleAsked while
// Enter is up, and would take the next Alt+Enter for the one still held.
void WatchToggleKeys();
// Fullscreen becomes a window and a window fullscreen, and the choice is
// remembered. The window changes its size and the GL context stays, with
// every texture and font in it: nothing has to come back, and the world
// is not touched.
void ToggleFullscreen();

// From the settings' [display] section: whether frames are paced (Pacing,
// on unless 0) and whether leaving the window pauses play (PauseWhenLeft,
// on unless 0).
bool PacingWanted();
bool PauseWhenLeft();
// Frames between ticks (Interpolation, off unless 1) and their rate
// (FrameRate: frames a second from kLowestFrameRate to kHighestFrameRate,
// or 0, the default, for as often as the screen's refresh lets them);
// a rate out of range is taken as 0.
constexpr int kLowestFrameRate = 10;
constexpr int kHighestFrameRate = 1000;
bool InterpolationWanted();
int FrameRateWanted();
void RememberInterpolation(bool on);
// The options screen's choices: widescreen (for the next frame drawn) and
// frames between ticks, both remembered. Whether either changed since the
// last look, so that play can take them up after the menu.
void ChooseOnScreen(bool widescreen, bool interpolation);
bool ScreenChoicesChanged();
// Whether each frame's time and camera go to the log (LogFrames = 1): what
// the smoothness of the frames is measured from.
bool FrameLogWanted();

// Asks the driver to show each frame at the screen's refresh (vsync) where
// it offers swap control (GLX_EXT_swap_control, GLX_MESA_swap_control or
// GLX_SGI_swap_control), or not; says in the log which it used, if any,
// and returns whether one was used.
bool UseVsync(bool on);

// Whether the window has the keyboard focus now, and whether it lost it
// since the last call to WindowWasLeft.
bool WindowHasFocus();
bool WindowWasLeft();
