/*
 * Takes a pickup through its states and awards it with AddEX once it comes within 48 units of the
 * player. VNWork supplies the scroll speed, the player's position and the flags that start homing
 * or bar collection. DropEXItems starts whole rings at once, the outer ones with more outward
 * speed.
 */
#include "actors/VNEXItem.h"

#include "devices/OruSprite.h"
#include "devices/VNAssets.h"
#include "game/GameDefs.h"
#include "game/GameRandom.h"
#include "game/VNWork.h"

#include <cmath>

VNEXItem::VNEXItem(const OCVector* position, const OCVector* velocity)
    : OruBehave(LAYER_ITEM), pos(*position), vel(*velocity), state(EXITEM_BURST), burst(0), collectible(false) {
    cell = CELL_EXITEM + int(float(GameRandom::next()) / 32768.0f * 8.0f);
    phase = 0.0f;
    scale = 1.0f;
}

bool VNEXItem::Update() {
    VNWork* w = VNWork::Instance();
    switch (state) {
    case EXITEM_BURST:
        pos += vel;
        burst += 1;
        // Eight moves in all: an item of the first ring starts 16 out at speed 1 and ends 24 out,
        // and only then can be collected.
        if (burst >= 8) {
            collectible = true;
            state = EXITEM_RISE;
        }
        break;
    case EXITEM_RISE:
        pos.y = pos.y - w->scrollSpeed;
        if (pos.y < -8.0f) return false;
        if (w->playerFree) state = EXITEM_HOME;
        break;
    case EXITEM_HOME:
        pos += 12.0f * OCVector::Normalize(w->playerPos - pos);
        break;
    }
    if (collectible && !w->gameOver) {
        OCVector d = w->playerPos - pos;
        if (ocDot(d, d) < 2304.0f) {
            w->AddEX();
            return false;
        }
    }
    scale = 2.0f + 0.25f * ocSin(phase);
    phase = phase + 0.2617994f;
    return true;
}

void VNEXItem::Draw() { gOruSprite->Put2D(cell, pos.x, pos.y, 0.0f, scale, scale, 0xFFFFFFFFu); }

void DropEXItems(const OCVector* p, int count) {
    int total = VNWork::Instance()->depth / 24;
    if (total < 1) total = 1;
    // Depth 100 gives 100 / 24 = 4, so count 3 drops 12 items: a ring of 8, then the other 4
    // spread round the second ring.
    total = total * count;
    float ring = 1.0f;
    int size = 8;
    while (total > 0) {
        int n = total > size ? size : total;
        float a = (float(GameRandom::next()) / 16384.0f - 1.0f) * 3.1415927f;
        float step = 6.2831855f / float(n);
        for (int i = 0; i < n; ++i) {
            OCVector d = ocDir(a);
            OCVector at = *p + (16.0f * ring) * d;
            OCVector v = ring * d;
            new VNEXItem(&at, &v);
            a = a + step;
        }
        ring = ring + 1.0f;
        total -= size;
        size += 8;
    }
}
