// Small reference-counted objects shared between game objects, kept on one
// list that the scene base empties at scene end.
#pragma once

class OruScratch {
public:
    OruScratch();
    virtual ~OruScratch();
    OruScratch(const OruScratch&) = delete;
    OruScratch& operator=(const OruScratch&) = delete;

    static void osInitializeScratch();
    static void osDisposeScratch();

    int refCount;  // holders; the creator holds the first reference
    OruScratch* next;
    OruScratch* prev;

    static OruScratch* osmHead;  // newest first
    static int osmCount;
};

// The holders' rule: take adds one; release drops one and deletes the object
// when none is left. A null pointer is left alone.
inline void osTake(OruScratch* s) {
    if (s) s->refCount += 1;
}
inline void osRelease(OruScratch* s) {
    if (s && --s->refCount == 0) delete s;
}
