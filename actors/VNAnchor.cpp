/*
 * Moves the head of the wire and relaxes its links once per Update: the state function picks the
 * speed, the wire state and the pull on the chain, then the common tail integrates position and
 * turn. The shared grip carries data both ways, with hand and release read from it and wire,
 * anchor and maxLength written to it. Neighbouring links share points held with osTake, so the
 * tail must exist before BuildChain runs.
 */
#include "actors/VNAnchor.h"

#include "actors/VNHanged.h"
#include "devices/OruSprite.h"
#include "devices/OruWave.h"
#include "devices/VNAssets.h"
#include "game/GameDefs.h"

#include <cmath>

namespace {
const float kSpeed = 24.0f;
const float kTailBack = 12.0f;
const float kRope = 120.0f;
const float kReach = 32.0f;
}  // namespace

VNAnchor::VNAnchor(VNPlayerGrip* grip_, const OCVector* start, float angle_, VNChainGrip* hand)
    : OruBehave(LAYER_ANCHOR), grip(grip_) {
    osTake(grip);
    grip->wire = WIRE_FLY;
    tail = new VNChainGrip();
    firstPoint = nullptr;
    lastPoint = nullptr;
    pos = *start;
    vel = OCVector(0, 0, 0);
    angle = angle_;
    angVel = 0.0f;
    vel = ocDir(angle) * kSpeed;
    UpdateTail();
    grip->anchor = pos;
    grip->maxLength = kRope;
    state = ANCHOR_FLY;
    alive = true;
    cell = CELL_ANCHOR;
    blink = 0;
    hookedId = 0;
    restLength = 4.0f;
    links = new VNChain*[ANCHOR_LINKS]();
    BuildChain(hand);
}

VNAnchor::~VNAnchor() {
    for (int i = 0; i < ANCHOR_LINKS; ++i) delete links[i];
    delete[] links;
    grip->wire = WIRE_IDLE;
    osRelease(lastPoint);
    osRelease(firstPoint);
    osRelease(tail);
    osRelease(grip);
}

void VNAnchor::BuildChain(VNChainGrip* hand) {
    OCVector p = pos - kTailBack * ocDir(angle);
    // All links start at one spot 12 behind the head, and all must exist before the next loop,
    // which reads the points of links i - 1 and i + 1.
    for (int i = 0; i < ANCHOR_LINKS; ++i) links[i] = new VNChain(grip, &p);
    firstPoint = links[0]->point;
    osTake(firstPoint);
    for (int i = 0; i < ANCHOR_LINKS; ++i) {
        VNChainGrip* toAnchor = i == 0 ? tail : links[i - 1]->point;
        VNChainGrip* toHand = i == ANCHOR_LINKS - 1 ? hand : links[i + 1]->point;
        links[i]->anchorSide = toAnchor;
        osTake(toAnchor);
        links[i]->handSide = toHand;
        osTake(toHand);
    }
    lastPoint = links[ANCHOR_LINKS - 1]->point;
    osTake(lastPoint);
}

void VNAnchor::UpdateTail() { tail->point = pos - kTailBack * ocDir(angle); }

bool VNAnchor::Update() {
    switch (state) {
    case ANCHOR_FLY: StateFly(); break;
    case ANCHOR_HOOKED: StateHooked(); break;
    case ANCHOR_RETRACT: StateRetract(); break;
    }
    pos += vel;
    angVel = angVel - angVel * (1.0f / 32.0f);
    angle = angle + angVel;
    UpdateTail();
    grip->anchor = pos;
    return alive;
}

void VNAnchor::RelaxPasses(int passes, float k, bool toAnchor, bool toHand) {
    for (int pass = 0; pass < passes; ++pass)
        for (int i = 0; i < ANCHOR_LINKS; ++i) links[i]->Relax(restLength, k, toAnchor, toHand);
}

void VNAnchor::LetGo() {
    cell = CELL_ANCHOR_RETRACT;
    state = ANCHOR_RETRACT;
    grip->wire = WIRE_RETRACT;
}

void VNAnchor::StateFly() {
    OCVector h = grip->hand - pos;
    // Out of range: pulled back, but it keeps its speed and can still hook below.
    if (ocDot(h, h) > kRope * kRope) LetGo();
    int id = VNHanged::FindNear(&pos, kReach);
    if (id != 0) {
        hookedId = id;
        // Update adds vel after each state, so without this the head would slide 24 units on past
        // the hook.
        vel = OCVector(0, 0, 0);
        cell = CELL_ANCHOR_HOOKED;
        state = ANCHOR_HOOKED;
        grip->wire = WIRE_HOOKED;
        OruWave::owPlay(SE_FIX);
    }
    RelaxPasses(8, 0.25f, true, true);
    // The chain trails behind the flying head.
    RelaxPasses(4, 0.25f, true, false);
}

void VNAnchor::StateHooked() {
    cell = CELL_ANCHOR_HOOKED + ((blink >> 2) & 1);
    blink += 1;
    VNHanged* target = VNHanged::FindById(hookedId);
    if (target == nullptr || grip->release) {
        LetGo();
        grip->release = false;
        return;
    }
    pos = *target->GetPosition();
    RelaxPasses(8, 0.125f, true, true);
    OCVector d = firstPoint->point - tail->point;
    if (ocDot(d, d) > 1.0f / 65536.0f) Align(OCVector::Normalize(d));
}

void VNAnchor::StateRetract() {
    if (restLength > 0.5f) restLength = restLength - 1.0f;
    // Links now follow only their hand side, so the chain gathers at the hand and drags the head
    // after it.
    RelaxPasses(12, 0.25f, false, true);
    OCVector d = firstPoint->point - tail->point;
    float length = std::sqrt(ocDot(d, d));
    if (length > restLength) {
        OCVector n = OCVector::Normalize(d);
        // Only the excess is taken up: at length 10 and rest length 2 the head moves 8 toward the
        // first link.
        pos += (length - restLength) * n;
        Align(n);
    }
    OCVector h = grip->hand - pos;
    // restLength runs 4, 3, 2, 1, 0, so the wire can end on the second retract frame at the
    // earliest, and only within 48 units of the hand.
    if (restLength < 3.0f && ocDot(h, h) < 2304.0f) alive = false;
}

void VNAnchor::Align(const OCVector& d) {
    double s = std::sin(double(angle)), c = std::cos(double(angle));
    // The sum is the sine of the turn still needed: at angle 0 with d (1, 0) it is 1, so the spin
    // grows by 0.125, and it fades to nothing as the back lines up.
    angVel = angVel + (ocMul(s, d.y) + ocMul(c, d.x)) * 0.125f;
}

void VNAnchor::Draw() {
    for (int i = 0; i < ANCHOR_LINKS; ++i) links[i]->Draw();
    gOruSprite->Put2D(cell, pos.x, pos.y, angle, 2.0f, 2.0f, 0xFFFFFFFFu);
}
