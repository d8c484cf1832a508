/*
 * Answers 1, play or continue, at once and shows nothing.
 */
#include "menu.h"
int Menu(bool) { return 1; }
