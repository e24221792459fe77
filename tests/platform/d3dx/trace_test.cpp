// The DirectX error trace and the buffers D3DX hands out.
#include "platform/d3dx/d3dx9.h"
#include "platform/host/headless/headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks that an error code's name, its trace line and its message box agree, then follows a
// buffer through its reference count. The names the lookup gives reappear in brackets at the end
// of the line on stderr. Boxes are read back from a record kept outside the tests, so it must be
// cleared before they are counted.
TEST(D3dxTrace, NamesThePlatformsCodes) {
    const struct {
        HRESULT hr;
        const char* name;
    } cases[] = {
        {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
        {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
        {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
        {E_FAIL, "E_FAIL"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {static_cast<HRESULT>(0x80070002u), "HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)"},
        {static_cast<HRESULT>(0x88760B59u), "D3DXERR_INVALIDDATA"},
        {S_OK, "S_OK"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(DXGetErrorString9A(c.hr), c.name);
    // A code without a name yields null, not a placeholder, so a caller must test the result
    // before printing it.
    EXPECT_EQ(DXGetErrorString9A(static_cast<HRESULT>(0x82000005u)), nullptr);
}

TEST(D3dxTrace, WritesOneLineAndReturnsTheCode) {
    rd::host::RecordedMessageBoxes().clear();
    testing::internal::CaptureStderr();
    const HRESULT hr = DXTraceA("main", 123, static_cast<HRESULT>(0x80070002u), "LoadCar", FALSE);
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_EQ(hr, static_cast<HRESULT>(0x80070002u));
    EXPECT_EQ(line,
              "main(123): LoadCar hr=0x80070002 (HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))\n");
    // The FALSE passed above asks for no box. The empty record also means that the one box counted
    // below comes from the macro.
    EXPECT_TRUE(rd::host::RecordedMessageBoxes().empty());

    // An unknown code still shows its value; the box repeats the line.
    testing::internal::CaptureStderr();
    EXPECT_EQ(DXTRACE_ERR_MSGBOX("CreateEffectFromFile", static_cast<HRESULT>(0x82000005u)),
              static_cast<HRESULT>(0x82000005u));
    const std::string second = testing::internal::GetCapturedStderr();
    // Searched for rather than compared whole, because the macro puts its own file and line number
    // in front.
    EXPECT_NE(second.find("CreateEffectFromFile hr=0x82000005 (unknown error)"), std::string::npos);
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 1);
    ASSERT_EQ(rd::host::RecordedMessageBoxes().size(), 1u);
    // The box text lacks the newline that ends the stderr line.
    EXPECT_EQ(rd::host::RecordedMessageBoxes()[0].text + "\n", second);
}

TEST(D3dxBuffer, HoldsZeroedBytesUntilTheLastRelease) {
    ID3DXBuffer* buffer = nullptr;
    ASSERT_EQ(D3DXCreateBuffer(16, &buffer), S_OK);
    EXPECT_EQ(buffer->GetBufferSize(), 16u);
    const auto* bytes = static_cast<const unsigned char*>(buffer->GetBufferPointer());
    EXPECT_TRUE(std::all_of(bytes, bytes + 16, [](unsigned char b) { return b == 0; }));
    // Creation leaves the count at 1, so it runs 2, 1, 0; after the last release neither buffer
    // nor bytes may be used.
    EXPECT_EQ(buffer->AddRef(), 2u);
    EXPECT_EQ(buffer->Release(), 1u);
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(D3DXCreateBuffer(4, nullptr), D3DERR_INVALIDCALL);
}

} // namespace
