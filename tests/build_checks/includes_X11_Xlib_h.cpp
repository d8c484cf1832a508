// Must not build: the rules may not include <X11/Xlib.h>.
#include <X11/Xlib.h>
