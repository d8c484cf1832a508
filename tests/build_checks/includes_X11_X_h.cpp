// Must not build: the rules may not include <X11/X.h>.
#include <X11/X.h>
