// Must not build: the rules may not include <GL/glu.h>.
#include <GL/glu.h>
