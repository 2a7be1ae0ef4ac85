// Base of every game object: 32 intrusive layer lists, walked layer by layer.
#pragma once

enum { OB_LAYER_COUNT = 32 };

class OruBehave {
public:
    explicit OruBehave(int layer);
    virtual ~OruBehave();
    OruBehave(const OruBehave&) = delete;
    OruBehave& operator=(const OruBehave&) = delete;

    // false makes the walk delete the object.
    virtual bool Update() = 0;
    virtual void PostUpdate() {}
    virtual void SpareA() {}
    virtual void Draw() = 0;
    virtual void SpareB() {}

    static void ResetLists();
    static void DeleteAll();
    static void UpdateLayer(int layer);
    static void PostUpdateLayer(int layer);
    static void DrawLayer(int layer);

    static OruBehave* Head(int layer) { return layerHead[layer]; }
    OruBehave* Next() const { return next; }

    int layer;

private:
    OruBehave* next;
    OruBehave* prev;

    static OruBehave* layerHead[OB_LAYER_COUNT];
    static OruBehave* layerTail[OB_LAYER_COUNT];
    // The object the running walk visits next; a destructor moves it on.
    static OruBehave* sweepNext;
};
