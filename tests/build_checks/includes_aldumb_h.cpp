// Must not build: the rules may not include <aldumb.h>.
#include <aldumb.h>
