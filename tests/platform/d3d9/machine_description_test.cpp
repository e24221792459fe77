/*
 * Checks how a JSON machine description becomes a MachineDescription, through
 * ParseMachineDescription for text and LoadMachineDescription for a path. The accepting tests read
 * the example file, a minimal text and the documented example, and compare the fields and the
 * defaults that fill the gaps. The refusing tests run tables of bad texts and files, each paired
 * with the start of the message it must give, which leads with the JSON path or the file path at
 * fault. The output of a failed parse must stay as it was.
 */
#include "platform/d3d9/machine_description.h"

#include <gtest/gtest.h>

#include "hostile_files.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

using rd::d3d9::MachineDescription;

// Returns the string by value, so a caller that takes c_str() from the call itself may use the
// pointer only within that same expression.
std::string FixturePath(const char* name) {
    return std::string(RD_TEST_FIXTURES) + "/" + name;
}

TEST(MachineDescription, ExampleFileReadsEveryField) {
    MachineDescription machine;
    std::string error;
    ASSERT_TRUE(rd::d3d9::LoadMachineDescription(FixturePath("machine_example.json").c_str(),
                                                 &machine, &error))
        << error;
    // The file has to say this, because a description without a renderer gets OpenGL, as the
    // defaults test shows.
    EXPECT_EQ(machine.renderer, rd::d3d9::RendererKind::Null);
    ASSERT_EQ(machine.adapters.size(), 1u);
    const rd::d3d9::MachineAdapter& adapter = machine.adapters[0];
    EXPECT_STREQ(adapter.identifier.Driver, "example.so");
    EXPECT_STREQ(adapter.identifier.Description, "Example Graphics 9000");
    // With the C++ escapes undone this reads \\.\DISPLAY1.
    EXPECT_STREQ(adapter.identifier.DeviceName, "\\\\.\\DISPLAY1");
    // This is 2^48 + 2^32 + 2^16 + 1, a 1 in each of the four 16-bit parts. It does not fit in 32
    // bits, so it also shows that the number is read at full width.
    EXPECT_EQ(adapter.identifier.DriverVersion.QuadPart, 281479271743489);
    EXPECT_EQ(adapter.identifier.VendorId, 0x10DEu);
    EXPECT_EQ(adapter.identifier.DeviceId, 42u);
    EXPECT_EQ(adapter.desktopMode.Width, 1280u);
    EXPECT_EQ(adapter.desktopMode.Format, D3DFMT_X8R8G8B8);
    // Formats by name, with the prefix, or by number.
    ASSERT_EQ(adapter.modes.size(), 4u);
    // Index 2 in the whole list is also index 2 among the X8R8G8B8 modes, the one the Direct3D
    // tests find at 75 Hz.
    EXPECT_EQ(adapter.modes[2].RefreshRate, 75u);
    EXPECT_EQ(adapter.modes[2].Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(adapter.modes[3].Format, D3DFMT_R5G6B5);

    ASSERT_EQ(adapter.devices.size(), 2u);
    const rd::d3d9::MachineDevice& hal = adapter.devices[0];
    EXPECT_EQ(hal.type, D3DDEVTYPE_HAL);
    // Compared for equality and not bit by bit, so default flags mixed into a field that the file
    // does set would fail here.
    EXPECT_EQ(hal.caps.DevCaps,
              D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE | D3DDEVCAPS_HWRASTERIZATION);
    EXPECT_EQ(hal.caps.PresentationIntervals,
              D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO);
    EXPECT_EQ(hal.caps.PrimitiveMiscCaps, 0xF0u);
    EXPECT_EQ(hal.caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
    EXPECT_EQ(hal.caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
    EXPECT_EQ(hal.caps.MaxTextureWidth, 8192u);
    // 256 is a power of two and exact in a float, so comparing for equality holds.
    EXPECT_EQ(hal.caps.MaxPointSize, 256.0f);
    EXPECT_EQ(hal.caps.PS20Caps.NumInstructionSlots, 512);
    // The list of back-buffer formats becomes one entry each.
    ASSERT_EQ(hal.deviceTypes.size(), 3u);
    EXPECT_EQ(hal.deviceTypes[1].backBufferFormat, D3DFMT_X8R8G8B8);
    // The fullscreen-only entry, which is why the Direct3D tests get a yes for R5G6B5 in
    // fullscreen and a no in a window.
    EXPECT_FALSE(hal.deviceTypes[2].windowed);
    EXPECT_TRUE(hal.deviceTypes[2].fullscreen);
    EXPECT_EQ(hal.textureFormats.back(), D3DFMT_DXT1);
    ASSERT_EQ(hal.depthStencilMismatches.size(), 1u);
    // CheckDepthStencilMatch turns down this depth format for a pair listed here, although the
    // device offers it.
    EXPECT_EQ(hal.depthStencilMismatches[0].depthStencilFormat, D3DFMT_D24S8);
    // Three formats times two types, and one more.
    ASSERT_EQ(hal.multisample.size(), 7u);
    EXPECT_EQ(hal.multisample[1].type, D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(hal.multisample[1].qualityLevels, 4u);
    // The product fills indices 0 to 5, so 6 is the single entry written after it, with its own
    // level count and window setting.
    EXPECT_EQ(hal.multisample[6].qualityLevels, 1u);
    EXPECT_FALSE(hal.multisample[6].windowed);
    EXPECT_TRUE(hal.multisampleNone);
}

// Only the desktop mode and a device type are given. Caps and identifier fields are then filled
// with defaults, while lists such as modes and deviceTypes stay empty.
TEST(MachineDescription, UnsaidCapsAndIdentifierFieldsGetDefaults) {
    MachineDescription machine;
    std::string error;
    ASSERT_TRUE(rd::d3d9::ParseMachineDescription(
        R"({"adapters": [{"desktopMode": [800, 600, 60, "X8R8G8B8"],
                          "devices": [{"type": "D3DDEVTYPE_REF"}]}]})",
        &machine, &error))
        << error;
    // OpenGL is the renderer when none is named.
    EXPECT_EQ(machine.renderer, rd::d3d9::RendererKind::OpenGL);
    const rd::d3d9::MachineAdapter& adapter = machine.adapters.at(0);
    EXPECT_STRNE(adapter.identifier.Description, "");
    const D3DCAPS9& caps = adapter.devices.at(0).caps;
    // Taken from the device's "type" and not from a default, so it has to be REF.
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
    // The flag fields are tested for single bits and the sizes below for a minimum, so a default
    // may gain flags or grow without breaking this test.
    EXPECT_NE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
    EXPECT_NE(caps.PresentationIntervals & D3DPRESENT_INTERVAL_ONE, 0u);
    EXPECT_NE(caps.CursorCaps & D3DCURSORCAPS_COLOR, 0u);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
    EXPECT_GE(caps.MaxTextureWidth, 2048u);
    EXPECT_GE(caps.MaxTextureHeight, 2048u);
    EXPECT_GE(caps.MaxSimultaneousTextures, 1u);
    EXPECT_TRUE(adapter.modes.empty());
    EXPECT_TRUE(adapter.devices[0].deviceTypes.empty());
}

// A path joins keys with dots and puts list positions in brackets, counted from 0. For example, a
// second mode that is the text "x" is reported at adapters[0].modes[1].
TEST(MachineDescription, ErrorsNameTheJsonPath) {
    struct Case {
        const char* json;
        const char* error; // the start of the message
    };
    // Each text is valid up to its one fault, so the path must lead there. Limits are met just
    // past their end: multisample type 17 follows the last type, 16, and the 34-character device
    // name exceeds the 31 that fit with a closing NUL in the 32-byte field.
    const Case cases[] = {
        {R"({"adapters": [)", "adapters[0]: not JSON, at byte"},
        {R"({})", "adapters: missing"},
        {R"({"adapters": {}})", "adapters: expected a list"},
        {R"({"renderer": "vulkan", "adapters": []})", "renderer: expected \"opengl\" or \"null\""},
        {R"({"adapters": [], "extra": 1})", "extra: unknown key"},
        {R"({"adapters": [{}]})", "adapters[0].desktopMode: missing"},
        {R"({"adapters": [{"desktopMode": [1, 2, 3, "X9R9G9B9"]}]})",
         "adapters[0].desktopMode[3]: unknown format \"X9R9G9B9\""},
        {R"({"adapters": [{"desktopMode": [1, 2, 3]}]})",
         "adapters[0].desktopMode: expected [width, height, refreshRate, format]"},
        {R"({"adapters": [{"desktopMode": {"width": 1, "height": -2, "format": 22}}]})",
         "adapters[0].desktopMode.height: number out of range"},
        {R"({"adapters": [{"desktopMode": [1, 2, 3, 22], "modes": [[1, 2, 3, 22], "x"]}]})",
         "adapters[0].modes[1]: expected an object"},
        {R"({"adapters": [{"desktopMode": [1, 2, 3, 22], "devices": [{}]}]})",
         "adapters[0].devices[0].type: missing"},
        {R"({"adapters": [{"desktopMode": [1, 2, 3, 22], "devices": [{"type": "GPU"}]}]})",
         "adapters[0].devices[0].type: unknown device type \"GPU\""},
        {R"({"adapters": [{"desktopMode": [1, 2, 3, 22],
             "devices": [{"type": "HAL"}, {"type": "HAL"}]}]})",
         "adapters[0].devices[1].type: a second device of the same type"},
        {R"({"adapters": [{"desktopMode": [1, 2, 3, 22],
             "devices": [{"type": "HAL", "caps": {"DevCapz": 1}}]}]})",
         "adapters[0].devices[0].caps.DevCapz: unknown caps field"},
        {R"({"adapters": [{"desktopMode": [1, 2, 3, 22],
             "devices": [{"type": "HAL", "caps": {"DevCaps": ["D3DDEVCAPS_WARP"]}}]}]})",
         "adapters[0].devices[0].caps.DevCaps[0]: unknown flag \"D3DDEVCAPS_WARP\""},
        {R"({"adapters": [{"desktopMode": [1, 2, 3, 22],
             "devices": [{"type": "HAL", "caps": {"VertexShaderVersion": "two"}}]}]})",
         "adapters[0].devices[0].caps.VertexShaderVersion: expected a shader version"},
        {R"({"adapters": [{"desktopMode": [1, 2, 3, 22],
             "devices": [{"type": "HAL", "multisample": [{"format": 21, "type": 17}]}]}]})",
         "adapters[0].devices[0].multisample[0].type: number out of range"},
        {R"({"adapters": [{"desktopMode": [1, 2, 3, 22],
             "devices": [{"type": "HAL", "deviceTypes": [{"adapterFormat": 22}]}]}]})",
         "adapters[0].devices[0].deviceTypes[0]: needs adapterFormat and backBufferFormat"},
        {R"({"adapters": [{"desktopMode": [1, 2, 3, 22],
             "identifier": {"deviceName": "0123456789012345678901234567890123"}}]})",
         "adapters[0].identifier.deviceName: longer than 31 characters"},
        {R"({"adapters": [{"desktopMode": [1, 2, 3, 22], "hostDisplay": true}]})",
         "adapters[0].hostDisplay: expected a number"},
    };
    for (const Case& c : cases) {
        MachineDescription machine;
        // Set to something other than the OpenGL that a text without a renderer would give, so any
        // write by the failed parse shows below.
        machine.renderer = rd::d3d9::RendererKind::Null;
        std::string error;
        EXPECT_FALSE(rd::d3d9::ParseMachineDescription(c.json, &machine, &error)) << c.json;
        // rfind from position 0 can match only at the very start, so this is a starts-with test;
        // the rest of the message is left open.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
        // A failed parse leaves the output as it was.
        EXPECT_EQ(machine.renderer, rd::d3d9::RendererKind::Null);
        EXPECT_TRUE(machine.adapters.empty());
    }
}

// The example of docs/machine-description.md stays a valid description.
TEST(MachineDescription, DocumentedExampleParses) {
    std::ifstream file(std::string(RD_MEDIA_DIR) + "/../docs/machine-description.md");
    ASSERT_TRUE(file) << "docs/machine-description.md";
    std::stringstream text;
    text << file.rdbuf();
    const std::string doc = text.str();
    // Only the first json block of the document is tested.
    const std::size_t start = doc.find("```json\n");
    ASSERT_NE(start, std::string::npos);
    // The opening fence with its newline is 8 characters long. Searching from behind it keeps its
    // own backticks from being taken for the closing fence.
    const std::size_t end = doc.find("```", start + 8);
    ASSERT_NE(end, std::string::npos);
    MachineDescription machine;
    std::string error;
    // The length leaves out the opening fence: with start 100 and end 300, the text runs from 108
    // for 192 characters.
    ASSERT_TRUE(
        rd::d3d9::ParseMachineDescription(doc.substr(start + 8, end - start - 8), &machine, &error))
        << error;
    EXPECT_EQ(machine.adapters.at(0).devices.size(), 2u);
}

// Every cut of a valid file is refused with a message, never a crash (the
// sanitizer build watches the reads).
TEST(MachineDescription, TruncatedFilesAreRefused) {
    std::ifstream file(FixturePath("machine_example.json"));
    std::stringstream text;
    text << file.rdbuf();
    const std::string whole = text.str();
    // The stream is not checked after opening, so a missing fixture would give an empty text. Then
    // rfind would return npos and the loop would have a near endless bound; this stops the test
    // first.
    ASSERT_GT(whole.size(), 100u);
    // Up to here the outer object is still open, so each prefix is incomplete. Past the brace the
    // text may be whole, for instance when only a final newline is cut.
    const std::size_t lastBrace = whole.rfind('}');
    for (std::size_t length = 0; length < lastBrace; ++length) {
        MachineDescription machine;
        std::string error;
        // The prefix is copied into a string of its own, so a read beyond the cut does not just
        // find the rest of the file.
        EXPECT_FALSE(rd::d3d9::ParseMachineDescription(whole.substr(0, length), &machine, &error))
            << length;
        EXPECT_FALSE(error.empty()) << length;
    }
}

TEST(MachineDescription, MissingFileIsNamedInTheError) {
    MachineDescription machine;
    std::string error;
    const std::string path = FixturePath("no_such_machine.json");
    EXPECT_FALSE(rd::d3d9::LoadMachineDescription(path.c_str(), &machine, &error));
    // The path may stand anywhere in the message.
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

// Hostile descriptions: each row ends in the reader's own refusal with the
// path of the value at fault, never an exception out of the reader, a hang
// or unbounded memory.
TEST(MachineDescription, HostileDescriptionsAreRefusedWithTheirPath) {
    // The brackets balance, so this is valid JSON and only the nesting limit can refuse it.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // 17 MiB of text, or 17825792 bytes, against a limit of 16777216. The key "x" is unknown too,
    // but the size has to be reported, so it is checked before the keys.
    const std::string huge = "{\"adapters\": [], \"x\": \"" + std::string(17u << 20, 'a') + "\"}";
    // The text is a std::string here because some rows contain NUL bytes, where a C string would
    // end early.
    struct Case {
        std::string json;
        const char* error; // the start of the message
    };
    // Rows with a NUL give their length explicitly. In the 17-byte one, 14 characters come before
    // the NUL, so it is byte 15, counted from 1 as in the message.
    const Case cases[] = {
        // A number no double holds (nlohmann's out_of_range, not a parse_error).
        {R"({"adapters": [1e400]})", "adapters[0]: number out of range (1e400)"},
        {R"({"adapters": [{"desktopMode": [1, 2, 3, 22], "devices": [{"type": "HAL",
             "caps": {"MaxPointSize": -1e400}}]}]})",
         "adapters[0].devices[0].caps.MaxPointSize: number out of range"},
        // Within a double, beyond a float.
        {R"({"adapters": [{"desktopMode": [1, 2, 3, 22], "devices": [{"type": "HAL",
             "caps": {"MaxPointSize": 1e300}}]}]})",
         "adapters[0].devices[0].caps.MaxPointSize: number out of range"},
        // Beyond 64 bits, and not whole, where a whole number belongs.
        {R"({"adapters": [{"desktopMode": [1, 2, 99999999999999999999999, 22]}]})",
         "adapters[0].desktopMode[2]: number out of range"},
        {R"({"adapters": [{"desktopMode": [1, 2.5, 3, 22]}]})",
         "adapters[0].desktopMode[1]: expected a whole number"},
        // A key given twice, at the top and deep inside.
        {R"({"adapters": [], "adapters": [{}]})", "adapters: a second value for the same key"},
        {R"({"adapters": [{"desktopMode": [1, 2, 3, 22], "devices": [{"type": "HAL",
             "caps": {"DevCaps": 1, "DevCaps": 2}}]}]})",
         "adapters[0].devices[0].caps.DevCaps: a second value for the same key"},
        // Nesting past any the format has.
        {deep, "[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]"
               "[0][0][0][0][0][0]: nested more than 32 deep"},
        {huge, "(top level): larger than 16 MiB"},
        // Not text at all, and a NUL inside.
        {std::string("\xff\xfe\0\0", 4), "(top level): not JSON, at byte 1"},
        {std::string("{\"adapters\": [\0]}", 17), "adapters[0]: not JSON, at byte 15"},
        {"", "(top level): not JSON"},
        // Keys that are not names are quoted, so a path reads one way.
        {R"({"adapters": [], ": ": 1})", "[\": \"]: unknown key"},
        {R"({"": 1, "adapters": []})", "[\"\"]: unknown key"},
        {R"({"adapters": [{"desktopMode": [1, 2, 3, 22], "a\u0000b": 1}]})",
         "adapters[0][\"a\\u0000b\"]: unknown key"},
        {R"({"adapters": [{)", "adapters[0]: not JSON"},
    };
    for (const Case& c : cases) {
        MachineDescription machine;
        std::string error;
        // Cut to 80 characters, since one row is 17 MiB long and would flood the output of a
        // failure.
        EXPECT_FALSE(rd::d3d9::ParseMachineDescription(c.json, &machine, &error))
            << c.json.substr(0, 80);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error.substr(0, 300);
        EXPECT_TRUE(machine.adapters.empty());
    }
}

// Files that are not descriptions: each is refused at once, naming the file,
// without waiting for a writer or reading without end.
TEST(MachineDescription, HostileFilesAreRefusedNamingThem) {
    // The size is 1 MiB above the reader's limit, which the sparse row needs to be refused as too
    // large.
    const rdtest::HostileFiles files("json", 17u << 20);
    struct Case {
        std::string path;
        const char* reason;
    };
    // The device path and the wording for the missing file are those of a Linux system.
    const Case cases[] = {
        {files.fifo, "not a regular file (a FIFO)"},
        {files.zero, "not a regular file (a character device)"},
        {"/dev/urandom", "not a regular file (a character device)"},
        {files.folder, "not a regular file (a folder)"},
        {files.sparse, "larger than 16 MiB"},
        {files.missing, "No such file or directory"},
    };
    for (const Case& c : cases) {
        MachineDescription machine;
        std::string error;
        // Opening a FIFO for reading normally blocks until a writer appears, so the load runs
        // inside CallBounded. The lambda works on the locals by reference, which lets the error be
        // checked afterwards.
        rdtest::CallBounded(files.fifo, [&] {
            EXPECT_FALSE(rd::d3d9::LoadMachineDescription(c.path.c_str(), &machine, &error))
                << c.path;
        });
        // The message has to begin with the path, a colon and the reason, such as "/dev/urandom:
        // not a regular file (a character device)".
        EXPECT_EQ(error.rfind(c.path + ": " + c.reason, 0), 0u) << error;
    }
}

} // namespace
