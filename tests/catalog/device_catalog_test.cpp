/*
 * Checks what DeviceCatalog keeps, drops and orders when it enumerates adapters, devices and
 * format combinations over a described machine. A test loads a description, may change it, sets
 * requirements on the catalogue, then calls Enumerate, which creates the session, hands over its
 * Direct3D object and fills the lists that Values, Records and Keys turn into comparable vectors.
 * Requirements must be set before that call, and a catalogue enumerates successfully only once, so
 * a test that needs a second result makes a second catalogue. The last tests cover defaults,
 * refused calls, mode ordering and the format bit counts.
 */
#include "catalog/device_catalog.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <tuple>

#include "catalog_fixture.h"

// In the records' own (global) namespace, so that the comparisons of
// vectors find them.
inline bool operator==(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    // Equality of modes rests on the catalogue's own comparison, so the expected mode lists are
    // only as strict as CompareDisplayModes, which CompareDisplayModesOrder checks by itself.
    return CompareDisplayModes(&a, &b) == 0;
}
// GoogleTest finds PrintTo by argument-dependent lookup and uses it to show readable modes when a
// comparison fails.
inline void PrintTo(const D3DDISPLAYMODE& m, std::ostream* os) {
    *os << m.Width << "x" << m.Height << "@" << m.RefreshRate << " format " << m.Format;
}
inline bool operator==(const DepthMultisampleConflict& a, const DepthMultisampleConflict& b) {
    return a.depthStencilFormat == b.depthStencilFormat && a.multisampleType == b.multisampleType;
}
inline void PrintTo(const DepthMultisampleConflict& c, std::ostream* os) {
    *os << "(" << c.depthStencilFormat << ", " << c.multisampleType << ")";
}

namespace {

using rd::d3d9::MachineDescription;
using rd::test::LoadFixture;
using rd::test::Records;
using rd::test::Values;

using ComboKey = std::tuple<D3DFORMAT, D3DFORMAT, bool>; // adapter format, back buffer, windowed

// Reduces each combination to the three values that identify it, in list order, so one vector
// comparison checks membership, order and absence of extras.
std::vector<ComboKey> Keys(const DeviceRecord* device) {
    std::vector<ComboKey> keys;
    for (const DeviceCombo* combo : Records<DeviceCombo>(device->combos)) {
        keys.emplace_back(combo->adapterFormat, combo->backBufferFormat, combo->windowed);
    }
    return keys;
}

// Enumerates a catalogue over a description; the test sets requirements on
// `catalog` first.
class CatalogTest : public ::testing::Test {
protected:
    // Call this once per test: the catalogue belongs to the fixture, and an enumeration after a
    // successful one returns E_FAIL. The session is kept in a member because the catalogue's
    // records are read after this returns.
    HRESULT Enumerate(const MachineDescription& machine) {
        session = std::make_unique<rd::test::MachineSession>(machine);
        catalog.SetDirect3D(session->direct3D);
        return catalog.Enumerate();
    }
    HRESULT Enumerate(const char* fixture) { return Enumerate(LoadFixture(fixture)); }

    std::vector<AdapterRecord*> Adapters() const {
        return Records<AdapterRecord>(catalog.adapters);
    }
    // Both indexes count positions in the filtered lists, not ordinals in the description: a
    // skipped adapter or device shifts those after it. The at() calls throw on a bad index, which
    // fails the test instead of reading past the end.
    DeviceRecord* Device(UINT adapter, UINT index) const {
        return Records<DeviceRecord>(Adapters().at(adapter)->devices).at(index);
    }
    DeviceCombo* Combo(UINT adapter, UINT device, UINT index) const {
        return Records<DeviceCombo>(Device(adapter, device)->combos).at(index);
    }

    // Declared before the catalogue, so the catalogue goes first.
    std::unique_ptr<rd::test::MachineSession> session;
    DeviceCatalog catalog;
};

constexpr D3DFORMAT X8 = D3DFMT_X8R8G8B8;
constexpr D3DFORMAT A8 = D3DFMT_A8R8G8B8;
constexpr D3DFORMAT R565 = D3DFMT_R5G6B5;
constexpr D3DFORMAT A2 = D3DFMT_A2R10G10B10;

// The fixture's defaults apply here: at least 640 x 480 and 5 bits per colour channel. The size
// checks use ASSERT because the lines after them index into the result.
TEST_F(CatalogTest, ModesAreFilteredAndSortedAndUnusableAdaptersLeftOut) {
    ASSERT_EQ(Enumerate("typical.json"), S_OK);
    // The second adapter has no mode of at least 640 x 480, so no adapter
    // format, no combination and no device record.
    ASSERT_EQ(Adapters().size(), 1u);
    const AdapterRecord* adapter = Adapters()[0];
    EXPECT_EQ(adapter->adapterOrdinal, 0u);
    EXPECT_STREQ(adapter->identifier.Description, "Test Adapter One");
    EXPECT_EQ(adapter->identifier.DeviceId, 0x400u);
    // 639 x 480 and 800 x 479 are below the minimum; equal sizes come in
    // format order, then by refresh rate.
    const std::vector<D3DDISPLAYMODE> expected = {
        {640, 480, 60, X8},  {640, 480, 60, R565},  {800, 600, 60, X8},  {800, 600, 85, X8},
        {1024, 768, 60, X8}, {1024, 768, 60, R565}, {1024, 768, 60, A2},
    };
    EXPECT_EQ(Values<D3DDISPLAYMODE>(adapter->displayModes), expected);
    // This list is not gathered from the accepted modes: X1R5G5B5 is in it although no mode above
    // uses that format. Nor is it in numeric order, since R5G6B5 has the lower format value.
    EXPECT_EQ(Values<D3DFORMAT>(catalog.allowedAdapterFormats),
              (std::vector<D3DFORMAT>{X8, D3DFMT_X1R5G5B5, R565, A2}));
}

// With a minimum of 8, R5G6B5 fails because its count is that of its narrowest channel, 5.
// X8R8G8B8 has 8 and A2R10G10B10 has 10, so both stay. The filter must reach the combinations as
// well as the mode list.
TEST_F(CatalogTest, ColourMinimumFiltersModesAndTheirAdapterFormats) {
    catalog.minColorChannelBits = 8;
    ASSERT_EQ(Enumerate("typical.json"), S_OK);
    for (const D3DDISPLAYMODE& mode : Values<D3DDISPLAYMODE>(Adapters()[0]->displayModes)) {
        EXPECT_TRUE(mode.Format == X8 || mode.Format == A2);
    }
    for (const DeviceCombo* combo : Records<DeviceCombo>(Device(0, 0)->combos)) {
        EXPECT_NE(combo->adapterFormat, R565);
    }
}

// Other tests pick combinations by their position in these lists. On the HAL device, index 0 is
// X8/A8 fullscreen, 1 the same windowed, 2 is X8/X8 fullscreen, 4 is R565 fullscreen and 6 is A2
// fullscreen. Fullscreen comes before windowed for each format pair. A change to the fixture or to
// the order moves those indexes.
TEST_F(CatalogTest, DevicesAndCombinationsComeInCatalogueOrder) {
    ASSERT_EQ(Enumerate("typical.json"), S_OK);
    const auto devices = Records<DeviceRecord>(Adapters()[0]->devices);
    // No SW device on this machine: its caps query fails and it is skipped.
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->deviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(devices[1]->deviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(devices[0]->caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(Keys(devices[0]), (std::vector<ComboKey>{
                                    {X8, A8, false},
                                    {X8, A8, true},
                                    {X8, X8, false},
                                    {X8, X8, true},
                                    {R565, R565, false},
                                    {R565, R565, true},
                                    {A2, A2, false},
                                }));
    EXPECT_EQ(Keys(devices[1]), (std::vector<ComboKey>{
                                    {X8, A8, false},
                                    {X8, A8, true},
                                    {X8, X8, false},
                                    {X8, X8, true},
                                }));
    for (const DeviceCombo* combo : Records<DeviceCombo>(devices[1]->combos)) {
        EXPECT_EQ(combo->adapterOrdinal, 0u);
        EXPECT_EQ(combo->deviceType, D3DDEVTYPE_REF);
    }
}

TEST_F(CatalogTest, WindowedOrFullscreenRequirementsAndTheAlphaMinimum) {
    {
        // A local catalogue leaves the fixture's one unused for the second half. The block also
        // ends this session, which clears the description in use, before Enumerate below installs
        // its own.
        DeviceCatalog windowedOnly;
        windowedOnly.requiresWindowed = true;
        rd::test::MachineSession machine(LoadFixture("typical.json"));
        windowedOnly.SetDirect3D(machine.direct3D);
        ASSERT_EQ(windowedOnly.Enumerate(), S_OK);
        auto* hal = static_cast<DeviceRecord*>(
            static_cast<AdapterRecord*>(windowedOnly.adapters->GetAt(0))->devices->GetAt(0));
        EXPECT_EQ(Keys(hal),
                  (std::vector<ComboKey>{{X8, A8, true}, {X8, X8, true}, {R565, R565, true}}));
    }
    catalog.requiresFullscreen = true;
    // One bit is enough to drop the X8 and R565 back buffers, which have no alpha. Of the four
    // fullscreen combinations only A8 with 8 bits and A2 with 2 remain.
    catalog.minAlphaChannelBits = 1;
    ASSERT_EQ(Enumerate("typical.json"), S_OK);
    EXPECT_EQ(Keys(Device(0, 0)), (std::vector<ComboKey>{{X8, A8, false}, {A2, A2, false}}));
}

// usesDepthBuffer is false by default. Both lists still exist on each combination and are merely
// empty, so readers can ask for their count without a null check.
TEST_F(CatalogTest, NoDepthBufferMeansNoDepthFormatsAndNoConflicts) {
    ASSERT_EQ(Enumerate("typical.json"), S_OK);
    for (UINT d = 0; d < 2; ++d) {
        for (const DeviceCombo* combo : Records<DeviceCombo>(Device(0, d)->combos)) {
            EXPECT_EQ(combo->depthStencilFormats->GetCount(), 0u);
            EXPECT_EQ(combo->conflicts->GetCount(), 0u);
        }
    }
}

TEST_F(CatalogTest, DepthFormatsFollowTheDeviceAndTheMinimums) {
    MachineDescription machine = LoadFixture("typical.json");
    // Given in the reverse of the expected order, so a result that merely followed the description
    // would fail. D15S1 just meets the default minimum of 15 depth bits.
    machine.adapters[0].devices[0].depthStencilFormats = {
        D3DFMT_D32, D3DFMT_D24X4S4, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D15S1, D3DFMT_D16};
    catalog.usesDepthBuffer = true;
    ASSERT_EQ(Enumerate(machine), S_OK);
    // All six, in the catalogue's order; the R5G6B5 back buffer keeps only
    // those the match check accepts.
    EXPECT_EQ(Values<D3DFORMAT>(Combo(0, 0, 0)->depthStencilFormats),
              (std::vector<D3DFORMAT>{D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8,
                                      D3DFMT_D24X4S4, D3DFMT_D32}));
    // Index 4 is the R5G6B5 fullscreen combination.
    EXPECT_EQ(Values<D3DFORMAT>(Combo(0, 0, 4)->depthStencilFormats),
              (std::vector<D3DFORMAT>{D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X4S4}));
    // The reference device was not changed, so it keeps the formats the fixture gives it.
    EXPECT_EQ(Values<D3DFORMAT>(Combo(0, 1, 0)->depthStencilFormats),
              (std::vector<D3DFORMAT>{D3DFMT_D16, D3DFMT_D24S8}));
}

// A combination needs at least one depth format that meets the minimums once a depth buffer is
// wanted. The two R5G6B5 entries go, taking the HAL device from seven combinations to five.
TEST_F(CatalogTest, StencilMinimumDropsCombinationsWithoutADepthFormat) {
    catalog.usesDepthBuffer = true;
    catalog.minStencilBits = 1;
    ASSERT_EQ(Enumerate("typical.json"), S_OK);
    // R5G6B5 refuses D24S8, its only format with stencil bits: its
    // combinations are dropped.
    EXPECT_EQ(Keys(Device(0, 0)), (std::vector<ComboKey>{
                                      {X8, A8, false},
                                      {X8, A8, true},
                                      {X8, X8, false},
                                      {X8, X8, true},
                                      {A2, A2, false},
                                  }));
    EXPECT_EQ(Values<D3DFORMAT>(Combo(0, 0, 0)->depthStencilFormats),
              (std::vector<D3DFORMAT>{D3DFMT_D24S8}));
}

TEST_F(CatalogTest, MultisampleTypesQualitiesAndConflicts) {
    catalog.usesDepthBuffer = true;
    ASSERT_EQ(Enumerate("typical.json"), S_OK);
    const DeviceCombo* a8 = Combo(0, 0, 0);
    EXPECT_EQ(Values<D3DMULTISAMPLE_TYPE>(a8->multisampleTypes),
              (std::vector<D3DMULTISAMPLE_TYPE>{D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES,
                                                D3DMULTISAMPLE_4_SAMPLES}));
    // Runs parallel to the type list: entry i is the number of quality levels for type i, here 1
    // for no multisampling and 3 for each of two and four samples. The two lists must be filled
    // together.
    EXPECT_EQ(Values<DWORD>(a8->multisampleQualities), (std::vector<DWORD>{1, 3, 3}));
    // D32 has no four-sample support.
    EXPECT_EQ(Values<DepthMultisampleConflict>(a8->conflicts),
              (std::vector<DepthMultisampleConflict>{{D3DFMT_D32, D3DMULTISAMPLE_4_SAMPLES}}));

    // Index 6 is the A2 fullscreen combination. It offers no multisampling, and its depth formats
    // all accept that, so no conflict is recorded.
    const DeviceCombo* a2 = Combo(0, 0, 6);
    EXPECT_EQ(Values<D3DMULTISAMPLE_TYPE>(a2->multisampleTypes),
              (std::vector<D3DMULTISAMPLE_TYPE>{D3DMULTISAMPLE_NONE}));
    EXPECT_EQ(Values<DWORD>(a2->multisampleQualities), (std::vector<DWORD>{1}));
    EXPECT_EQ(a2->conflicts->GetCount(), 0u);
}

TEST_F(CatalogTest, CombinationWithoutAnyMultisampleTypeIsDropped) {
    MachineDescription machine = LoadFixture("typical.json");
    // Dropping goes upwards: all four reference combinations lose their last multisample type, and
    // a device left without combinations gets no record. The HAL device is untouched.
    machine.adapters[0].devices[1].multisampleNone = false; // the reference device
    ASSERT_EQ(Enumerate(machine), S_OK);
    const auto devices = Records<DeviceRecord>(Adapters()[0]->devices);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->deviceType, D3DDEVTYPE_HAL);
}

// Kinds are listed from most hardware to least. Mixed processing appears only because the flag
// asks for it; the next test has the same HAL device without the flag and gets the other three.
TEST_F(CatalogTest, VertexProcessingKindsFollowTheCaps) {
    catalog.usesMixedVertexProcessing = true;
    ASSERT_EQ(Enumerate("typical.json"), S_OK);
    EXPECT_EQ(
        Values<VertexProcessingKind>(Combo(0, 0, 0)->vertexProcessingKinds),
        (std::vector<VertexProcessingKind>{PURE_HARDWARE_VP, HARDWARE_VP, MIXED_VP, SOFTWARE_VP}));
    // Hardware transform and lighting without a pure device.
    EXPECT_EQ(Values<VertexProcessingKind>(Combo(0, 1, 0)->vertexProcessingKinds),
              (std::vector<VertexProcessingKind>{HARDWARE_VP, MIXED_VP, SOFTWARE_VP}));
}

TEST_F(CatalogTest, PureDeviceWithoutMixedAndSoftwareOnlyDevices) {
    ASSERT_EQ(Enumerate("typical.json"), S_OK);
    EXPECT_EQ(Values<VertexProcessingKind>(Combo(0, 0, 0)->vertexProcessingKinds),
              (std::vector<VertexProcessingKind>{PURE_HARDWARE_VP, HARDWARE_VP, SOFTWARE_VP}));

    // A second catalogue is needed because the fixture's has already enumerated. The software
    // device sits at index 0 here since no device before it was kept.
    DeviceCatalog software;
    rd::test::MachineSession machine(LoadFixture("software_only.json"));
    software.SetDirect3D(machine.direct3D);
    ASSERT_EQ(software.Enumerate(), S_OK);
    auto* device = static_cast<DeviceRecord*>(
        static_cast<AdapterRecord*>(software.adapters->GetAt(0))->devices->GetAt(0));
    EXPECT_EQ(device->deviceType, D3DDEVTYPE_SW);
    for (const DeviceCombo* combo : Records<DeviceCombo>(device->combos)) {
        EXPECT_EQ(Values<VertexProcessingKind>(combo->vertexProcessingKinds),
                  (std::vector<VertexProcessingKind>{SOFTWARE_VP}));
    }
}

struct CheckCall {
    D3DDEVTYPE deviceType;
    VertexProcessingKind kind;
    D3DFORMAT backBufferFormat;
};
// The check receives no context pointer, so its calls are collected at file scope. The vector
// outlives each test and has to be cleared before use.
std::vector<CheckCall> checkCalls;

// Records the question before answering, so refused kinds are counted too. Only the pure kind on
// an A8R8G8B8 back buffer is turned down.
bool RefusePureOnAlphaBackBuffers(D3DCAPS9* caps, VertexProcessingKind kind, D3DFORMAT format) {
    checkCalls.push_back({caps->DeviceType, kind, format});
    return !(kind == PURE_HARDWARE_VP && format == A8);
}

bool RefuseEverything(D3DCAPS9*, VertexProcessingKind, D3DFORMAT) {
    return false;
}

// A refusal removes that kind alone: index 0 has an A8 back buffer and loses the pure kind, while
// index 2 has an X8 one and keeps it. The exact total, 21 + 8 = 29, shows that no question is
// repeated or left out.
TEST_F(CatalogTest, DeviceCheckIsAskedOncePerPermittedKindInOrder) {
    checkCalls.clear();
    catalog.deviceCheck = RefusePureOnAlphaBackBuffers;
    ASSERT_EQ(Enumerate("typical.json"), S_OK);
    EXPECT_EQ(Values<VertexProcessingKind>(Combo(0, 0, 0)->vertexProcessingKinds),
              (std::vector<VertexProcessingKind>{HARDWARE_VP, SOFTWARE_VP}));
    EXPECT_EQ(Values<VertexProcessingKind>(Combo(0, 0, 2)->vertexProcessingKinds),
              (std::vector<VertexProcessingKind>{PURE_HARDWARE_VP, HARDWARE_VP, SOFTWARE_VP}));
    // The first combination's questions: the caps' kinds only (no mixed
    // kind: it is not wanted), most hardware first.
    ASSERT_GE(checkCalls.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(checkCalls[i].deviceType, D3DDEVTYPE_HAL);
        EXPECT_EQ(checkCalls[i].backBufferFormat, A8);
    }
    EXPECT_EQ(checkCalls[0].kind, PURE_HARDWARE_VP);
    EXPECT_EQ(checkCalls[1].kind, HARDWARE_VP);
    EXPECT_EQ(checkCalls[2].kind, SOFTWARE_VP);
    // Seven HAL combinations with three questions each, four reference ones
    // with two.
    EXPECT_EQ(checkCalls.size(), 7u * 3u + 4u * 2u);
}

// Without a vertex processing kind no combination survives, and so no device or adapter. That
// still counts as success: the result is S_OK and an empty list, not a null one.
TEST_F(CatalogTest, CheckThatRefusesEverythingEmptiesTheCatalogue) {
    catalog.deviceCheck = RefuseEverything;
    ASSERT_EQ(Enumerate("typical.json"), S_OK);
    ASSERT_NE(catalog.adapters, nullptr);
    EXPECT_EQ(catalog.adapters->GetCount(), 0u);
}

// The windowed combination at index 1 loses the two-refresh interval that its fullscreen twin at
// index 0 has. The default interval has the value 0 and so no caps bit of its own; it is listed
// even where immediate is not.
TEST_F(CatalogTest, PresentIntervalsFollowTheCapsAndTheWindowedUse) {
    ASSERT_EQ(Enumerate("typical.json"), S_OK);
    const UINT immediate = D3DPRESENT_INTERVAL_IMMEDIATE;
    EXPECT_EQ(Values<UINT>(Combo(0, 0, 0)->presentIntervals),
              (std::vector<UINT>{immediate, D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE,
                                 D3DPRESENT_INTERVAL_TWO}));
    EXPECT_EQ(Values<UINT>(Combo(0, 0, 1)->presentIntervals),
              (std::vector<UINT>{immediate, D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE}));
    // No immediate presentation on the reference device.
    EXPECT_EQ(Values<UINT>(Combo(0, 1, 0)->presentIntervals),
              (std::vector<UINT>{D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE}));
}

TEST_F(CatalogTest, EveryPresentIntervalOfACapableDevice) {
    MachineDescription machine = LoadFixture("typical.json");
    // Sets the immediate bit, 0x80000000, and the bits for one to four refreshes, 1 + 2 + 4 + 8 =
    // 0xF. Windowed use still stops at one.
    machine.adapters[0].devices[0].caps.PresentationIntervals = 0x8000000F;
    ASSERT_EQ(Enumerate(machine), S_OK);
    EXPECT_EQ(Values<UINT>(Combo(0, 0, 0)->presentIntervals),
              (std::vector<UINT>{D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                                 D3DPRESENT_INTERVAL_ONE, D3DPRESENT_INTERVAL_TWO,
                                 D3DPRESENT_INTERVAL_THREE, D3DPRESENT_INTERVAL_FOUR}));
    EXPECT_EQ(Values<UINT>(Combo(0, 0, 1)->presentIntervals),
              (std::vector<UINT>{D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                                 D3DPRESENT_INTERVAL_ONE}));
}

// No adapters is a valid machine: the call succeeds and the list exists with nothing in it.
TEST_F(CatalogTest, MachineWithoutAdaptersEnumeratesEmpty) {
    ASSERT_EQ(Enumerate(MachineDescription{}), S_OK);
    EXPECT_EQ(catalog.adapters->GetCount(), 0u);
}

// The lists stay null after a failed call, which sets this apart from a successful enumeration
// that found nothing.
TEST(DeviceCatalog, DefaultsAndFailuresBeforeEnumeration) {
    DeviceCatalog catalog;
    EXPECT_EQ(catalog.minFullscreenWidth, 640u);
    EXPECT_EQ(catalog.minFullscreenHeight, 480u);
    EXPECT_EQ(catalog.minColorChannelBits, 5u);
    EXPECT_EQ(catalog.minAlphaChannelBits, 0u);
    EXPECT_EQ(catalog.minDepthBits, 15u);
    EXPECT_EQ(catalog.minStencilBits, 0u);
    EXPECT_FALSE(catalog.usesDepthBuffer);
    EXPECT_EQ(catalog.Enumerate(), E_FAIL); // no Direct3D object
    EXPECT_EQ(catalog.adapters, nullptr);
    EXPECT_EQ(catalog.allowedAdapterFormats, nullptr);
}

TEST(DeviceCatalog, SecondEnumerationIsRefusedAndChangesNothing) {
    rd::test::MachineSession machine(LoadFixture("typical.json"));
    DeviceCatalog catalog;
    catalog.SetDirect3D(machine.direct3D);
    ASSERT_EQ(catalog.Enumerate(), S_OK);
    // Kept to show that the refused call neither replaces the list nor adds to it: the pointer and
    // the count must both stay the same.
    ItemList* adapters = catalog.adapters;
    EXPECT_EQ(catalog.Enumerate(), E_FAIL);
    EXPECT_EQ(catalog.adapters, adapters);
    EXPECT_EQ(catalog.adapters->GetCount(), 1u);
}

// The keys are width, height, format, then refresh rate. Each early case sets a later key against
// the deciding one: 640 x 480 sorts before 800 x 400 though its height is greater. The high-bit
// cases would flip sign if width or refresh rate were compared as signed numbers.
TEST(DeviceCatalog, CompareDisplayModesOrder) {
    struct Case {
        D3DDISPLAYMODE a, b;
        int expected;
    };
    const Case cases[] = {
        {{640, 480, 60, X8}, {640, 480, 60, X8}, 0},
        {{640, 480, 60, X8}, {800, 400, 50, X8}, -1},
        {{800, 480, 60, X8}, {800, 600, 50, X8}, -1},
        {{800, 600, 60, R565}, {800, 600, 85, X8}, 1}, // format before refresh rate
        {{800, 600, 60, X8}, {800, 600, 85, X8}, -1},
        {{0x80000000u, 1, 1, X8}, {1, 1, 1, X8}, 1},                // unsigned width
        {{1, 1, 0x80000000u, X8}, {1, 1, 1, X8}, 1},                // unsigned refresh rate
        {{1, 1, 1, static_cast<D3DFORMAT>(-1)}, {1, 1, 1, X8}, -1}, // signed format
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareDisplayModes(&c.a, &c.b), c.expected);
        // Swapping the arguments must negate the result, as a consistent sort needs; equal modes
        // give 0 both ways.
        EXPECT_EQ(CompareDisplayModes(&c.b, &c.a), -c.expected);
    }
}

// The colour count is the narrowest channel: 5 for R5G6B5, 2 for A8R3G3B2. A8 and D16_LOCKABLE
// give 0 in all four functions despite their names, so any minimum above 0 rules them out.
TEST(DeviceCatalog, FormatBitTables) {
    struct Case {
        D3DFORMAT format;
        UINT color, alpha, depth, stencil;
    };
    const Case cases[] = {
        {D3DFMT_X8R8G8B8, 8, 0, 0, 0},     {D3DFMT_A8R8G8B8, 8, 8, 0, 0},
        {D3DFMT_R5G6B5, 5, 0, 0, 0},       {D3DFMT_A1R5G5B5, 5, 1, 0, 0},
        {D3DFMT_A4R4G4B4, 4, 4, 0, 0},     {D3DFMT_A8R3G3B2, 2, 8, 0, 0},
        {D3DFMT_A2R10G10B10, 10, 2, 0, 0}, {D3DFMT_A2B10G10R10, 10, 2, 0, 0},
        {D3DFMT_A8, 0, 0, 0, 0},           {D3DFMT_D16, 0, 0, 16, 0},
        {D3DFMT_D15S1, 0, 0, 15, 1},       {D3DFMT_D24X8, 0, 0, 24, 0},
        {D3DFMT_D24S8, 0, 0, 24, 8},       {D3DFMT_D24X4S4, 0, 0, 24, 4},
        {D3DFMT_D32, 0, 0, 32, 0},         {D3DFMT_D16_LOCKABLE, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The format is streamed because one loop covers all rows, and a failure would not
        // otherwise tell which row it came from.
        EXPECT_EQ(ColorChannelBits(c.format), c.color) << c.format;
        EXPECT_EQ(AlphaChannelBits(c.format), c.alpha) << c.format;
        EXPECT_EQ(DepthBits(c.format), c.depth) << c.format;
        EXPECT_EQ(StencilBits(c.format), c.stencil) << c.format;
    }
}

} // namespace
