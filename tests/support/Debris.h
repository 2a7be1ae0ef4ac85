// What an explosion and a drop of EX items leave, worked out from a table of
// draws: each value goes to the one field it feeds, so a draw taken out of
// turn shows as a wrong value in a named field.
#pragma once

#include "actors/VNBomb.h"
#include "actors/VNEXItem.h"
#include "devices/VNAssets.h"
#include "engine/OruBehave.h"
#include "game/GameDefs.h"
#include "support/Draws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace debris {

const float kPi = 3.1415927f;

template <class T>
std::vector<T*> inLayer(int layer) {
    std::vector<T*> v;
    for (OruBehave* o = OruBehave::Head(layer); o; o = o->Next())
        if (T* t = dynamic_cast<T*>(o)) v.push_back(t);
    return v;
}

inline float angleOf(int r) { return (float(r) / 16384.0f - 1.0f) * kPi; }
inline float fractionOf(int r) { return float(r) / 32768.0f; }
inline OCVector dirOf(float t) { return OCVector(-std::sin(t), std::cos(t), 0.0f); }

inline void expectAt(const OCVector& got, const OCVector& want, const char* what, int i) {
    EXPECT_NEAR(got.x, want.x, 2e-3f) << what << " " << i;
    EXPECT_NEAR(got.y, want.y, 2e-3f) << what << " " << i;
}

// The puffs and fragments of Explode (p, s, n), the only ones in their layers.
inline void expectExplosion(DrawTable& t, OCVector p, float s, int n) {
    std::vector<VNBomb*> puffs = inLayer<VNBomb>(LAYER_BOMB);
    std::vector<VNFragment*> frags = inLayer<VNFragment>(LAYER_EFFECT);
    ASSERT_EQ(int(puffs.size()), 1 + n);
    ASSERT_EQ(int(frags.size()), 2 * n);
    VNBomb* c = puffs[0];
    EXPECT_NEAR(c->angle, angleOf(t.next()), 1e-5f) << "centre angle";
    expectAt(c->position, p, "centre", 0);
    EXPECT_EQ(c->scale, s);
    EXPECT_EQ(c->counter, 0);
    float ring = angleOf(t.next());
    for (int i = 0; i < n; ++i) {
        VNBomb* b = puffs[1 + i];
        OCVector d = dirOf(ring);
        expectAt(b->position, p + (64.0f * s) * d, "ring puff", i);
        expectAt(b->velocity, (0.125f * s) * d, "ring drift", i);
        EXPECT_EQ(b->counter, int(16.0f * fractionOf(t.next()) - 16.0f)) << "ring start " << i;
        EXPECT_NEAR(b->scale, s * (0.75f + 0.5f * fractionOf(t.next())), 1e-5f) << "ring scale " << i;
        EXPECT_NEAR(b->angle, angleOf(t.next()), 1e-5f) << "ring angle " << i;
        ring += 6.2831855f / float(n);
    }
    for (int i = 0; i < 2 * n; ++i) {
        VNFragment* f = frags[i];
        OCVector d = dirOf(angleOf(t.next()));
        float distance = 32.0f * s * fractionOf(t.next());
        float speed = 4.0f + 8.0f * fractionOf(t.next());
        EXPECT_NEAR(f->scale, 0.5f + 2.0f * fractionOf(t.next()), 1e-5f) << "fragment scale " << i;
        expectAt(f->position, p + distance * d, "fragment", i);
        expectAt(f->velocity, speed * d, "fragment velocity", i);
        EXPECT_NEAR(f->rotation, float(t.next()) / 16384.0f - 1.0f, 1e-6f) << "fragment rotation " << i;
        float sign = t.next() >= 16384 ? 1.0f : -1.0f;
        EXPECT_NEAR(f->spin, sign * (kPi / 8.0f + kPi / 8.0f * fractionOf(t.next())), 1e-6f) << "fragment spin " << i;
    }
}

// The `total` items of one drop around p, the only ones in their layer.
inline void expectItems(DrawTable& t, OCVector p, int total) {
    std::vector<VNEXItem*> items = inLayer<VNEXItem>(LAYER_ITEM);
    ASSERT_EQ(int(items.size()), total);
    size_t i = 0;
    for (int ring = 1, size = 8; total > 0; ++ring, total -= size, size += 8) {
        int n = total > size ? size : total;
        float a = angleOf(t.next());
        for (int k = 0; k < n; ++k, ++i) {
            OCVector d = dirOf(a);
            expectAt(items[i]->pos, p + (16.0f * float(ring)) * d, "item", int(i));
            expectAt(items[i]->vel, float(ring) * d, "item velocity", int(i));
            EXPECT_EQ(items[i]->cell, CELL_EXITEM + int(fractionOf(t.next()) * 8.0f)) << "item cell " << i;
            a += 6.2831855f / float(n);
        }
    }
}

}  // namespace debris
