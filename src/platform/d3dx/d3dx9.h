// The D3DX utility calls the system makes, with the platform's names,
// argument orders and results: maths, texture filling and loading, X-file
// meshes, effects, and the DirectX error trace.
//
// Index
//   [SECTION] Result codes
//   [SECTION] Maths
//   [SECTION] Buffers
//   [SECTION] Textures
//   [SECTION] Meshes
//   [SECTION] Effects
//   [SECTION] Error trace
#pragma once

#include "platform/d3d9/d3d9.h"

// [SECTION] Result codes
constexpr HRESULT D3DXERR_CANNOTMODIFYINDEXBUFFER = static_cast<HRESULT>(0x88760B54u);
constexpr HRESULT D3DXERR_INVALIDMESH = static_cast<HRESULT>(0x88760B55u);
constexpr HRESULT D3DXERR_CANNOTATTRSORT = static_cast<HRESULT>(0x88760B56u);
constexpr HRESULT D3DXERR_SKINNINGNOTSUPPORTED = static_cast<HRESULT>(0x88760B57u);
constexpr HRESULT D3DXERR_TOOMANYINFLUENCES = static_cast<HRESULT>(0x88760B58u);
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);
constexpr HRESULT D3DXERR_LOADEDMESHASNODATA = static_cast<HRESULT>(0x88760B5Au);
constexpr HRESULT D3DXERR_DUPLICATENAMEDFRAGMENT = static_cast<HRESULT>(0x88760B5Bu);
constexpr HRESULT D3DXERR_CANNOTREMOVELASTITEM = static_cast<HRESULT>(0x88760B5Cu);

// [SECTION] Maths
// Matrices are row-major and apply to row vectors (p' = p × M), as in D3DX.
struct D3DXVECTOR2 {
    float x, y;
    D3DXVECTOR2() = default;
    constexpr D3DXVECTOR2(float x_, float y_) : x(x_), y(y_) {}
};

struct D3DXVECTOR3 : D3DVECTOR {
    D3DXVECTOR3() = default;
    constexpr D3DXVECTOR3(float x_, float y_, float z_) : D3DVECTOR{x_, y_, z_} {}
};

struct D3DXVECTOR4 {
    float x, y, z, w;
    D3DXVECTOR4() = default;
    constexpr D3DXVECTOR4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

struct D3DXMATRIX : D3DMATRIX {
    D3DXMATRIX() = default;
    D3DXMATRIX(const D3DMATRIX& m_) : D3DMATRIX(m_) {}
    float& operator()(UINT row, UINT col) { return m[row][col]; }
    float operator()(UINT row, UINT col) const { return m[row][col]; }
};

using LPD3DXVECTOR2 = D3DXVECTOR2*;
using LPD3DXVECTOR4 = D3DXVECTOR4*;
using LPD3DXMATRIX = D3DXMATRIX*;

constexpr float D3DX_PI = 3.141592654f;

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
// out = m1 × m2: m1's transform applies first. out may alias m1 or m2.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zn,
                                       float zf);
// Returns out, or nullptr (out untouched) when m is singular. determinant may be nullptr.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m);
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b);
float D3DXVec3Length(const D3DXVECTOR3* v);
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);

// [SECTION] Buffers
struct ID3DXBuffer : IUnknown {
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};
using LPD3DXBUFFER = ID3DXBuffer*;

HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer** buffer);

// [SECTION] Textures
// Called once per texel of every level with the texel's centre and size.
using LPD3DXFILL2D = void (*)(D3DXVECTOR4* out, const D3DXVECTOR2* texCoord,
                              const D3DXVECTOR2* texelSize, void* data);

HRESULT D3DXFillTexture(IDirect3DTexture9* texture, LPD3DXFILL2D function, void* data);
// Size from the file, a full mip chain, a format from the file, managed pool.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR srcFile,
                                   IDirect3DTexture9** texture);
#define D3DXCreateTextureFromFile D3DXCreateTextureFromFileA

// [SECTION] Meshes
constexpr DWORD D3DXMESH_32BIT = 0x001;
constexpr DWORD D3DXMESH_DONOTCLIP = 0x002;
constexpr DWORD D3DXMESH_VB_SYSTEMMEM = 0x010;
constexpr DWORD D3DXMESH_VB_MANAGED = 0x020;
constexpr DWORD D3DXMESH_VB_WRITEONLY = 0x040;
constexpr DWORD D3DXMESH_VB_DYNAMIC = 0x080;
constexpr DWORD D3DXMESH_IB_SYSTEMMEM = 0x100;
constexpr DWORD D3DXMESH_IB_MANAGED = 0x200;
constexpr DWORD D3DXMESH_IB_WRITEONLY = 0x400;
constexpr DWORD D3DXMESH_IB_DYNAMIC = 0x800;
constexpr DWORD D3DXMESH_SYSTEMMEM = 0x110;
constexpr DWORD D3DXMESH_MANAGED = 0x220;
constexpr DWORD D3DXMESH_WRITEONLY = 0x440;
constexpr DWORD D3DXMESH_DYNAMIC = 0x880;

constexpr DWORD D3DXMESHOPT_COMPACT = 0x01000000;
constexpr DWORD D3DXMESHOPT_ATTRSORT = 0x02000000;
constexpr DWORD D3DXMESHOPT_VERTEXCACHE = 0x04000000;
constexpr DWORD D3DXMESHOPT_STRIPREORDER = 0x08000000;
constexpr DWORD D3DXMESHOPT_IGNOREVERTS = 0x10000000;
constexpr DWORD D3DXMESHOPT_DONOTSPLIT = 0x20000000;

struct D3DXMATERIAL {
    D3DMATERIAL9 MatD3D;
    LPSTR pTextureFilename; // nullptr when the material names no texture
};

struct D3DXATTRIBUTERANGE {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
};

enum D3DXEFFECTDEFAULTTYPE : std::int32_t {
    D3DXEDT_STRING = 1,
    D3DXEDT_FLOATS = 2,
    D3DXEDT_DWORD = 3,
    D3DXEDT_FORCEDWORD = 0x7fffffff
};

struct D3DXEFFECTDEFAULT {
    LPSTR pParamName;
    D3DXEFFECTDEFAULTTYPE Type;
    DWORD NumBytes;
    LPVOID pValue;
};

// One per material; X files without effect instances give none (no file name,
// no defaults) for every material.
struct D3DXEFFECTINSTANCE {
    LPSTR pEffectFilename;
    DWORD NumDefaults;
    D3DXEFFECTDEFAULT* pDefaults;
};

struct ID3DXMesh : IUnknown {
    virtual HRESULT DrawSubset(DWORD attribId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual DWORD GetOptions() = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device,
                                 ID3DXMesh** cloneMesh) = 0;
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** vertexBuffer) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** indexBuffer) = 0;
    virtual HRESULT LockVertexBuffer(DWORD flags, void** data) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, void** data) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* attribTable, DWORD* attribTableSize) = 0;
    virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
    virtual HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                    DWORD* faceRemap, ID3DXBuffer** vertexRemap) = 0;
};
using LPD3DXMESH = ID3DXMesh*;

// An empty mesh of numFaces faces and numVertices vertices in the vertex
// format fvf; the buffers' pools and index size follow options.
// D3DERR_INVALIDCALL for 16-bit indices and more than 65535 vertices.
HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          IDirect3DDevice9* device, ID3DXMesh** mesh);

// Every mesh of the file's frame hierarchy in one, each frame's transform
// applied. adjacency: three DWORDs per face; materials: numMaterials
// D3DXMATERIAL records, their texture names stored in the same buffer.
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a missing file,
// D3DXERR_INVALIDDATA for one that is not a readable X file; nothing is
// returned on failure.
HRESULT D3DXLoadMeshFromXA(LPCSTR filename, DWORD options, IDirect3DDevice9* device,
                           ID3DXBuffer** adjacency, ID3DXBuffer** materials,
                           ID3DXBuffer** effectInstances, DWORD* numMaterials, ID3DXMesh** mesh);
#define D3DXLoadMeshFromX D3DXLoadMeshFromXA

// [SECTION] Effects
using D3DXHANDLE = LPCSTR; // a parameter's or technique's handle, or its name
struct D3DXMACRO;
struct ID3DXInclude;
struct ID3DXEffectPool;

constexpr DWORD D3DXSHADER_DEBUG = 0x0001;
constexpr DWORD D3DXSHADER_SKIPVALIDATION = 0x0002;
constexpr DWORD D3DXSHADER_SKIPOPTIMIZATION = 0x0004;

constexpr DWORD D3DXFX_DONOTSAVESTATE = 0x0001;
constexpr DWORD D3DXFX_DONOTSAVESHADERSTATE = 0x0002;
constexpr DWORD D3DXFX_DONOTSAVESAMPLERSTATE = 0x0004;

struct ID3DXEffect : IUnknown {
    virtual D3DXHANDLE GetTechniqueByName(LPCSTR name) = 0;
    virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) = 0;
    virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
    virtual D3DXHANDLE GetCurrentTechnique() = 0;
    virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
    virtual HRESULT BeginPass(UINT pass) = 0;
    virtual HRESULT CommitChanges() = 0;
    virtual HRESULT EndPass() = 0;
    // The older single call that puts pass i on the device.
    virtual HRESULT Pass(UINT pass) = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) = 0;
    virtual HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) = 0;
    virtual HRESULT SetFloat(D3DXHANDLE parameter, float value) = 0;
    virtual HRESULT GetFloat(D3DXHANDLE parameter, float* value) = 0;
    virtual HRESULT GetVector(D3DXHANDLE parameter, D3DXVECTOR4* vector) = 0;
    virtual HRESULT GetMatrix(D3DXHANDLE parameter, D3DXMATRIX* matrix) = 0;
    virtual HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
};
using LPD3DXEFFECT = ID3DXEffect*;

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, LPCSTR srcFile,
                                  const D3DXMACRO* defines, ID3DXInclude* include, DWORD flags,
                                  ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** compilationErrors);
#define D3DXCreateEffectFromFile D3DXCreateEffectFromFileA

// [SECTION] Start-up work ahead of the device
// This platform's own calls, with no D3DX counterpart: a program may start,
// at the very beginning of main, work its device creation will ask for, so
// that it runs while the window, the device and the driver start. What each
// later call returns is what it returns without them (docs/meshes.md and
// docs/effects.md, "Start-up work ahead of the device").
//
// Forks the effect compiler's server now: every later effect compile runs
// in a child of that small process, whose compiler tables are built by the
// time they are needed. Call it before anything starts a thread.
void D3DXStartEffectCompiler();
// Starts reading the X file filename (the name D3DXLoadMeshFromX will be
// given) on a thread of its own; the first D3DXLoadMeshFromX of that name
// takes the result when the file has not changed since. Scene files (.gltf,
// .glb, .obj, .ply) are not preloaded.
void D3DXPreloadMeshFromXA(LPCSTR filename);
#define D3DXPreloadMeshFromX D3DXPreloadMeshFromXA
// Reads the effect file srcFile and sends its compile to the compiler's
// server at once; a later D3DXCreateEffectFromFile of srcFile (no defines,
// no include handler) takes the compile when the file's text, the files it
// includes and so the compile are the same. Nothing without the server.
void D3DXPreloadEffectFromFileA(LPCSTR srcFile);
#define D3DXPreloadEffectFromFile D3DXPreloadEffectFromFileA
// Waits for preloads still running and drops those no load took.
void D3DXEndPreloads();

// [SECTION] Error trace
// Writes one line to standard error naming the file, line, operation and
// the HRESULT (hexadecimal, with its name where known) and returns hr.
// With popMessageBox a message box shows the same text.
HRESULT DXTraceA(const char* file, DWORD line, HRESULT hr, const char* message, BOOL popMessageBox);
#define DXTrace DXTraceA
#define DXTRACE_ERR(str, hr) DXTraceA(__FILE__, static_cast<DWORD>(__LINE__), hr, str, FALSE)
#define DXTRACE_ERR_MSGBOX(str, hr) DXTraceA(__FILE__, static_cast<DWORD>(__LINE__), hr, str, TRUE)
// The name of an HRESULT ("D3DERR_INVALIDCALL"), or nullptr when unknown.
const char* DXGetErrorString9A(HRESULT hr);
