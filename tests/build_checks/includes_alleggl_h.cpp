// Must not build: the rules may not include <alleggl.h>.
#include <alleggl.h>
