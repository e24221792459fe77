/*
 * Fills a DeviceState with the values a Direct3D 9 device starts from. The whole record is zeroed
 * first, and the assignments that follow put in the defaults, in turn for render states, texture
 * stages, samplers, transforms, lights and the viewport. Some assignments write zero again and so
 * only spell the default out. Whatever is not assigned, such as the material, shader constants,
 * bound resources and stream bindings, stays at zero or null.
 */
#include "platform/d3d9/device_state.h"

#include <cstring>

namespace rd::d3d9 {
namespace {

// Float-valued render states travel in DWORD slots as their raw bits, so 1.0f must be stored as
// 0x3f800000; a plain conversion would store the integer 1. Copying the bytes avoids reading a
// float through a DWORD pointer, which the language does not allow.
DWORD FloatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

void SetDefaultState(DeviceState* state, UINT width, UINT height) {
    // This has to come first, since it would wipe anything set earlier and the loops below rely on
    // the zeros. Pointers already in the record are overwritten with null, and nothing is released
    // here.
    std::memset(state, 0, sizeof *state);
    DWORD* rs = state->renderStates;
    // Without an automatic depth buffer ZENABLE starts FALSE; the device sets
    // it TRUE itself when the parameters ask for one.
    rs[D3DRS_ZENABLE] = D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_ALPHATESTENABLE] = FALSE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAREF] = 0;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_DITHERENABLE] = FALSE;
    rs[D3DRS_ALPHABLENDENABLE] = FALSE;
    rs[D3DRS_FOGENABLE] = FALSE;
    rs[D3DRS_SPECULARENABLE] = FALSE;
    rs[D3DRS_FOGCOLOR] = 0;
    rs[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
    rs[D3DRS_FOGSTART] = FloatBits(0.0f);
    rs[D3DRS_FOGEND] = FloatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    rs[D3DRS_RANGEFOGENABLE] = FALSE;
    rs[D3DRS_STENCILENABLE] = FALSE;
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILREF] = 0;
    rs[D3DRS_STENCILMASK] = 0xffffffff;
    rs[D3DRS_STENCILWRITEMASK] = 0xffffffff;
    rs[D3DRS_TEXTUREFACTOR] = 0xffffffff;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_AMBIENT] = 0;
    rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_NORMALIZENORMALS] = FALSE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_VERTEXBLEND] = D3DVBF_DISABLE;
    rs[D3DRS_CLIPPLANEENABLE] = 0;
    rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xffffffff;
    rs[D3DRS_INDEXEDVERTEXBLENDENABLE] = FALSE;
    // One bit for each of red, green, blue and alpha, so all four channels are written.
    rs[D3DRS_COLORWRITEENABLE] = 0x0000000f;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_SCISSORTESTENABLE] = FALSE;
    // A float state too, but the bits of 0.0f are all zero, so no conversion is needed;
    // D3DRS_DEPTHBIAS below is the same.
    rs[D3DRS_SLOPESCALEDEPTHBIAS] = 0;
    rs[D3DRS_TWOSIDEDSTENCILMODE] = FALSE;
    rs[D3DRS_COLORWRITEENABLE1] = 0x0000000f;
    rs[D3DRS_COLORWRITEENABLE2] = 0x0000000f;
    rs[D3DRS_COLORWRITEENABLE3] = 0x0000000f;
    rs[D3DRS_BLENDFACTOR] = 0xffffffff;
    rs[D3DRS_SRGBWRITEENABLE] = 0;
    rs[D3DRS_DEPTHBIAS] = 0;
    rs[D3DRS_SEPARATEALPHABLENDENABLE] = FALSE;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

    for (int stage = 0; stage < D3D_MAX_TEXTURE_STAGES; ++stage) {
        DWORD* tss = state->stageStates[stage];
        // Stage 0 modulates texture and diffuse; every later stage is off.
        tss[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        tss[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        tss[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        tss[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        tss[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        tss[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage reads the coordinate set of its own number: stage 2 uses set 2.
        tss[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(stage);
        tss[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        tss[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        tss[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        tss[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    for (int sampler = 0; sampler < D3D_MAX_SAMPLERS; ++sampler) {
        DWORD* ss = state->samplerStates[sampler];
        ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_BORDERCOLOR] = 0;
        ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MAXANISOTROPY] = 1;
    }
    // The off-diagonal elements are already zero, so setting the diagonal makes each matrix the
    // identity.
    for (D3DMATRIX& m : state->transforms) {
        m._11 = m._22 = m._33 = m._44 = 1.0f;
    }
    // Only the light's description gets a default; enabled stays false from the zeroing, so every
    // slot starts switched off.
    for (LightSlot& slot : state->lights) {
        // A light never set is a white directional light along +z.
        slot.light.Type = D3DLIGHT_DIRECTIONAL;
        slot.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        slot.light.Direction = {0.0f, 0.0f, 1.0f};
    }
    // The order is X, Y, Width, Height, MinZ, MaxZ: a size of 800 by 600 gives {0, 0, 800, 600, 0,
    // 1}, the whole back buffer with the full depth range.
    state->viewport = {0, 0, width, height, 0.0f, 1.0f};
}

} // namespace rd::d3d9
