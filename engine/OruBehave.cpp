/*
 * Threads game objects on one doubly linked list per layer and walks a layer to update,
 * post-update or draw it. The constructor appends, so a walk follows creation order; the
 * destructor unlinks. The walks share sweepNext, so one must not start inside another.
 */
#include "engine/OruBehave.h"

OruBehave* OruBehave::layerHead[OB_LAYER_COUNT];
OruBehave* OruBehave::layerTail[OB_LAYER_COUNT];
OruBehave* OruBehave::sweepNext;

OruBehave::OruBehave(int layer_) {
    layer = layer_;
    next = nullptr;
    prev = layerTail[layer];
    if (layerHead[layer] == nullptr) layerHead[layer] = this;
    if (layerTail[layer] != nullptr) layerTail[layer]->next = this;
    layerTail[layer] = this;
}

OruBehave::~OruBehave() {
    // Without this step, deleting the walk's next stop would leave the cursor on freed memory.
    if (sweepNext == this) sweepNext = next;
    if (layerTail[layer] == this) layerTail[layer] = prev;
    if (layerHead[layer] == this) layerHead[layer] = next;
    if (next != nullptr) next->prev = prev;
    if (prev != nullptr) prev->next = next;
}

void OruBehave::ResetLists() {
    for (int i = 0; i < OB_LAYER_COUNT; ++i) {
        layerHead[i] = nullptr;
        layerTail[i] = nullptr;
    }
    sweepNext = nullptr;
}

void OruBehave::DeleteAll() {
    sweepNext = nullptr;
    for (int i = 0; i < OB_LAYER_COUNT; ++i)
        while (layerHead[i] != nullptr) delete layerHead[i];
}

void OruBehave::UpdateLayer(int layer) {
    OruBehave* o = layerHead[layer];
    while (o != nullptr) {
        // Read before Update runs: an object appended while the last one updates waits for the
        // next pass, one appended earlier is reached in this pass.
        sweepNext = o->next;
        if (!o->Update()) delete o;
        o = sweepNext;
    }
}

void OruBehave::PostUpdateLayer(int layer) {
    OruBehave* o = layerHead[layer];
    while (o != nullptr) {
        sweepNext = o->next;
        o->PostUpdate();
        o = sweepNext;
    }
}

void OruBehave::DrawLayer(int layer) {
    OruBehave* o = layerHead[layer];
    while (o != nullptr) {
        sweepNext = o->next;
        o->Draw();
        o = sweepNext;
    }
}
