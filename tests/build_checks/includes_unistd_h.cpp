// Must not build: the rules may not include <unistd.h>.
#include <unistd.h>
