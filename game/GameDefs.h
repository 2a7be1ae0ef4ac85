// Layers of the game's object world, in update and drawing order.
#pragma once

enum {
    LAYER_GENERATOR = 0,
    LAYER_WALL_INNER = 1,
    LAYER_WALL_OUTER = 2,
    LAYER_ITEM = 3,
    LAYER_BOSS_BIT = 4,
    LAYER_ENEMY = 5,
    LAYER_BOMB = 6,
    LAYER_PIN = 7,
    LAYER_EFFECT = 8,
    LAYER_PLAYER = 9,
    LAYER_ANCHOR = 10,
    LAYER_SHOT = 11,
    LAYER_FRONT = 12,
    LAYER_ENEMY_SHOT = 13,
};

// White with the opacity alpha (0 to 1) in the top byte.
inline unsigned int gdAlphaColor(float alpha) { return (unsigned int)(int(alpha * 255.0f)) << 24 | 0x00FFFFFFu; }
