/*
 * Links each scratch object at the head of one global list and unlinks it in the destructor,
 * whether a last release or the scene's end deletes it.
 */
#include "engine/OruScratch.h"

#include "engine/DebugLog.h"

OruScratch* OruScratch::osmHead = nullptr;
int OruScratch::osmCount = 0;

OruScratch::OruScratch() {
    refCount = 1;
    next = osmHead;
    prev = nullptr;
    osmHead = this;
    if (next != nullptr) next->prev = this;
    osmCount += 1;
}

OruScratch::~OruScratch() {
    if (next != nullptr) next->prev = prev;
    if (prev != nullptr)
        prev->next = next;
    else
        osmHead = next;
    osmCount -= 1;
}

void OruScratch::osInitializeScratch() {
    LogText("<OruScratch::osInitializeScratch>\n");
    osmHead = nullptr;
    osmCount = 0;
}

// Deletes what is left whatever its refCount, so the holders must be gone by then.
void OruScratch::osDisposeScratch() {
    LogText("<OruScratch::osDisposeScratch>\n");
    LogDec(" osmCount = ", osmCount);
    while (osmHead != nullptr) delete osmHead;
}
