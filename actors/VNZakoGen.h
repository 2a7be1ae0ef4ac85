// An invisible generator that brings one wave of small enemies, one at a
// time at a fixed interval, and keeps the record's count of generators.
#pragma once

#include "engine/OruBehave.h"

enum { ZAKO_AHIRU = 0, ZAKO_AHIRU2 = 1, ZAKO_SARU = 2 };

class VNZakoGen : public OruBehave {
public:
    // One random draw, for the side the walkers enter from.
    VNZakoGen(int kind, int total);
    ~VNZakoGen() override;
    bool Update() override;
    void Draw() override {}

    int kind;
    int side;   // 0: walkers enter at the left edge, 1: at the right
    int timer;  // frames until the next spawn
    int spawned;
    int total;
    bool alive;

private:
    void SpawnAhiru();
    void SpawnAhiru2();
    void SpawnSaru();
    // Counts the timer down; true when the next enemy is due.
    bool Due();
    void Spawned(int interval);
    float WalkerX() const { return side == 0 ? -16.0f : 656.0f; }
};
