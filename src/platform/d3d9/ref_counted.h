// The reference count of the platform's COM-style objects that own
// themselves and live on one thread (the D3DX buffers and meshes): the first
// reference comes with the object, the last Release deletes it. Device
// resources count differently (their public references hold the device too,
// see objects.h), and the Direct3D object's count is atomic.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace rd::d3d9 {

template <typename Interface> class RefCounted : public Interface {
public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    RefCounted() = default;
    ~RefCounted() override = default;

private:
    ULONG references_ = 1;
};

} // namespace rd::d3d9
