// Must not build: the rules may not include <xalleg.h>.
#include <xalleg.h>
