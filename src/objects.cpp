/*
 * Gives both steps empty bodies, so calling them changes nothing.
 */
#include "level.h"
void Level::HandleObjects() {}
void Level::HandleContacts() {}
