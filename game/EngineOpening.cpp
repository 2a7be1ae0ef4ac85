#include "game/EngineOpening.h"

EngineOpening::EngineOpening() {}
EngineOpening::~EngineOpening() {}
void EngineOpening::Update() {}
void EngineOpening::PostUpdate() {}
void EngineOpening::Collide() {}
void EngineOpening::Draw() {}
