/*
 * Feeds DemoApp::CheckDevice made-up capabilities and compares its verdict with a table, once for
 * flag 0x20 and once for each of three other flags.
 */
#include <gtest/gtest.h>

#include "demo/demo_app.h"

namespace {

TEST(DemoCheckDevice, ShaderVersionsPerVertexProcessing) {
    // Rows two and three differ only in the vertex version: 1.0 passes for 0x20 alone, 1.1 for all
    // four flags. Row one fails throughout on its pixel version.
    struct Case {
        DWORD ps, vs;
        bool software, hardware;
    } cases[] = {
        {D3DPS_VERSION(1, 4), D3DVS_VERSION(3, 0), false, false},
        {D3DPS_VERSION(2, 0), D3DVS_VERSION(1, 0), true, false},
        {D3DPS_VERSION(2, 0), D3DVS_VERSION(1, 1), true, true},
        {D3DPS_VERSION(3, 0), D3DVS_VERSION(3, 0), true, true},
    };
    DemoApp app;
    for (const Case& c : cases) {
        D3DCAPS9 caps{};
        caps.PixelShaderVersion = c.ps;
        caps.VertexShaderVersion = c.vs;
        EXPECT_EQ(SUCCEEDED(app.CheckDevice(&caps, 0x20, D3DFMT_X8R8G8B8)), c.software);
        for (DWORD flags : {0x40u, 0x50u, 0x80u})
            EXPECT_EQ(SUCCEEDED(app.CheckDevice(&caps, flags, D3DFMT_X8R8G8B8)), c.hardware)
                << std::hex << c.ps << " " << c.vs << " " << flags;
    }
    app.OnShutdown();
    app.OnShutdown(); // a nested close runs it twice
}

} // namespace
