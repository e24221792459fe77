// ID3DXBuffer: a reference-counted block of bytes, zero-filled when made.
#include "platform/d3d9/ref_counted.h"
#include "platform/d3d9/refusal.h"
#include "platform/d3dx/d3dx9.h"

#include <new>
#include <vector>

using rd::d3d9::Refusal;
using rd::d3d9::Refuse;

namespace {

class Buffer final : public rd::d3d9::RefCounted<ID3DXBuffer> {
public:
    explicit Buffer(DWORD size) : bytes_(size) {}

    void* GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

private:
    ~Buffer() override = default;

    std::vector<unsigned char> bytes_;
};

} // namespace

HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer** buffer) {
    if (!buffer)
        return Refuse(Refusal::NullPointer);
    *buffer = nullptr;
    try {
        *buffer = new Buffer(numBytes);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
