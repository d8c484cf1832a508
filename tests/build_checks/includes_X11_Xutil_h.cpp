// Must not build: the rules may not include <X11/Xutil.h>.
#include <X11/Xutil.h>
