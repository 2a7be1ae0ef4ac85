#include "game/EngineTitle.h"

EngineTitle::EngineTitle() {}
EngineTitle::~EngineTitle() {}
void EngineTitle::Update() {}
void EngineTitle::PostUpdate() {}
void EngineTitle::Collide() {}
void EngineTitle::Draw() {}
