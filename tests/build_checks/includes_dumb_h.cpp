// Must not build: the rules may not include <dumb.h>.
#include <dumb.h>
