// One line of the game's state, as the golden replay's state file holds it:
// what a change of behaviour shows in, and nothing that drawing or the
// device decides. Floats are exact (%a); "world" digests the moving parts of
// every object, so that a drift of one unit in the last place shows within
// 60 frames, long before it reaches the score or the heroine.
#pragma once

#include "actors/VNAnchor.h"
#include "actors/VNBossMan.h"
#include "actors/VNChain.h"
#include "actors/VNEShot.h"
#include "actors/VNEXItem.h"
#include "actors/VNHakase.h"
#include "actors/VNHanged.h"
#include "actors/VNPShot.h"
#include "actors/VNPlayer.h"
#include "actors/VNPlayerGrip.h"
#include "actors/VNZakoCannon.h"
#include "engine/OruBehave.h"
#include "game/GameDefs.h"
#include "game/GameRandom.h"
#include "game/VNWork.h"

#include <cstdio>
#include <string>

struct GameStateDigest {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    void bytes(const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    }
    void add(float v) { bytes(&v, sizeof v); }
    void add(int v) { bytes(&v, sizeof v); }
    void add(const OCVector& v) { add(v.x), add(v.y), add(v.z); }
};

inline uint64_t gameWorldDigest() {
    GameStateDigest d;
    for (int layer = 0; layer < OB_LAYER_COUNT; ++layer)
        for (OruBehave* o = OruBehave::Head(layer); o; o = o->Next()) {
            d.add(layer);
            if (auto* h = dynamic_cast<VNHanged*>(o)) d.add(*h->GetPosition());  // pins, enemies, boss, bits
            if (auto* p = dynamic_cast<VNPlayer*>(o)) {
                d.add(p->vel), d.add(p->angle), d.add(p->angVel), d.add(p->armAngle), d.add(p->hairAngle);
                d.add(p->fireTime), d.add(p->invincible), d.add(p->grip->wire);
            } else if (auto* a = dynamic_cast<VNAnchor*>(o)) {
                d.add(a->pos), d.add(a->vel), d.add(a->angle), d.add(a->angVel), d.add(a->restLength);
                for (int i = 0; i < ANCHOR_LINKS; ++i) d.add(a->links[i]->point->point), d.add(a->links[i]->vel);
            } else if (auto* k = dynamic_cast<VNHakase*>(o)) {
                d.add(k->pos), d.add(k->vel);
            } else if (auto* s = dynamic_cast<VNPShot*>(o)) {
                d.add(s->position), d.add(s->velocity);
            } else if (auto* e = dynamic_cast<VNEShot*>(o)) {
                d.add(e->position), d.add(e->velocity);
            } else if (auto* x = dynamic_cast<VNEXItem*>(o)) {
                d.add(x->pos), d.add(x->scale);
            } else if (auto* c = dynamic_cast<VNZakoCannon*>(o)) {
                d.add(c->angle), d.add(c->hp);
            } else if (auto* b = dynamic_cast<VNBossBit*>(o)) {
                d.add(b->angle), d.add(b->hp);
            }
        }
    return d.h;
}

inline std::string gameStateLine(int frame) {
    VNWork* w = VNWork::Instance();
    char buf[512];
    int n = snprintf(buf, sizeof buf, "%d score %u depth %d lives %d ex %d/%d rng %08x", frame, w->score, w->depth,
                     w->lives, w->countEX, w->nextEX, unsigned(GameRandom::state));
    std::string line(buf, size_t(n));
    VNPlayer* p = dynamic_cast<VNPlayer*>(OruBehave::Head(LAYER_PLAYER));
    if (p)
        n = snprintf(buf, sizeof buf, " pos %a %a vel %a %a state %d", double(p->pos.x), double(p->pos.y),
                     double(p->vel.x), double(p->vel.y), p->state);
    else
        n = snprintf(buf, sizeof buf, " no heroine");
    line.append(buf, size_t(n));
    n = snprintf(buf, sizeof buf, " world %016llx", static_cast<unsigned long long>(gameWorldDigest()));
    line.append(buf, size_t(n));
    line += " layers";
    for (int layer = 0; layer <= LAYER_ENEMY_SHOT; ++layer) {
        int count = 0;
        for (OruBehave* o = OruBehave::Head(layer); o; o = o->Next()) ++count;
        line += ' ' + std::to_string(count);
    }
    return line;
}

