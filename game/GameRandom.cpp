/*
 * Holds the one state word that next and seed both change.
 */
#include "game/GameRandom.h"

uint32_t GameRandom::state = 1;
