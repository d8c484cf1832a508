// Must not build: the rules may not include <GL/gl.h>.
#include <GL/gl.h>
