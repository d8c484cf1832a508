// Must not build: the rules may not include <allegro.h>.
#include <allegro.h>
