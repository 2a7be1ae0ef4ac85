#include "game/VNWork.h"

#include "game/GameRandom.h"

VNWork* gVNWork = nullptr;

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

VNWork::~VNWork() { gVNWork = nullptr; }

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

int VNWork::AddScore(int points) {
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
        scrollAcc = scrollAcc - kMetre;
        if (depth < kDepthCap) depth += 1;
    }
}
