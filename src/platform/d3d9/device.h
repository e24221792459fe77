// The device: IDirect3DDevice9 over a renderer. It validates calls as the
// platform does, keeps the state, the resources' memory and the reference
// counts, and hands the renderer well-formed work.
#pragma once

#include <memory>
#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/device_life.h"
#include "platform/d3d9/device_state.h"
#include "platform/d3d9/machine_description.h"
#include "platform/d3d9/renderer.h"

// Calls on the device meet in a few shared members: state_ holds what the setters bound,
// parameters_ the presentation setup, inScene_ and life_ whether work may be drawn. A new device
// must pass Initialize before a caller gets it. The draw calls each fill a DrawRequest and end in
// SubmitDraw, which checks it against state_ and hands it to the renderer together with the dirty_
// bits. While life_ is not Operational, valid draws and clears still report success but do not
// reach the renderer.
struct SDL_Cursor;

namespace rd::d3d9 {

// These types appear here just as pointers, so declaring them is enough. A source file that calls
// into one must include its definition, as device_create.cpp includes null_renderer.h to reach
// Record().
class Surface;
class StateBlock;
class Texture;
class VertexBuffer;
class IndexBuffer;
class VertexShader;
class PixelShader;
class NullRenderer;

// The object lives by its reference count: it is made with new, holds one reference from the
// start, and its protected destructor keeps outside code from deleting it or placing it on the
// stack.
class Device final : public IDirect3DDevice9 {
public:
    // Takes ownership of renderer. nullRenderer is either null or a second pointer to that same
    // object, so it must be read before the unique_ptr is moved in. The device is not ready for
    // use until Initialize has also succeeded.
    Device(IDirect3D9* direct3D, const MachineAdapter& adapter, const MachineDevice& device,
           UINT adapterOrdinal, HWND focusWindow, DWORD behaviorFlags,
           std::unique_ptr<Renderer> renderer, NullRenderer* nullRenderer);
    // Checks the parameters, completes them (sizes and format taken from the
    // window and the desktop) and makes the back buffer.
    HRESULT Initialize(D3DPRESENT_PARAMETERS* parameters);

    // IUnknown
    ULONG AddRef() override;
    ULONG Release() override;

    // Device life
    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D9** direct3D) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* presentationParameters) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const void* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    UINT GetAvailableTextureMem() override;

    // Cursor
    HRESULT SetCursorProperties(UINT xHotSpot, UINT yHotSpot,
                                IDirect3DSurface9* cursorBitmap) override;
    void SetCursorPosition(int x, int y, DWORD flags) override;
    BOOL ShowCursor(BOOL show) override;

    // Resources
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** vertexBuffer,
                               HANDLE* sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** indexBuffer, HANDLE* sharedHandle) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                IDirect3DSurface9* destSurface) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* sourceTexture,
                          IDirect3DBaseTexture9* destinationTexture) override;

    // Scene and drawing
    HRESULT BeginScene() override;
    // Closes the scene that BeginScene opened; the two must alternate, and a call out of turn is
    // refused without changing the flag.
    HRESULT EndScene() override;
    // Needs no open scene, unlike the draws. Depth and stencil flags are checked against the
    // automatic depth buffer described in parameters_.
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex,
                          UINT primitiveCount) override;
    // minVertexIndex and numVertices describe the range of vertices used, counted from
    // baseVertexIndex. The base may be negative as long as base plus minimum is not: -4 with a
    // minimum of 4 starts at vertex 0.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex,
                                 UINT minVertexIndex, UINT numVertices, UINT startIndex,
                                 UINT primitiveCount) override;
    // A successful draw of at least one primitive unbinds stream 0 unless a state block is being
    // recorded, so a later DrawPrimitive needs SetStreamSource again.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                            const void* vertexStreamZeroData, UINT vertexStreamZeroStride) override;

    // State
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(IDirect3DStateBlock9** stateBlock) override;
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** stateBlock) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    // Shader draws need this too: SubmitDraw takes the vertex size from the FVF and refuses a draw
    // whose FVF gives a size of 0.
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData,
                            UINT offsetInBytes, UINT stride) override;
    HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9** streamData,
                            UINT* offsetInBytes, UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* indexData) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** indexData) override;

    // Programmable stages
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShaderConstantF(UINT startRegister, const float* constantData,
                                     UINT vector4fCount) override;
    HRESULT GetVertexShaderConstantF(UINT startRegister, float* constantData,
                                     UINT vector4fCount) override;
    // A draw is refused while just one of the two shaders is set, so set both or clear both before
    // drawing.
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShaderConstantF(UINT startRegister, const float* constantData,
                                    UINT vector4fCount) override;
    HRESULT GetPixelShaderConstantF(UINT startRegister, float* constantData,
                                    UINT vector4fCount) override;
    HRESULT CreateVertexShaderGLSL(const char* source, IDirect3DVertexShader9** shader, char* log,
                                   UINT logSize) override;
    HRESULT CreatePixelShaderGLSL(const char* source, IDirect3DPixelShader9** shader, char* log,
                                  UINT logSize) override;

    // For the objects and the test hooks.
    Renderer& GetRenderer() { return *renderer_; }
    const DeviceState& State() const { return *state_; }
    // The signed delta lets one method count objects both in and out.
    void NoteDefaultPoolObject(int delta) { liveDefaultObjects_ += delta; }
    void ForceLoss(bool lost);
    // Null when the device draws through OpenGL, so callers must test it.
    NullRenderer* GetNullRenderer() { return nullRenderer_; }

protected:
    ~Device() override;

private:
    bool LossCondition() const;
    // Takes the step of the device's life at the event; what the call returns
    // because of it (D3D_OK: the call goes on).
    HRESULT AdvanceLife(LifeEvent event);
    HRESULT ValidateParameters(D3DPRESENT_PARAMETERS* parameters) const;
    void ResetState();
    void ReleaseBindings(DeviceState& state);
    HRESULT CreateShader(bool vertexStage, const char* source, void** shader, char* log,
                         UINT logSize);
    // The common end of the three draw calls. The caller must already have refused unknown
    // primitive types and handled a count of zero. For an indexed draw, vertexCount is the number
    // of indices read, while numVertices is the size of the vertex range.
    HRESULT SubmitDraw(const DrawRequest& request);

    // Starts at 1 for the creator; CreateDeviceOnMachine passes that reference on to its caller
    // without an AddRef.
    ULONG refs_ = 1;
    IDirect3D9* direct3D_;
    MachineAdapter adapter_;
    D3DCAPS9 caps_;
    MachineDevice machineDevice_;
    D3DDEVTYPE deviceType_;
    UINT adapterOrdinal_;
    HWND focusWindow_;
    DWORD behaviorFlags_;
    // Clear reads the depth format from here, so these values must match the buffers the renderer
    // really has.
    D3DPRESENT_PARAMETERS parameters_{};
    // Declared before state_, so by the language's reverse order of destruction the renderer
    // outlives the state unless it is reset by hand.
    std::unique_ptr<Renderer> renderer_;
    // Does not own: it points at the object in renderer_ and is valid just as long as that object
    // lives.
    NullRenderer* nullRenderer_;
    std::unique_ptr<DeviceState> state_;
    // Tells the renderer which parts of the state to apply at the next draw. It starts with
    // everything set, so the first draw applies the full state, and SubmitDraw zeroes it after
    // handing it over. A draw refused or skipped leaves the bits for a later one.
    std::uint32_t dirty_ = DirtyAll;
    // Null when no state block is being recorded; DrawPrimitiveUP tests it before it unbinds
    // stream 0.
    StateBlock* recording_ = nullptr;
    Surface* backBuffer_ = nullptr;
    int liveDefaultObjects_ = 0;
    bool inScene_ = false;
    // Draws and clears test this after their argument checks, so a bad call is refused in any
    // phase of the device's life.
    DeviceLife life_ = DeviceLife::Operational;
    bool forcedLoss_ = false;
    // The cursor: an image made from SetCursorProperties, its visibility and
    // the last position asked for.
    SDL_Cursor* cursor_ = nullptr;
    bool cursorVisible_ = false;
    bool hasCursorImage_ = false;
    int cursorX_ = 0;
    int cursorY_ = 0;
};

} // namespace rd::d3d9
