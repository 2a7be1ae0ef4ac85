#include "game/EngineGame.h"

EngineGame::EngineGame() {}
EngineGame::~EngineGame() {}
void EngineGame::Update() {}
void EngineGame::PostUpdate() {}
void EngineGame::Collide() {}
void EngineGame::Draw() {}
