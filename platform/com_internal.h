// Shared between the platform modules only: reference counting for our
// interface objects.
#pragma once

#include "platform/win32.h"

// The interface every object answers for.
inline const GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace plat {

// Implements AddRef/Release over a count that starts at 1; the object
// deletes itself when the count reaches 0. Interface queries answer only
// for the object's own interface and IUnknown.
template <class Interface>
class RefCounted : public Interface {
public:
    explicit RefCounted(const IID& own) : own_(own) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (iid == own_ || iid == IID_IUnknown) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ~RefCounted() override = default;

private:
    const IID& own_;
    uint32_t refs_ = 1;
};

}  // namespace plat
