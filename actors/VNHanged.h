// What the wire can hook: a registry of objects with ids, newest first.
#pragma once

#include "engine/OCVector.h"

class VNHanged {
public:
    VNHanged();
    virtual ~VNHanged();
    VNHanged(const VNHanged&) = delete;
    VNHanged& operator=(const VNHanged&) = delete;

    virtual const OCVector* GetPosition() = 0;
    virtual float GetRadius() = 0;

    // The newest object within reach r of p (not the nearest), or 0.
    static int FindNear(const OCVector* p, float r);
    // Null once the object is gone.
    static VNHanged* FindById(int id);

    int id;
    VNHanged* prev;
    VNHanged* next;

    static int lastId;  // never reset: ids are unique for the whole run
    static VNHanged* head;
};
