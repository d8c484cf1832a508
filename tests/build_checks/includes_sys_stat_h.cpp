// Must not build: the rules may not include <sys/stat.h>.
#include <sys/stat.h>
