/*
 * Starts both grips blank: positions at the origin, no release asked, the wire idle.
 */
#include "actors/VNPlayerGrip.h"

VNPlayerGrip::VNPlayerGrip()
    : OruScratch(), hand(0, 0, 0), release(false), anchor(0, 0, 0), maxLength(0.0f), wire(WIRE_IDLE) {}

VNPlayerGrip::~VNPlayerGrip() = default;

VNChainGrip::VNChainGrip() : OruScratch(), point(0, 0, 0) {}

VNChainGrip::~VNChainGrip() = default;
