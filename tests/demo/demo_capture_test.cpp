// Whole runs of the demo through roughdiffuse-capture (and of the program
// itself for its exit code), each in a scratch folder with the media it needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

#include "capture_runner.h"

namespace {

Capture RunCapture(const std::string& name, std::vector<std::string> args) {
    MediaFolder folder(name);
    folder.LinkMedia("dog.x");
    folder.LinkMedia("hlsl.fx");
    args.push_back("--print-overlay");
    args.push_back("out.png");
    return CaptureIn(folder.Path(), RD_CAPTURE_TOOL, args);
}

// The lookup texture is a one-channel float texture: it samples as (r, 1, 1),
// so its view is cyan to white and nothing else in the frame is.
bool IsLookupView(const std::uint8_t* p) {
    return p[1] == 255 && p[2] == 255;
}
bool IsOverlayYellow(const std::uint8_t* p) {
    return p[0] > 200 && p[1] > 200 && p[2] < 80;
}
bool IsBackground(const std::uint8_t* p) {
    return p[0] == 0x20 && p[1] == 0x20 && p[2] == 0x40;
}

int ModelPixels(const Picture& pic) {
    int n = 0;
    for (int y = 0; y < pic.height - 130; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const std::uint8_t* p = pic.At(x, y);
            n += !IsBackground(p) && !IsOverlayYellow(p);
        }
    return n;
}

void ExpectLookupViewExactly(const Picture& pic, int x0, int y0) {
    for (int y = y0; y < pic.height; ++y)
        for (int x = x0; x < pic.width; ++x)
            ASSERT_TRUE(IsLookupView(pic.At(x, y))) << x << "," << y;
    for (int i = y0; i < pic.height; ++i)
        EXPECT_FALSE(IsLookupView(pic.At(x0 - 1, i))) << "column left of the view, row " << i;
    for (int i = x0; i < pic.width; ++i)
        EXPECT_FALSE(IsLookupView(pic.At(i, y0 - 1))) << "row above the view, column " << i;
}

// Yellow text in rows [top, top + 16) for every line top, and none above the
// highest line: the lines are where the overlay puts them.
void ExpectOverlayLines(const Picture& pic, std::vector<int> tops) {
    for (int top : tops) {
        bool found = false;
        int minX = pic.width;
        for (int y = top; y < top + 16; ++y)
            for (int x = 0; x < 300; ++x)
                if (IsOverlayYellow(pic.At(x, y))) {
                    found = true;
                    minX = std::min(minX, x);
                }
        EXPECT_TRUE(found) << "no text in the line at y = " << top;
        EXPECT_LE(minX, 8) << "line at y = " << top << " does not start at the left edge";
    }
    for (int y = 0; y < tops.back() - 2; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_FALSE(IsOverlayYellow(pic.At(x, y))) << x << "," << y;
}

TEST(DemoCapture, FirstFrameShowsModelOverlayAndLookupView) {
    // The second frame: the first one's frame statistics line is still empty.
    Capture c = RunCapture("first_frames", {"--frames", "2"});
    ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
    ASSERT_EQ(c.picture.width, 512);
    ASSERT_EQ(c.picture.height, 512);
    ASSERT_EQ(c.overlay.size(), 4u) << c.run.out;
    EXPECT_EQ(c.overlay[2], "Roughness = 0.700000 (Change[Q]-[W])");
    EXPECT_EQ(c.overlay[3], "Press 'F2' to configure display");
    EXPECT_FALSE(c.overlay[1].empty()); // the device statistics

    ExpectLookupViewExactly(c.picture, 384, 384);
    ExpectOverlayLines(c.picture, {492, 472, 452, 432});
    // The dog, seen whole from its side: a good number of lit pixels, none of
    // them touching the picture's edges.
    EXPECT_GT(ModelPixels(c.picture), 10000);
    for (int i = 0; i < 512; ++i) {
        EXPECT_TRUE(IsBackground(c.picture.At(i, 0)));
        EXPECT_TRUE(IsBackground(c.picture.At(0, i / 2)));
        EXPECT_TRUE(IsBackground(c.picture.At(511, i / 2)));
    }
}

TEST(DemoCapture, LayoutFollowsTheClientArea) {
    Capture c = RunCapture("size_800x600", {"--size", "800x600", "--frames", "2"});
    ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
    ASSERT_EQ(c.picture.width, 800);
    ASSERT_EQ(c.picture.height, 600);
    ExpectLookupViewExactly(c.picture, 672, 472);
    ExpectOverlayLines(c.picture, {580, 560, 540, 520});
}

TEST(DemoCapture, RoughnessKeysClampAtTheEnds) {
    struct Case {
        const char* hold;
        const char* frames;
        const char* line;
    } cases[] = {
        {"Q@0-1", "11", "Roughness = 0.800000 (Change[Q]-[W])"},
        {"Q@0-5", "51", "Roughness = 1.000000 (Change[Q]-[W])"},
        {"W@0-8", "81", "Roughness = 0.000000 (Change[Q]-[W])"},
        {"Q+W@0-5", "51", "Roughness = 0.700000 (Change[Q]-[W])"},
    };
    for (const Case& k : cases) {
        Capture c = RunCapture(std::string("roughness_") + k.hold,
                               {"--dt", "0.1", "--frames", k.frames, "--hold", k.hold});
        ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
        ASSERT_EQ(c.overlay.size(), 4u);
        EXPECT_EQ(c.overlay[2], k.line) << k.hold;
    }
}

TEST(DemoCapture, MotionKeysChangeThePictureAndPairsCancel) {
    auto shot = [](const std::string& hold) {
        std::vector<std::string> args = {"--dt", "0.1", "--frames", "6"};
        if (!hold.empty()) {
            args.push_back("--hold");
            args.push_back(hold + "@0-0.5");
        }
        Capture c = RunCapture("motion_" + (hold.empty() ? std::string("none") : hold), args);
        EXPECT_EQ(c.run.exitCode, 0) << hold << ": " << c.run.err;
        return c.picture;
    };
    const Picture still = shot("");
    ASSERT_FALSE(still.rgb.empty());
    for (const char* pair : {"Left+Right", "Up+Down", "Z+X", "Q+W"})
        EXPECT_EQ(shot(pair).rgb, still.rgb) << pair << " should change nothing";

    const Picture left = shot("Left"), right = shot("Right"), up = shot("Up"), down = shot("Down");
    for (const Picture* p : {&left, &right, &up, &down})
        EXPECT_NE(p->rgb, still.rgb);
    EXPECT_NE(left.rgb, right.rgb);
    EXPECT_NE(up.rgb, down.rgb);

    // Z takes the camera away (a smaller dog), X brings it closer.
    const int base = ModelPixels(still);
    EXPECT_LT(ModelPixels(shot("Z")), base);
    EXPECT_GT(ModelPixels(shot("X")), base);
}

struct BrokenMedia {
    const char* name;
    bool dog;
    const char* effect;  // nullptr: no hlsl.fx at all
    const char* trace;   // the operation the trace report names
    const char* boxText; // part of the "ERROR" box's text, or nullptr when there is none
};

TEST(DemoCapture, BrokenMediaEndInTheErrorBoxes) {
    const BrokenMedia cases[] = {
        {"no_effect", true, nullptr, "CreateEffectFromFile", "hlsl.fx"},
        {"bad_effect", true,
         "float4x4 mWVP;\n"
         "float4 VS(float3 p : POSITION) : POSITION { return mul(float4(p, 1), mWVP); }\n"
         "float4 PS() : COLOR { return undefinedThing; }\n"
         "technique TShader { pass P0 { VertexShader = compile vs_2_0 VS();\n"
         "                              PixelShader = compile ps_2_0 PS(); } }\n",
         "CreateEffectFromFile", "undefinedThing"},
        {"no_model", false, "", "LoadCar", nullptr},
    };
    for (const BrokenMedia& m : cases) {
        MediaFolder folder(m.name);
        if (m.dog)
            folder.LinkMedia("dog.x");
        if (m.effect && m.effect[0])
            folder.WriteFile("hlsl.fx", m.effect);
        else if (m.effect)
            folder.LinkMedia("hlsl.fx");

        ToolRun capture = RunIn(folder.Path(), RD_CAPTURE_TOOL, {"out.png"});
        EXPECT_EQ(capture.exitCode, 1) << m.name;
        EXPECT_NE(capture.err.find("This sample will now exit."), std::string::npos)
            << m.name << ": " << capture.err;
        EXPECT_NE(capture.err.find(m.trace), std::string::npos) << m.name << ": " << capture.err;
        if (m.boxText) {
            EXPECT_NE(capture.err.find("ERROR: "), std::string::npos) << m.name;
            EXPECT_NE(capture.err.find(m.boxText), std::string::npos)
                << m.name << ": " << capture.err;
        } else {
            EXPECT_EQ(capture.err.find("ERROR: "), std::string::npos) << m.name;
        }

        // The program itself shows its boxes (answered OK here) and ends with 0.
        ToolRun program = RunIn(folder.Path(), RD_PROGRAM, {});
        EXPECT_EQ(program.exitCode, 0) << m.name << ": " << program.err;
        EXPECT_NE(program.err.find(m.trace), std::string::npos) << m.name << ": " << program.err;
    }
}

// Media that are not regular files: the run ends in its own report, naming
// the file, instead of reading /dev/zero without end or waiting on a FIFO
// (the runner's two-minute kill bounds a regression).
TEST(DemoCapture, MediaThatAreNotFilesEndInTheirReport) {
    struct Case {
        const char* name;
        const char* file;   // the medium replaced
        const char* target; // a device it links to, or nullptr for a FIFO
        const char* said;   // part of the report
    };
    const Case cases[] = {
        {"dog_zero", "dog.x", "/dev/zero", "dog.x: not a regular file (a character device)"},
        {"dog_fifo", "dog.x", nullptr, "dog.x: not a regular file (a FIFO)"},
        {"effect_random", "hlsl.fx", "/dev/urandom",
         "hlsl.fx: error: cannot read the effect file 'hlsl.fx': not a regular file"},
    };
    for (const Case& c : cases) {
        MediaFolder folder(c.name);
        for (const char* medium : {"dog.x", "hlsl.fx"})
            if (std::string(medium) != c.file)
                folder.LinkMedia(medium);
        const std::string path = folder.Path() + "/" + c.file;
        if (c.target)
            std::filesystem::create_symlink(c.target, path);
        else
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        const ToolRun run = RunIn(folder.Path(), RD_CAPTURE_TOOL, {"out.png"});
        EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.name << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/out.png")) << c.name;
    }
}

// Outputs that cannot be written: exit 1 with the reason naming the file,
// and a folder that is not there is refused before anything is drawn or
// loaded (the machine description named after it is never read).
TEST(DemoCapture, UnwritableOutputsAreRefused) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {
        {"out_full", {"/dev/full"}, "cannot write /dev/full: No space left on device"},
        {"out_no_folder",
         {"--machine", "missing.json", "no/such/folder/out.png"},
         "no/such/folder/out.png: cannot write into no/such/folder: No such file or directory"},
        {"out_folder", {"."}, ".: is a folder, not a file"},
        {"out_under_file", {"dog.x/out.png"}, "cannot write into dog.x: not a folder"},
    };
    for (const Case& c : cases) {
        MediaFolder folder(c.name);
        folder.LinkMedia("dog.x");
        folder.LinkMedia("hlsl.fx");
        const ToolRun run = RunIn(folder.Path(), RD_CAPTURE_TOOL, c.args);
        EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(run.err.find("machine description"), std::string::npos) << c.name;
    }

    // A file that can be written replaces what was there, whole, and no
    // temporary file is left beside it.
    MediaFolder folder("out_replaced");
    folder.LinkMedia("dog.x");
    folder.LinkMedia("hlsl.fx");
    folder.WriteFile("out.png", "old");
    const ToolRun run = RunIn(folder.Path(), RD_CAPTURE_TOOL, {"out.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Picture picture;
    EXPECT_TRUE(LoadPicture(folder.Path() + "/out.png", &picture));
    EXPECT_EQ(picture.width, 512);
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_NE(entry.path().filename().string().rfind("out.png.", 0), 0u) << entry.path();
}

} // namespace
