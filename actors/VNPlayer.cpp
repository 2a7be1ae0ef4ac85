/*
 * Runs the heroine as a state machine on top of a small physics step. Each Update calls one state
 * function, which changes vel and may choose the next state, then poses her, applies gravity and
 * drag, moves her and posts the hand. PostUpdate then holds her inside the walls and ceiling. She
 * and the wire meet in grip: she writes hand and release, and reads wire, anchor and maxLength.
 * HitTest only flags a hit; the free and hanging states decide what follows.
 */
#include "actors/VNPlayer.h"

#include "actors/VNAnchor.h"
#include "actors/VNPShot.h"
#include "actors/VNSplash.h"
#include "devices/OruInput.h"
#include "devices/OruSprite.h"
#include "devices/OruWave.h"
#include "devices/VNAssets.h"
#include "game/GameDefs.h"
#include "game/VNWork.h"

#include <cmath>

namespace {
const float kPi = 3.1415927f;
const float kLeft = 1.5707964f;
const float kRight = 4.712389f;
const float kBottom = 432.0f;
const unsigned int kWhite = 0xFFFFFFFFu;
const OCVector kDown(0, 1, 0);

OCVector rotated(const OCVector& v, float a) { return OCVector::Transform(v, OCMatrix::RotateZ(a)); }
// Reflection-like kick off a wall or ceiling of normal n, by the factor k.
void bounce(OCVector& vel, const OCVector& n, float k) { vel += (k * ocDot(vel, n)) * n; }
}  // namespace

// Left and right together count as neither; up and down together as down.
const float VNPlayer::dirAngle[16] = {
    0.0f,      3.1415927f, 0.0f,     0.0f,      1.5707964f, 2.3561945f, 0.7853982f, 0.0f,
    4.712389f, 3.926991f,  5.497787f, 0.0f,     0.0f,       0.0f,       0.0f,       0.0f,
};

VNPlayer::VNPlayer()
    : OruBehave(LAYER_PLAYER),
      ONDamaged(DAMAGED_PLAYER),
      grip(new VNPlayerGrip()),
      handGrip(new VNChainGrip()),
      linkPoint(nullptr),
      pos(320, 0, 0),
      vel(0, 0, 0),
      angle(0.0f),
      angVel(0.0f),
      facing(0),
      lastFacing(0),
      gravity(true),
      state(PLAYER_FREE),
      lastState(-1),
      step(0),
      wait(0),
      alive(true),
      bodyCell(9),
      armCell(CELL_ARM),
      hairCell(CELL_HAIR),
      animCount(0),
      bounceTime(0),
      kickTime(0),
      damageTime(0),
      shotWait(0),
      fireTime(0),
      muzzleCount(0),
      aimAngle(0.0f),
      armAngle(0.0f),
      hairOffset(0, 0, 0),
      hairPos(0, 0, 0),
      hairAngle(0.0f),
      hairAngVel(0.0f),
      hit(false),
      invincible(0) {
    UpdateHand(grip->hand);
    UpdateHand(handGrip->point);
    hit = false;
    invincible = 0;
    active = true;
}

VNPlayer::~VNPlayer() {
    osRelease(linkPoint);
    osRelease(handGrip);
    osRelease(grip);
}

bool VNPlayer::Update() {
    // A new state must begin at step 0. StateHit leaves step at 1, so without this reset
    // StateGameOver would skip its first case and never set gameOver.
    if (state != lastState) {
        lastState = state;
        step = 0;
    }
    switch (state) {
    case PLAYER_FREE: StateFree(); break;
    case PLAYER_HANG: StateHang(); break;
    case PLAYER_HIT: StateHit(); break;
    case PLAYER_FALL: StateFall(); break;
    case PLAYER_GAMEOVER: StateGameOver(); break;
    }
    if (facing != lastFacing) {
        lastFacing = facing;
        armAngle = armAngle + kPi;
    }
    UpdatePose();
    UpdateArm();
    // Drag takes 1/64 of the speed after gravity is added, so a free fall levels off at 7.875 px a
    // frame: (7.875 + 0.125) * 63/64 = 7.875.
    if (gravity) vel += 0.125f * kDown;
    vel -= vel * 0.015625f;
    pos += vel;
    angVel = angVel - angVel * 0.03125f;
    angle = angle + angVel;
    UpdateHair();
    if (invincible > 0) {
        invincible -= 1;
        if (invincible == 0) active = true;
    }
    UpdateHand(grip->hand);
    UpdateHand(handGrip->point);
    VNWork* w = VNWork::Instance();
    w->playerPos = pos;
    w->playerFree = grip->wire != WIRE_HOOKED;
    return alive;
}

// The factor -2 mirrors the speed into a side wall, while -1.25 keeps a quarter of it at the
// ceiling: 8 px a frame comes back as 8 from a side and as 2 from the top.
void VNPlayer::PostUpdate() {
    if (pos.x < 0.0f) {
        pos.x = 0.0f;
        bounce(vel, OCVector(1, 0, 0), -2.0f);
    }
    if (pos.x > 640.0f) {
        pos.x = 640.0f;
        bounce(vel, OCVector(-1, 0, 0), -2.0f);
    }
    if (pos.y < 8.0f) {
        pos.y = 8.0f;
        bounce(vel, kDown, -1.25f);
    }
}

bool VNPlayer::HitTest(ONDamager* attacker) {
    OCVector d = attacker->pos - pos;
    float r = attacker->radius + 8.0f;
    if (!(r * r > ocDot(d, d))) return false;
    hit = true;
    return true;
}

// The next state must set invincible, because active comes back only when Update has counted it
// down to zero.
void VNPlayer::Struck(int next) {
    hit = false;
    active = false;
    state = next;
}

void VNPlayer::StateFree() {
    angVel = angVel - angVel * 0.125f;
    angVel = angVel + ocTurn(ocDir(angle), kDown) * 0.0625f;

    uint32_t word = gOruInput->oiGetButton();
    if (word & OI_LEFT) {
        // While kickTime runs, a held key cannot turn her back toward the wall she just left.
        if (kickTime == 0) {
            facing = 0;
            armCell = CELL_ARM;
        }
        vel.x = vel.x - 0.25f;
        // Tests where she would be after the move, so a held key turns the impact into a kick
        // before PostUpdate can bounce her. At x = 5 with vel.x = -6 the sum is -1, and she leaves
        // to the right at 12.
        if (pos.x + vel.x < 0.0f) {
            pos.x = 0.0f;
            vel = OCVector(12, -6, 0);
            facing = 1;
            kickTime = 48;
            OruWave::owPlay(SE_KICK);
        }
    } else if (word & OI_RIGHT) {
        if (kickTime == 0) {
            facing = 1;
            armCell = CELL_ARM + 1;
        }
        vel.x = vel.x + 0.25f;
        if (pos.x + vel.x > 640.0f) {
            pos.x = 640.0f;
            vel = OCVector(-12, -6, 0);
            facing = 0;
            kickTime = 48;
            OruWave::owPlay(SE_KICK);
        }
    }

    if (grip->wire == WIRE_IDLE && (gOruInput->oiGetTrigger() & OI_BUTTON1)) {
        int d = int((word >> 8) & 15);
        float fireAngle = d != 0 ? dirAngle[d] : (facing == 0 ? kLeft : kRight);
        // A release request left over from the last hang has to be cleared before the new anchor
        // works with the grip.
        grip->release = false;
        VNAnchor* anchor = new VNAnchor(grip, &pos, fireAngle, handGrip);
        // Trades her reference to the old link for one to the new, which StateHang reads; the next
        // shot or the destructor gives it back.
        osRelease(linkPoint);
        linkPoint = anchor->lastPoint;
        osTake(linkPoint);
        bounceTime = 0;
        kickTime = 0;
        damageTime = 0;
        OruWave::owPlay(SE_SHOOT);
    }

    if (grip->wire == WIRE_HOOKED) {
        state = PLAYER_HANG;
        return;
    }
    if (pos.y > kBottom) Struck(PLAYER_FALL);
    // A fall has already cleared the hit: it wins over a hit of the same frame.
    if (hit) Struck(PLAYER_HIT);

    VNWork* w = VNWork::Instance();
    OCVector d = w->hakasePos - pos;
    // d.y is positive while she is above the companion, so she bounces anywhere lower than 48 px
    // above it and less than 56 px to either side: 40 above and 50 across works, 60 across does
    // not.
    if (w->hakaseReady && d.y < 48.0f && std::fabs(d.x) < 56.0f) {
        vel.y = -16.0f;
        bounceTime = 32;
        w->hakaseStomped = true;
        w->AddScore(100);
        OruWave::owPlay(SE_BOUND);
    }
}

void VNPlayer::StateHang() {
    uint32_t word = gOruInput->oiGetButton();
    int d = int((word >> 8) & 15);
    if (d != 0) {
        // The gun works as a thruster: the push follows the held direction and the aim is the
        // opposite one. fireTime runs 20 frames from the last push, enough for five shots at one
        // every four frames.
        vel += 1.0f * ocDir(dirAngle[d]);
        fireTime = 20;
        aimAngle = dirAngle[d] + kPi;
    }

    OCVector rope = grip->anchor - grip->hand;
    float length = std::sqrt(ocDot(rope, rope));
    // The rope is a hard limit. She is moved back by the excess, and the speed along the rope is
    // cancelled with a faint rebound: moving out at 4 adds 4.2 inward and leaves 0.2 inward.
    if (length > grip->maxLength) {
        OCVector n = OCVector::Normalize(rope);
        pos += (length - grip->maxLength) * n;
        float k = ocDot(n, vel) * -1.05f;
        vel += k * n;
    }

    OCVector wire = linkPoint->point - grip->hand;
    // The last link only drags: it takes 3/64 of the speed along the wire and turns the body so
    // that the hand points at the link. The 8 px floor also keeps a zero vector out of Normalize.
    if (std::sqrt(ocDot(wire, wire)) > 8.0f) {
        OCVector n = OCVector::Normalize(wire);
        float k = ocDot(n, vel) * -0.046875f;
        vel += k * n;
        OCVector h = OCVector::Normalize(grip->hand - pos);
        angVel = angVel + ocTurn(h, n) * 0.03125f;
    }

    // Later checks override earlier ones: letting go leads to the free state, but a fall or a hit
    // in the same frame replaces it, and each path asks the anchor to release.
    if (!(word & OI_BUTTON1) || grip->wire == WIRE_RETRACT) {
        state = PLAYER_FREE;
        grip->release = true;
    }
    if (pos.y > kBottom) {
        grip->release = true;
        Struck(PLAYER_FALL);
    }
    if (hit) {
        grip->release = true;
        Struck(PLAYER_HIT);
    }
}

void VNPlayer::StateHit() {
    VNWork* w = VNWork::Instance();
    // Runs once per hit, so one life is lost. wait starts at 8 and already drops in this call, so
    // she is held still for seven frames and thrown back on the eighth.
    if (step == 0) {
        vel = OCVector(0, 0, 0);
        gravity = false;
        wait = 8;
        invincible = 180;
        damageTime = 48;
        w->lives -= 1;
        OruWave::owPlay(SE_DAMAGE);
        step = 1;
    }
    wait -= 1;
    if (wait > 0) return;
    vel = facing == 0 ? OCVector(6, -6, 0) : OCVector(-6, -6, 0);
    gravity = true;
    state = w->lives > 0 ? PLAYER_FREE : PLAYER_GAMEOVER;
}

void VNPlayer::StateFall() {
    VNWork* w = VNWork::Instance();
    vel = facing == 0 ? OCVector(3, -16, 0) : OCVector(-3, -16, 0);
    invincible = 180;
    damageTime = 48;
    w->lives -= 1;
    OruWave::owPlay(SE_DAMAGE);
    state = w->lives > 0 ? PLAYER_FREE : PLAYER_GAMEOVER;
}

void VNPlayer::StateGameOver() {
    VNWork* w = VNWork::Instance();
    switch (step) {
    case 0:
        invincible = 3600;
        damageTime = 3600;
        w->gameOver = true;
        step = 1;
        [[fallthrough]];
    case 1:
        // She arrives here thrown upward, perhaps from below kBottom, so the splash has to wait
        // until she is falling again.
        if (vel.y > 0.0f) step = 2;
        break;
    case 2:
        if (pos.y > kBottom) {
            new VNSplash(OCVector(pos.x, kBottom, pos.z), 4.0f);
            OruWave::owPlay(SE_DEAD);
            wait = 120;
            step = 3;
        }
        break;
    case 3:
        wait -= 1;
        if (wait <= 0) {
            w->playing = false;
            step = 4;
        }
        break;
    case 4:
        if (pos.y > 608.0f) alive = false;
        break;
    }
}

void VNPlayer::UpdateHand(OCVector& out) {
    OCVector reach(facing == 0 ? -16.0f : 16.0f, 0, 0);
    out = rotated(reach, angle) + pos;
}

void VNPlayer::UpdatePose() {
    animCount += 1;
    int b = (animCount >> 3) & 1;
    int side = facing == 0 ? 0 : 1;
    if (grip->wire == WIRE_IDLE) {
        bodyCell = 9 + 2 * side + b;
        hairOffset = OCVector(-7, float(-18 + b), 0);
        // When timers overlap the later test wins, damage over kick over bounce, yet each still
        // counts down. They stand still while the wire is out.
        if (bounceTime > 0) {
            bodyCell = 15 + side;
            hairOffset = OCVector(-7, -22, 0);
            bounceTime -= 1;
        }
        if (kickTime > 0) {
            bodyCell = 17 + side;
            hairOffset = OCVector(-2, -18, 0);
            kickTime -= 1;
        }
        if (damageTime > 0) {
            bodyCell = 19 + 2 * side + b;
            hairOffset = OCVector(-12, float(-18 + b), 0);
            damageTime -= 1;
        }
    } else {
        bodyCell = CELL_PLAYER + side;
        hairOffset = OCVector(-7, -18, 0);
    }
    if (state == PLAYER_HANG && fireTime > 0) {
        bodyCell = 13 + side;
        hairOffset = OCVector(-7, -17, 0);
    }
    // The offsets are written for the right-facing pose at single size; the sprites are drawn at
    // scale 2, so the offset doubles too.
    hairOffset = 2.0f * hairOffset;
}

void VNPlayer::UpdateArm() {
    OCVector s = OCVector::Normalize(grip->hand - pos);
    if (fireTime > 0) {
        OCVector a = ocDir(aimAngle);
        angVel = angVel + ocTurn(s, a) * 0.0625f;
        // The arm points midway between hand and aim: hand left (-1, 0) and aim down (0, 1) give
        // (-1, 1), an angle of 0.785, down and left.
        OCVector half = a + s;
        // Aim straight against the hand: atan2 (0, 0) still gives a finite angle.
        armAngle = ocAtan2(-half.x, half.y);
        shotWait -= 1;
        if (shotWait <= 0) {
            new VNPShot(pos + 40.0f * ocDir(armAngle), armAngle);
            shotWait = 4;
            OruWave::owPlay(SE_SHOT);
        }
        fireTime -= 1;
    } else {
        armAngle = armAngle + ocTurn(ocDir(armAngle), s) * 0.125f;
    }
    muzzleCount += 1;
}

void VNPlayer::UpdateHair() {
    hairCell = facing == 0 ? CELL_HAIR : CELL_HAIR + 1;
    // Mirrors and then rotates hairOffset in place, so UpdatePose must have set it afresh earlier
    // in the same Update.
    hairOffset.x = hairOffset.x * (facing == 0 ? -1.0f : 1.0f);
    hairOffset = rotated(hairOffset, angle);
    hairPos = hairOffset + pos;
    OCVector h = ocDir(hairAngle);
    // The hair hangs down at rest and trails in motion: moving right at 4 gives (-2, 1), a pull
    // back to the left.
    OCVector f = vel * -0.5f + kDown;
    hairAngVel = hairAngVel + ocTurn(h, f) * 0.015625f;
    hairAngVel = hairAngVel - hairAngVel * 0.125f;
    hairAngle = hairAngle + hairAngVel;
}

void VNPlayer::Draw() {
    // While invincible she blinks, four frames shown and four hidden.
    if (invincible == 0 || (invincible & 4)) {
        gOruSprite->Put2D(armCell, pos.x, pos.y, armAngle, 2.0f, 2.0f, kWhite);
        gOruSprite->Put2D(hairCell, hairPos.x, hairPos.y, hairAngle, 2.0f, 2.0f, kWhite);
        gOruSprite->Put2D(bodyCell, pos.x, pos.y, angle, 2.0f, 2.0f, kWhite);
    }
    if (fireTime > 0) {
        OCVector at = pos + 40.0f * ocDir(armAngle);
        gOruSprite->Put2D(CELL_PMUZZLE + ((muzzleCount >> 1) & 1), at.x, at.y, armAngle, 2.0f, 2.0f, kWhite);
    }
}
