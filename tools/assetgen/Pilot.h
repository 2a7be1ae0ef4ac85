// The pilot of the generated games: decides each input word of a game from
// what it sees of the real game objects, hooking pins, swinging, pushing
// and shooting at the enemies in range. The demo replay, the golden game
// and the audio report's piloted games are its words.
#pragma once

#include "actors/VNHanged.h"
#include "actors/VNPin.h"
#include "actors/VNPlayer.h"
#include "actors/VNPlayerGrip.h"
#include "devices/OruInput.h"
#include "engine/ONDamage.h"
#include "engine/OruBehave.h"
#include "game/GameDefs.h"

#include <cmath>
#include <cstdint>

// The direction bits whose firing angle points nearest to (dx, dy), and the miss in radians.
inline uint32_t aimBits(float dx, float dy, float& miss) {
    static const uint32_t dirs[8] = {OI_DOWN, OI_DOWN | OI_LEFT, OI_LEFT, OI_UP | OI_LEFT,
                                     OI_UP,   OI_UP | OI_RIGHT, OI_RIGHT, OI_DOWN | OI_RIGHT};
    float want = std::atan2(-dx, dy);
    uint32_t best = 0;
    miss = 10.0f;
    for (uint32_t d : dirs) {
        float a = VNPlayer::dirAngle[(d >> 8) & 15];
        float e = std::fabs(std::remainder(want - a, 6.2831855f));
        if (e < miss) {
            miss = e;
            best = d;
        }
    }
    return best;
}

class Pilot {
public:
    uint32_t decide() {
        VNPlayer* p = player();
        if (!p) return 0;
        uint32_t word = 0;
        if (p->state == PLAYER_HANG) {
            ++hung;
            word = OI_BUTTON1;
            // Swing and shoot: push one way, then the other, sometimes up.
            int phase = (hung / 24) % 5;
            if (phase == 1) word |= OI_LEFT;
            if (phase == 3) word |= OI_RIGHT;
            if (phase == 4 && hung % 48 < 12) word |= OI_UP;
            // After the first swing an enemy in range takes over: the pushes go
            // away from it, which fires the gun at it.
            const OCVector* e = nearestEnemy(p->pos, 400.0f);
            if (e && hung >= 24) {
                float miss;
                word = (word & OI_BUTTON1) | aimBits(p->pos.x - e->x, p->pos.y - e->y, miss);
            }
            if (hung > holdFor || p->pos.y > 400.0f) word &= ~OI_BUTTON1;
            return word;
        }
        hung = 0;
        if (p->grip->wire == WIRE_FLY || p->grip->wire == WIRE_HOOKED) return OI_BUTTON1;
        if (p->grip->wire == WIRE_RETRACT) return steer(p);
        // Free with the wire home: fire at a pin that lies along one of the eight directions.
        VNPin* target = nullptr;
        uint32_t bits = 0;
        float bestMiss = 0.12f;
        for (OruBehave* o = OruBehave::Head(LAYER_PIN); o; o = o->Next()) {
            VNPin* pin = static_cast<VNPin*>(o);
            float dx = pin->pos.x - p->pos.x, dy = pin->pos.y - p->pos.y;
            float distance = std::sqrt(dx * dx + dy * dy);
            if (distance > 130.0f || distance < 40.0f) continue;
            float miss;
            uint32_t b = aimBits(dx, dy, miss);
            if (miss * distance < bestMiss * 100.0f) {
                bestMiss = miss * distance / 100.0f;
                target = pin;
                bits = b;
            }
        }
        if (target && !lastFired) {
            lastFired = true;
            holdFor = 100 + (fired++ % 4) * 30;
            return OI_BUTTON1 | bits;
        }
        lastFired = false;
        return steer(p);
    }

private:
    static VNPlayer* player() { return dynamic_cast<VNPlayer*>(OruBehave::Head(LAYER_PLAYER)); }

    // The nearest enemy that can be hit, within `range`.
    static const OCVector* nearestEnemy(const OCVector& from, float range) {
        const OCVector* best = nullptr;
        float bestD = range * range;
        for (int layer : {LAYER_BOSS_BIT, LAYER_ENEMY})
            for (OruBehave* o = OruBehave::Head(layer); o; o = o->Next()) {
                auto* d = dynamic_cast<ONDamaged*>(o);
                auto* h = dynamic_cast<VNHanged*>(o);
                if (!d || !h || !d->active) continue;
                OCVector v = *h->GetPosition() - from;
                if (ocDot(v, v) < bestD) {
                    bestD = ocDot(v, v);
                    best = h->GetPosition();
                }
            }
        return best;
    }

    // Toward the nearest pin below, away from the walls.
    uint32_t steer(VNPlayer* p) {
        float goal = 320.0f, best = 1e9f;
        for (OruBehave* o = OruBehave::Head(LAYER_PIN); o; o = o->Next()) {
            VNPin* pin = static_cast<VNPin*>(o);
            float dy = pin->pos.y - p->pos.y;
            if (dy < 40.0f) continue;
            float d = dy + std::fabs(pin->pos.x - p->pos.x);
            if (d < best) {
                best = d;
                goal = pin->pos.x;
            }
        }
        float ahead = p->pos.x + p->vel.x * 12.0f;
        if (ahead < goal - 24.0f) return OI_RIGHT;
        if (ahead > goal + 24.0f) return OI_LEFT;
        return 0;
    }

    int hung = 0;
    int holdFor = 120;
    int fired = 0;
    bool lastFired = false;
};
