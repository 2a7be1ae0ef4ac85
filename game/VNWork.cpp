/*
 * Keeps the score, depth, lives and other values that a game shares between its objects, and
 * records or loads the input that replays are made of. StartGame resets the values and the random
 * generator, then either switches recording on or loads the demo's input into the same ring.
 * EndGame stops a live game's recording and saves it.
 */
#include "game/VNWork.h"

#include "devices/OruInput.h"
#include "devices/OruWave.h"
#include "engine/OFFile.h"
#include "game/GameRandom.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <vector>

VNWork* gVNWork = nullptr;
time_t (*VNWork::replayClock)(time_t*) = time;

namespace {
const uint32_t kScoreCap = 9999999u;
const int kDepthCap = 9999;
const int kNextEXCap = 9999;
const int kLivesCap = 20;
const float kMetre = 64.0f;
}  // namespace

VNWork::VNWork() : scoreTable() {
    gVNWork = this;
    Clear();
}

// The pointer is cleared first; scoreTable is destroyed after this body, and its own destructor
// writes the file.
VNWork::~VNWork() { gVNWork = nullptr; }

// Leaves scoreTable alone, so the high scores survive each new game.
void VNWork::Clear() {
    score = 0;
    depth = 0;
    countEX = 0;
    nextEX = 0;
    itemWait = 0;
    lives = 0;
    scrollSpeed = 0.5f;
    scrollAcc = 0.0f;
    playerPos = OCVector(0, 0, 0);
    playerFree = true;
    playing = true;
    gameOver = false;
    hakasePos = OCVector(0, 0, 0);
    hakaseReady = false;
    hakaseStomped = false;
    zakoCount = 0;
    genCount = 0;
    bossCount = 0;
    demo = false;
    clearColor = 0;
}

void VNWork::StartGame(bool demo_) {
    // A game starts from the cleared record, but keeps the clear colour.
    uint32_t keepColor = clearColor;
    Clear();
    clearColor = keepColor;
    nextEX = 50;
    lives = 3;
    demo = demo_;
    // Every game and every demo starts from the same generator state.
    GameRandom::seed(920);
    if (demo) {
        gOruInput->oimRecord = false;
        LoadDemo();
    } else {
        gOruInput->oimRecord = true;
    }
    // Both modes begin at the ring's start. SaveReplay later takes this position as the number of
    // words to write.
    gOruInput->oimRingPos = 0;
}

void VNWork::EndGame() {
    if (demo) return;
    gOruInput->oimRecord = false;
    SaveReplay();
}

void VNWork::SaveReplay() {
    if (!ofChangeDir("rep")) return;
    time_t now = replayClock(nullptr);
    tm local;
    localtime_r(&now, &local);
    char name[32];
    // tm_mon counts from 0, hence the + 1: 5 March at 14:07:09 gives "0305_140709.rep".
    snprintf(name, sizeof name, "%02d%02d_%02d%02d%02d.rep", local.tm_mon + 1, local.tm_mday, local.tm_hour,
             local.tm_min, local.tm_sec);
    OFFile* f = new OFFile(name, OFFILE_WRITE);
    bool cut = false;
    if (f->ofIsOpen()) {
        // Words go out little-endian, one per recorded frame.
        uint32_t count = gOruInput->oimRingPos;
        std::vector<unsigned char> bytes(size_t(count) * 4);
        for (uint32_t i = 0; i < count; ++i)
            for (int b = 0; b < 4; ++b) bytes[size_t(i) * 4 + b] = (unsigned char)(gOruInput->oimRing[i] >> (8 * b));
        cut = f->ofWrite(bytes.data(), int(bytes.size())) != int(bytes.size());
    }
    delete f;
    // A replay cut short (a full disk) would play a different game: none is better.
    if (cut) ofDeleteFile(name);
    // Later relative paths, such as the score table's, depend on this step back.
    ofChangeDir("..");
}

void VNWork::LoadDemo() {
    if (!ofChangeDir("rep")) return;
    OFFile* f = new OFFile("demo.rep", OFFILE_READ);
    if (f->ofIsOpen()) {
        // Never past the ring's end: a longer file gives only its first ring's worth.
        const int ringBytes = int(OI_RING_SIZE * 4);
        int size = std::min(f->ofGetSize(), ringBytes);
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        int got = size > 0 ? f->ofRead(bytes.data(), size) : 0;
        // A trailing partial word fills only its first bytes.
        for (int i = 0; i < got; ++i) {
            // Bytes are merged in one at a time: a 10-byte file fills words 0 and 1 and the low
            // half of word 2, whose high half keeps its old bits.
            uint32_t& word = gOruInput->oimRing[i / 4];
            int shift = 8 * (i % 4);
            word = (word & ~(0xFFu << shift)) | (uint32_t(bytes[size_t(i)]) << shift);
        }
    }
    delete f;
    ofChangeDir("..");
}

// itemWait limits only the sound, so a pickup during the wait still counts. After game over
// nothing is counted. Each time the goal is reached the count restarts and the goal grows by half,
// rounded down: 50, 75, 112, 168.
void VNWork::AddEX() {
    if (itemWait <= 0) {
        OruWave::owPlay(SE_ITEM);
        itemWait = 3;
    }
    if (gameOver) return;
    countEX += 1;
    if (countEX < nextEX) return;
    countEX = 0;
    nextEX = std::min(nextEX + nextEX / 2, kNextEXCap);
    lives += 1;
    if (lives > kLivesCap) {
        lives = kLivesCap;
        OruWave::owPlay(SE_1UP);
    }
}

int VNWork::AddScore(int points) {
    // The factor rises by 1 every 10 depth: at depth 25 it is 35 / 10 = 3, so 100 points gain 300.
    int factor = (depth + 10) / 10;
    int gained = int(uint32_t(points) * uint32_t(factor));
    uint32_t sum = score + uint32_t(gained);
    score = sum > kScoreCap ? kScoreCap : sum;
    return gained;
}

void VNWork::Scroll() {
    if (gameOver) return;
    scrollAcc = scrollAcc + scrollSpeed;
    if (scrollAcc >= kMetre) {
        // Subtracting keeps the remainder, so no distance is lost. At speed 0.5, depth grows once
        // every 128 calls.
        scrollAcc = scrollAcc - kMetre;
        if (depth < kDepthCap) depth += 1;
    }
}
