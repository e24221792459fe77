// ID3DXMesh (see mesh_object.h).
#include "platform/d3dx/mesh/mesh_object.h"

#include "platform/d3d9/ref_counted.h"
#include "platform/d3d9/refusal.h"
#include "platform/d3dx/mesh/optimize.h"

#include <algorithm>
#include <cstring>
#include <new>

using rd::d3d9::Refusal;
using rd::d3d9::Refuse;

namespace rd::d3dx {
namespace {

// With at most 65535 vertices the highest index is 65534, which leaves 0xFFFF free as the
// unused-face mark that Fetch looks for.
constexpr DWORD kMax16BitVertices = 0xFFFF;

// The caller passes the bits of the buffer it is making, vertex or index. System memory wins when
// both bits are set.
D3DPOOL PoolOf(DWORD options, DWORD systemBit, DWORD managedBit) {
    if (options & systemBit)
        return D3DPOOL_SYSTEMMEM;
    if (options & managedBit)
        return D3DPOOL_MANAGED;
    return D3DPOOL_DEFAULT;
}

DWORD UsageOf(DWORD options, DWORD writeOnlyBit, DWORD dynamicBit) {
    return ((options & writeOnlyBit) ? D3DUSAGE_WRITEONLY : 0) |
           ((options & dynamicBit) ? D3DUSAGE_DYNAMIC : 0);
}

// Geometry lives in device buffers, attribute ids and the table in CPU memory. Allocate and then
// Store must succeed before the other methods are used, since the buffer pointers are null until
// then; CreateMeshFromData keeps that order. Cloning and optimizing both go through Fetch, work on
// the CPU copy and write the result to buffers again.
class Mesh final : public d3d9::RefCounted<ID3DXMesh> {
public:
    // The stride is in bytes: XYZ, NORMAL and TEX1 make 8 floats, so 32.
    Mesh(IDirect3DDevice9* device, DWORD options, DWORD fvf)
        : device_(device), options_(options), fvf_(fvf),
          stride_(FloatsPerVertex(fvf) * sizeof(float)) {
        device_->AddRef();
    }

    // Creates buffers for the given counts.
    HRESULT Allocate(DWORD faces, DWORD vertices) {
        if (!(options_ & D3DXMESH_32BIT) && vertices > kMax16BitVertices)
            return Refuse(Refusal::MeshPast16BitIndices);
        // A zero stride means the FVF names no component that FloatsPerVertex counts.
        if (faces == 0 || vertices == 0 || stride_ == 0)
            return Refuse(Refusal::MeshEmpty);
        // Both new buffers stay in locals until both exist, so a failure here leaves the members
        // as they were.
        IDirect3DVertexBuffer9* vb = nullptr;
        HRESULT hr = device_->CreateVertexBuffer(
            vertices * stride_, UsageOf(options_, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC), fvf_,
            PoolOf(options_, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), &vb, nullptr);
        if (FAILED(hr))
            return hr;
        IDirect3DIndexBuffer9* ib = nullptr;
        // Three indices per face: 100 faces take 600 bytes with 16-bit indices and 1200 with
        // 32-bit ones.
        hr = device_->CreateIndexBuffer(
            faces * 3 * IndexBytes(), UsageOf(options_, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC),
            (options_ & D3DXMESH_32BIT) ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
            PoolOf(options_, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED), &ib, nullptr);
        if (FAILED(hr)) {
            vb->Release();
            return hr;
        }
        // Only now do the old buffers go. A caller that got one from GetVertexBuffer or
        // GetIndexBuffer keeps that old buffer, no longer the mesh's.
        ReleaseBuffers();
        vb_ = vb;
        ib_ = ib;
        faces_ = faces;
        vertices_ = vertices;
        attributes_.assign(faces, 0);
        return S_OK;
    }

    // Writes data into the buffers (same counts as allocated).
    HRESULT Store(const MeshData& data) {
        // The vertex copy is sized by the mesh, the index copy by data, so data must hold
        // vertices_ vertices in this mesh's format and no more than faces_ * 3 indices.
        void* bits = nullptr;
        if (FAILED(vb_->Lock(0, 0, &bits, 0)))
            return E_FAIL;
        std::memcpy(bits, data.vertices.data(), static_cast<std::size_t>(vertices_) * stride_);
        vb_->Unlock();
        if (FAILED(ib_->Lock(0, 0, &bits, 0)))
            return E_FAIL;
        if (options_ & D3DXMESH_32BIT) {
            std::memcpy(bits, data.indices.data(), data.indices.size() * sizeof(std::uint32_t));
        } else {
            // Narrowing keeps the low 16 bits, so an unused face's 0xFFFFFFFF is stored as 0xFFFF,
            // which Fetch widens again.
            auto* out = static_cast<std::uint16_t*>(bits);
            for (std::size_t i = 0; i < data.indices.size(); ++i)
                out[i] = static_cast<std::uint16_t>(data.indices[i]);
        }
        ib_->Unlock();
        attributes_ = data.attributes;
        return S_OK;
    }

    // Reads the buffers back into data.
    HRESULT Fetch(MeshData& data) {
        data.fvf = fvf_;
        // The byte size is turned back into floats: 10 vertices of 32 bytes give 80.
        data.vertices.resize(static_cast<std::size_t>(vertices_) * stride_ / sizeof(float));
        data.indices.resize(static_cast<std::size_t>(faces_) * 3);
        void* bits = nullptr;
        if (FAILED(vb_->Lock(0, 0, &bits, D3DLOCK_READONLY)))
            return Refuse(Refusal::MeshBuffersUnreadable);
        std::memcpy(data.vertices.data(), bits, static_cast<std::size_t>(vertices_) * stride_);
        vb_->Unlock();
        if (FAILED(ib_->Lock(0, 0, &bits, D3DLOCK_READONLY)))
            return Refuse(Refusal::MeshBuffersUnreadable);
        if (options_ & D3DXMESH_32BIT) {
            std::memcpy(data.indices.data(), bits, data.indices.size() * sizeof(std::uint32_t));
        } else {
            const auto* in = static_cast<const std::uint16_t*>(bits);
            for (std::size_t i = 0; i < data.indices.size(); ++i)
                // 0xFFFF marks an unused face; it stays past every vertex.
                data.indices[i] = in[i] == 0xFFFF ? 0xFFFFFFFFu : in[i];
        }
        ib_->Unlock();
        data.attributes = attributes_;
        return S_OK;
    }

    // Replaces the whole table. An empty one makes DrawSubset search the attribute ids instead.
    void SetTable(std::vector<D3DXATTRIBUTERANGE> table) { table_ = std::move(table); }

    // ID3DXMesh
    HRESULT DrawSubset(DWORD attribId) override {
        // Sets the format, stream 0 and the indices on the device and leaves them set; material
        // and texture are the caller's to choose.
        device_->SetFVF(fvf_);
        device_->SetStreamSource(0, vb_, 0, stride_);
        device_->SetIndices(ib_);
        if (!table_.empty()) {
            // The first non-empty range with this id is the only one drawn, so the table must keep
            // a subset's faces together. An id without a range draws nothing and still succeeds.
            for (const D3DXATTRIBUTERANGE& range : table_)
                if (range.AttribId == attribId && range.FaceCount > 0)
                    return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, range.VertexStart,
                                                         range.VertexCount, range.FaceStart * 3,
                                                         range.FaceCount);
            return S_OK;
        }
        // Without a table, each run of the subset's faces is one draw.
        HRESULT hr = S_OK;
        // With ids 0 1 1 0 1 and attribId 1, the first run is faces 1 and 2 (start index 3, two
        // faces) and the second is face 4 (start index 12, one face).
        for (DWORD f = 0; f < faces_;) {
            if (attributes_[f] != attribId) {
                ++f;
                continue;
            }
            DWORD end = f;
            while (end < faces_ && attributes_[end] == attribId)
                ++end;
            // A run's own vertex span isn't known here, so the whole vertex range is given. A
            // failed draw doesn't stop the later runs; the last failure is what is returned.
            const HRESULT drawn =
                device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertices_, f * 3, end - f);
            if (FAILED(drawn))
                hr = drawn;
            f = end;
        }
        return hr;
    }
    DWORD GetNumFaces() override { return faces_; }
    DWORD GetNumVertices() override { return vertices_; }
    DWORD GetFVF() override { return fvf_; }
    DWORD GetNumBytesPerVertex() override { return stride_; }
    DWORD GetOptions() override { return options_; }
    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device)
            return Refuse(Refusal::NullPointer);
        // The caller owns this reference and must release it.
        device_->AddRef();
        *device = device_;
        return S_OK;
    }

    // The face order stays the same, so the attribute ids and the table carry over unchanged. Only
    // the vertex layout, the index size and the buffers' placement may differ.
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device,
                         ID3DXMesh** cloneMesh) override {
        if (!cloneMesh || !device)
            return Refuse(Refusal::NullPointer);
        *cloneMesh = nullptr;
        MeshData data;
        HRESULT hr = Fetch(data);
        if (FAILED(hr))
            return hr;
        MeshData converted;
        converted.fvf = fvf;
        // Sized for the new layout: going from XYZ and NORMAL to XYZ, NORMAL and TEX1 takes each
        // vertex from 6 floats to 8.
        converted.vertices.resize(static_cast<std::size_t>(vertices_) * FloatsPerVertex(fvf));
        ConvertVertices(data.vertices.data(), fvf_, converted.vertices.data(), fvf, vertices_);
        converted.indices = std::move(data.indices);
        converted.attributes = std::move(data.attributes);
        // The clone's index size comes from its own options.
        const bool wide = options & D3DXMESH_32BIT;
        for (std::uint32_t& index : converted.indices)
            if (!wide && index == 0xFFFFFFFFu)
                index = 0xFFFF;
        // Allocate applies its limits to the new options, so cloning a 32-bit mesh of 70000
        // vertices to 16-bit indices is refused.
        return CreateMeshFromData(device, options, converted, table_, cloneMesh);
    }

    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** vertexBuffer) override {
        if (!vertexBuffer)
            return Refuse(Refusal::NullPointer);
        // The reference is added for the caller, so the buffer outlives the mesh if the caller
        // still holds it.
        vb_->AddRef();
        *vertexBuffer = vb_;
        return S_OK;
    }
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** indexBuffer) override {
        if (!indexBuffer)
            return Refuse(Refusal::NullPointer);
        ib_->AddRef();
        *indexBuffer = ib_;
        return S_OK;
    }
    // Offset and size of zero lock the whole buffer. The flags go to the buffer as given.
    HRESULT LockVertexBuffer(DWORD flags, void** data) override {
        return data ? vb_->Lock(0, 0, data, flags) : Refuse(Refusal::NullPointer);
    }
    HRESULT UnlockVertexBuffer() override { return vb_->Unlock(); }
    HRESULT LockIndexBuffer(DWORD flags, void** data) override {
        return data ? ib_->Lock(0, 0, data, flags) : Refuse(Refusal::NullPointer);
    }
    HRESULT UnlockIndexBuffer() override { return ib_->Unlock(); }

    // Either pointer may be null, but not both. A caller asks for the size first, then passes an
    // array with room for that many ranges, as the copy has no bound of its own.
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* attribTable, DWORD* attribTableSize) override {
        if (!attribTableSize && !attribTable)
            return Refuse(Refusal::NullPointer);
        if (attribTable)
            std::copy(table_.begin(), table_.end(), attribTable);
        if (attribTableSize)
            *attribTableSize = static_cast<DWORD>(table_.size());
        return S_OK;
    }
    // Hands out the vector's own storage, so writes take effect at once and unlocking has nothing
    // to do. The pointer must not be kept across OptimizeInplace, which replaces the ids. Writing
    // ids doesn't change the table, which DrawSubset prefers when it has one.
    HRESULT LockAttributeBuffer(DWORD, DWORD** data) override {
        if (!data)
            return Refuse(Refusal::NullPointer);
        *data = attributes_.data();
        return S_OK;
    }
    HRESULT UnlockAttributeBuffer() override { return S_OK; }

    // The incoming adjacency is ignored. All work is done on a CPU copy, and the mesh changes only
    // once the optimized data is ready.
    HRESULT OptimizeInplace(DWORD flags, const DWORD*, DWORD* adjacencyOut, DWORD* faceRemap,
                            ID3DXBuffer** vertexRemap) override {
        if (vertexRemap)
            *vertexRemap = nullptr;
        MeshData data;
        HRESULT hr = Fetch(data);
        if (FAILED(hr))
            return hr;
        OptimizeResult result;
        hr = OptimizeMeshData(data, flags, result);
        if (FAILED(hr))
            return hr;
        if (data.FaceCount() == 0)
            return D3DXERR_INVALIDMESH; // every face was unused
        // Made before the mesh is touched, so running out of memory here changes nothing. Every
        // failure after this point has to release it.
        ID3DXBuffer* remap = nullptr;
        if (vertexRemap) {
            hr = D3DXCreateBuffer(static_cast<DWORD>(result.vertexRemap.size() * sizeof(DWORD)),
                                  &remap);
            if (FAILED(hr))
                return hr;
        }
        if (data.FaceCount() != faces_ || data.VertexCount() != vertices_) {
            // Splits and compaction change the counts: new buffers, made
            // before the old ones go, so a failure leaves the mesh whole.
            hr = Allocate(data.FaceCount(), data.VertexCount());
            if (FAILED(hr)) {
                if (remap)
                    remap->Release();
                return hr;
            }
        }
        hr = Store(data);
        if (FAILED(hr)) {
            if (remap)
                remap->Release();
            return hr;
        }
        // The ranges refer to the new face order, so they replace the old table only after Store
        // has written that order.
        table_ = std::move(result.table);
        // Computed from the optimized data, so it is in the new face order. The caller's array
        // must have room for all of it.
        if (adjacencyOut) {
            const std::vector<DWORD> adjacency = ComputeAdjacency(data);
            std::copy(adjacency.begin(), adjacency.end(), adjacencyOut);
        }
        if (faceRemap)
            std::copy(result.faceRemap.begin(), result.faceRemap.end(), faceRemap);
        // Ownership of the remap buffer passes to the caller.
        if (remap) {
            std::memcpy(remap->GetBufferPointer(), result.vertexRemap.data(),
                        result.vertexRemap.size() * sizeof(DWORD));
            *vertexRemap = remap;
        }
        return S_OK;
    }

private:
    // Private, so outside code ends a mesh through Release and not with delete.
    ~Mesh() override {
        ReleaseBuffers();
        device_->Release();
    }

    // Clearing the pointers makes a second call harmless, and the null checks cover a mesh whose
    // Allocate never succeeded.
    void ReleaseBuffers() {
        if (vb_)
            vb_->Release();
        if (ib_)
            ib_->Release();
        vb_ = nullptr;
        ib_ = nullptr;
    }

    // Has to agree with the index format chosen in Allocate and the element widths used in Store
    // and Fetch.
    DWORD IndexBytes() const { return (options_ & D3DXMESH_32BIT) ? 4 : 2; }

    IDirect3DDevice9* device_;
    DWORD options_;
    DWORD fvf_;
    DWORD stride_;
    // Both counts are set by Allocate together with the buffers, and the locks and copies rely on
    // them matching.
    DWORD faces_ = 0;
    DWORD vertices_ = 0;
    IDirect3DVertexBuffer9* vb_ = nullptr;
    IDirect3DIndexBuffer9* ib_ = nullptr;
    std::vector<DWORD> attributes_;
    // Ranges of faces by attribute id; empty until SetTable or OptimizeInplace fills it.
    std::vector<D3DXATTRIBUTERANGE> table_;
};

} // namespace

// The out pointer is set only after every step succeeded, so on failure a non-null mesh argument
// is left holding null.
HRESULT CreateMeshFromData(IDirect3DDevice9* device, DWORD options, const MeshData& data,
                           const std::vector<D3DXATTRIBUTERANGE>& table, ID3DXMesh** mesh) {
    if (!device || !mesh)
        return Refuse(Refusal::NullPointer);
    *mesh = nullptr;
    Mesh* made = nullptr;
    try {
        made = new Mesh(device, options, data.fvf);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    HRESULT hr = made->Allocate(data.FaceCount(), data.VertexCount());
    if (SUCCEEDED(hr))
        hr = made->Store(data);
    // Releasing the half-built mesh also gives back its device reference and the buffers it had
    // already made.
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    made->SetTable(table);
    *mesh = made;
    return S_OK;
}

} // namespace rd::d3dx

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          IDirect3DDevice9* device, ID3DXMesh** mesh) {
    if (mesh)
        *mesh = nullptr;
    // Tested before the arrays are made, so a request that would be refused anyway doesn't first
    // allocate memory for its vertices.
    if (!(options & D3DXMESH_32BIT) && numVertices > 0xFFFF)
        return Refuse(Refusal::MeshPast16BitIndices);
    rd::d3dx::MeshData data;
    try {
        data.fvf = fvf;
        data.vertices.assign(static_cast<std::size_t>(numVertices) * rd::d3dx::FloatsPerVertex(fvf),
                             0.0f);
        // Every index starts at vertex 0 and every face in subset 0, so the faces have no area
        // until the caller fills the buffers.
        data.indices.assign(static_cast<std::size_t>(numFaces) * 3, 0);
        data.attributes.assign(numFaces, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // With no table, DrawSubset goes by the attribute ids the caller writes. A null device or mesh
    // is refused in this call.
    return rd::d3dx::CreateMeshFromData(device, options, data, {}, mesh);
}
