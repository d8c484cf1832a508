// Must not build: the rules may not include <fcntl.h>.
#include <fcntl.h>
