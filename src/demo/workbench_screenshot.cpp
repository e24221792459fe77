/*
 * Saves the frame just drawn as a PNG. SaveScreenshot drives the steps: ReadFrame copies the back
 * buffer into packed RGB, DescribeFrame gives the settings that go in as text chunks, EncodePng
 * makes the bytes and WriteBytesToFile stores them. A step that fails ends the attempt with a
 * message on stderr. Only after a completed write are savedName and savedAt set, from which
 * WorkbenchOverlayLines makes its notice.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "demo/demo_app.h"
#include "demo/workbench_png.h"

namespace {

// The largest float takes 47 characters here with sign, point and six decimals, so the floats
// passed below fit in 64.
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

} // namespace

// Reads the settings at the time of the call, so they match the picture only if nothing has
// changed since the frame was drawn.
std::vector<PngText> DemoApp::DescribeFrame() const {
    return {
        {"Roughness", Number(static_cast<double>(roughness))},
        {"Model", ShadingModelName(workbench.model)},
        {"Yaw", Number(static_cast<double>(yaw))},
        {"Pitch", Number(static_cast<double>(pitch))},
        {"Distance", Number(static_cast<double>(distance))},
        {"Light", Number(static_cast<double>(lightVector.x)) + " " +
                      Number(static_cast<double>(lightVector.y)) + " " +
                      Number(static_cast<double>(lightVector.z))},
        {"Device", deviceStats},
        {"Mode", frameStats},
    };
}

// The back buffer as the frame just drew it, 8-bit RGB, top row first.
bool DemoApp::ReadFrame(std::vector<std::uint8_t>* rgb, int* width, int* height) {
    const UINT w = backBufferDesc.Width, h = backBufferDesc.Height;
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* copy = nullptr;
    bool read = false;
    // GetRenderTargetData wants a system-memory surface of the source's size and format, so a back
    // buffer in another format fails here and does not come out in wrong colours.
    if (SUCCEEDED(d3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) &&
        SUCCEEDED(d3dDevice->CreateOffscreenPlainSurface(w, h, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                         &copy, nullptr)) &&
        SUCCEEDED(d3dDevice->GetRenderTargetData(back, copy))) {
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            rgb->resize(size_t(w) * h * 3);
            for (UINT y = 0; y < h; ++y) {
                // Rows are stepped by Pitch, which may exceed w * 4; the output has no padding.
                const auto* row = static_cast<const std::uint8_t*>(locked.pBits) +
                                  size_t(y) * static_cast<size_t>(locked.Pitch);
                for (UINT x = 0; x < w; ++x) {
                    // X8R8G8B8 in memory: blue, green, red, unused.
                    std::uint8_t* out = &(*rgb)[(size_t(y) * w + x) * 3];
                    out[0] = row[x * 4 + 2];
                    out[1] = row[x * 4 + 1];
                    out[2] = row[x * 4 + 0];
                }
            }
            copy->UnlockRect();
            *width = static_cast<int>(w);
            *height = static_cast<int>(h);
            read = true;
        }
    }
    if (copy)
        copy->Release();
    if (back)
        back->Release();
    return read;
}

// F12: the frame just drawn, into the current folder (or
// $ROUGHDIFFUSE_SCREENSHOT_DIR), named by the local time; the path is printed
// and the overlay names the file for two seconds.
void DemoApp::SaveScreenshot() {
    // Cleared first, so that a failed attempt is not repeated on the next frame.
    screenshotPending = false;
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    if (!ReadFrame(&rgb, &w, &h)) {
        std::fprintf(stderr, "roughdiffuse: the frame could not be read for a screenshot\n");
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::strftime(name, sizeof name, "roughdiffuse-%Y%m%d-%H%M%S.png", &local);
    // The installed launcher runs the program in its media folder and names
    // the folder it was started in here.
    const char* folder = std::getenv("ROUGHDIFFUSE_SCREENSHOT_DIR");
    // An empty variable counts as unset; otherwise the path would start at the root.
    const std::string path =
        folder && folder[0] ? std::string(folder) + "/" + name : std::string(name);
    const std::vector<std::uint8_t> png = EncodePng(rgb.data(), w, h, DescribeFrame());
    std::string error;
    // The empty test comes first, so nothing is written when the encoding failed.
    if (png.empty() || !WriteBytesToFile(path, png, &error)) {
        std::fprintf(stderr, "roughdiffuse: %s\n",
                     png.empty() ? "the screenshot could not be encoded" : error.c_str());
        return;
    }
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    std::snprintf(savedName, sizeof savedName, "%s", name);
    savedAt = appTime;
}
