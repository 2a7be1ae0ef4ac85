/*
 * Each pattern is a small machine stepped by Fire: in phase 0 it shoots once its timer allows, in
 * phase 1 Rest counts down to the next volley. Set picks the pattern and clears phase and count,
 * and Stop makes Fire do nothing. The level scales the volleys of every pattern except the single
 * shot.
 */
#include "actors/VNEShooter.h"

#include "actors/VNEShot.h"
#include "game/GameRandom.h"
#include "game/VNWork.h"

#include <cmath>

namespace {

const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;

float randomAngle() { return (float(GameRandom::next()) / 16384.0f - 1.0f) * kPi; }

// The heading from m toward the heroine's last published position; straight
// down when she sits exactly on the muzzle.
float aimAngle(const OCVector& m) {
    const OCVector& p = VNWork::Instance()->playerPos;
    float dx = p.x - m.x;
    float dy = p.y - m.y;
    if (dx == 0.0f && dy == 0.0f) return 0.0f;
    // Heading 0 is straight down and the angle grows toward negative x, hence -dx: a heroine level
    // with the muzzle on its right gives -pi / 2.
    return ocAtan2(-dx, dy);
}

}  // namespace

VNEShooter::VNEShooter() : pattern(SHOOTER_OFF), phase(0), timer(0), count(0) {
    level = VNWork::Instance()->depth / 32 + 1;
}

void VNEShooter::Set(int pattern_, int timer_) {
    pattern = pattern_;
    // Only patterns that call Due treat this as a start delay; the fan and the single shot fire on
    // the first call.
    timer = timer_;
    phase = 0;
    count = 0;
}

void VNEShooter::Fire(OCVector m, float angle) {
    switch (pattern) {
    case SHOOTER_FAN: ShootFan(m, angle); break;
    case SHOOTER_AIMED: ShootAimed(m); break;
    case SHOOTER_SINGLE: ShootSingle(m, angle); break;
    case SHOOTER_RING: ShootRing(m); break;
    case SHOOTER_WALL: ShootWall(m); break;
    default: break;
    }
}

void VNEShooter::Rest() {
    timer -= 1;
    if (timer <= 0) {
        timer = 0;
        phase = 0;
    }
}

bool VNEShooter::Due() {
    timer -= 1;
    return timer <= 0;
}

void VNEShooter::ShootFan(OCVector m, float angle) {
    if (phase != 0) {
        Rest();
        return;
    }
    int n = level > 8 ? 6 : level;
    // One heading, rising speeds: level 3 gives 1.0, 1.25 and 1.5, so the volley stretches into a
    // line.
    for (int i = 0; i < n; ++i) new VNEShot(ESHOT_DIRECTED, m, angle, 1.0f + 0.25f * float(i));
    new VNEMuzzle(m);
    timer = 180;
    phase = 1;
}

void VNEShooter::ShootAimed(OCVector m) {
    if (phase != 0) {
        Rest();
        return;
    }
    if (!Due()) return;
    new VNEShot(ESHOT_DIRECTED, m, aimAngle(m), 3.0f);
    new VNEMuzzle(m);
    timer = 16;
    count += 1;
    if (count >= level) {
        timer = 160;
        phase = 1;
    }
}

void VNEShooter::ShootSingle(OCVector m, float angle) {
    if (phase != 0) {
        Rest();
        return;
    }
    new VNEShot(ESHOT_DIRECTED, m, angle, 3.0f);
    new VNEMuzzle(m);
    timer = 120;
    phase = 1;
}

void VNEShooter::ShootRing(OCVector m) {
    if (phase != 0 || !Due()) return;
    int n = 2 * level + 3;
    if (n > 48) n = 48;
    float angle = randomAngle();
    float step = kTwoPi / float(n);
    for (int i = 0; i < n; ++i) {
        new VNEShot(ESHOT_BALL, m, angle, 1.5f);
        angle = angle + step;
    }
    new VNEMuzzle(m);
    // A ring goes off once; it takes another Set to get a second.
    Stop();
}

void VNEShooter::ShootWall(OCVector m) {
    if (phase != 0) {
        Rest();
        return;
    }
    if (!Due()) return;
    // Aimed once from the centre, so the balls fly parallel and keep their formation.
    float h = aimAngle(m);
    int left = 4 * level + 4;
    int k = 1;
    int s = 4;
    while (left > 0) {
        // Level 1 has 8 balls: 4 at distance 24, then the 4 left spread evenly at distance 48.
        int n = left < s ? left : s;
        float angle = randomAngle();
        float step = kTwoPi / float(n);
        for (int i = 0; i < n; ++i) {
            OCVector q = m + float(24 * k) * ocDir(angle);
            new VNEShot(ESHOT_BALL, q, h, 1.5f);
            new VNEMuzzle(q);
            angle = angle + step;
        }
        k += 1;
        left -= s;
        s += 6;
    }
    timer = 240;
    phase = 1;
}
