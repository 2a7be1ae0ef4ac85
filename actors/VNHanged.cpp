/*
 * Keeps the live objects on a doubly linked list that each one joins in its constructor and leaves
 * in its destructor. Searches walk it from head, and a holder can keep an id instead of a pointer,
 * since the id of a destroyed object finds nothing.
 */
#include "actors/VNHanged.h"

int VNHanged::lastId = 0;
VNHanged* VNHanged::head = nullptr;

VNHanged::VNHanged() {
    lastId += 1;
    id = lastId;
    next = head;
    prev = nullptr;
    head = this;
    if (next != nullptr) next->prev = this;
}

VNHanged::~VNHanged() {
    if (next != nullptr) next->prev = prev;
    if (prev != nullptr)
        prev->next = next;
    else
        head = next;
}

int VNHanged::FindNear(const OCVector* p, float r) {
    for (VNHanged* o = head; o != nullptr; o = o->next) {
        const OCVector* q = o->GetPosition();
        float dx = q->x - p->x;
        float dy = q->y - p->y;
        float dz = q->z - p->z;
        float d = dx * dx + dy * dy + dz * dz;
        float reach = o->GetRadius() + r;
        // Comparing squares avoids a square root; exact touching does not count.
        if (reach * reach > d) return o->id;
    }
    return 0;
}

VNHanged* VNHanged::FindById(int id) {
    for (VNHanged* o = head; o != nullptr; o = o->next)
        if (o->id == id) return o;
    return nullptr;
}
