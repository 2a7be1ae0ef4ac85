/*
 * Brings a wave of enemies: Update calls the spawn routine for the kind, which waits for Due,
 * creates one enemy and lets Spawned restart the timer or end the wave.
 */
#include "actors/VNZakoGen.h"

#include "actors/VNZakoAhiru.h"
#include "game/GameDefs.h"
#include "game/GameRandom.h"
#include "game/VNWork.h"

VNZakoGen::VNZakoGen(int kind_, int total_) : OruBehave(LAYER_GENERATOR) {
    VNWork::Instance()->genCount += 1;
    kind = kind_;
    total = total_;
    side = float(GameRandom::next()) / 16384.0f - 1.0f > 0.0f ? 0 : 1;
    timer = 0;
    spawned = 0;
    alive = true;
}

VNZakoGen::~VNZakoGen() { VNWork::Instance()->genCount -= 1; }

bool VNZakoGen::Update() {
    switch (kind) {
    case ZAKO_AHIRU: SpawnAhiru(); break;
    case ZAKO_AHIRU2: SpawnAhiru2(); break;
    case ZAKO_SARU: SpawnSaru(); break;
    default: break;
    }
    return alive;
}

bool VNZakoGen::Due() {
    // The timer starts at 0, so the first update spawns at once; after Spawned(32) the next enemy
    // comes 32 updates later.
    timer -= 1;
    return !(timer > 0);
}

void VNZakoGen::Spawned(int interval) {
    timer = interval;
    spawned += 1;
    if (spawned >= total) alive = false;
}

void VNZakoGen::SpawnAhiru() {
    if (!Due()) return;
    new VNZakoAhiru(OCVector(WalkerX(), 416.0f, 0.0f));
    Spawned(32);
}

void VNZakoGen::SpawnAhiru2() {
    if (!Due()) return;
    new VNZakoAhiru2(OCVector(WalkerX(), 416.0f, 0.0f));
    Spawned(32);
}

void VNZakoGen::SpawnSaru() {
    if (!Due()) return;
    // A draw of 0 gives x = 80, and 16384 gives the middle, 320.
    new VNZakoSaru(320.0f + 240.0f * (float(GameRandom::next()) / 16384.0f - 1.0f));
    Spawned(128);
}
