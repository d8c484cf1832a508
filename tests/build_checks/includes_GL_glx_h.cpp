// Must not build: the rules may not include <GL/glx.h>.
#include <GL/glx.h>
