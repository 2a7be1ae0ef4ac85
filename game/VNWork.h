// The game-wide record that scenes and game objects share.
#pragma once

#include "engine/OCVector.h"
#include "game/VNScoreTable.h"

#include <cstdint>
#include <ctime>

class VNWork;
extern VNWork* gVNWork;

class VNWork {
public:
    // Loads the high-score table, publishes the record, clears it.
    VNWork();
    // Unpublishes the record and writes the high-score table.
    ~VNWork();
    VNWork(const VNWork&) = delete;
    VNWork& operator=(const VNWork&) = delete;

    static VNWork* Instance() { return gVNWork; }

    void Clear();
    void StartGame(bool demo);
    void EndGame();
    // Adds points times the depth factor; returns the points gained before the cap.
    int AddScore(int points);
    void AddEX();
    void Scroll();
    void LoadDemo();
    void SaveReplay();
    // Where SaveReplay reads the time of day from; tests fix it.
    static time_t (*replayClock)(time_t*);

    uint32_t score;
    int depth;
    int countEX;
    int nextEX;
    int itemWait;
    int lives;
    float scrollSpeed;
    float scrollAcc;
    OCVector playerPos;
    bool playerFree;
    bool playing;
    bool gameOver;
    OCVector hakasePos;
    bool hakaseReady;
    bool hakaseStomped;
    int zakoCount;
    int genCount;
    int bossCount;
    bool demo;
    uint32_t clearColor;
    VNScoreTable scoreTable;
};
