// The mesh preload (D3DXPreloadMeshFromX): a load takes it only for the file
// it read, and a preload that failed leaves the load its own result and
// message, printed by the load; one no load takes ends with the preloads.
#include "../../support/temp_folder.h"
#include "../d3d9/test_machine.h"
#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/mesh/mesh_preload.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <sched.h>
#include <string>
#include <vector>

namespace {

// Text X files written out by hand: one triangle; the same bytes with the
// third vertex moved (as long); two triangles (longer).
const char* const kTriangle = "xof 0303txt 0032\n"
                              "Mesh M {\n"
                              " 3;\n"
                              " 0.0;0.0;0.0;,\n"
                              " 1.0;0.0;0.0;,\n"
                              " 0.0;1.0;0.0;;\n"
                              " 1;\n"
                              " 3;0,1,2;;\n"
                              "}\n";
const char* const kTriangleMoved = "xof 0303txt 0032\n"
                                   "Mesh M {\n"
                                   " 3;\n"
                                   " 0.0;0.0;0.0;,\n"
                                   " 1.0;0.0;0.0;,\n"
                                   " 0.0;7.0;0.0;;\n"
                                   " 1;\n"
                                   " 3;0,1,2;;\n"
                                   "}\n";
const char* const kTwoTriangles = "xof 0303txt 0032\n"
                                  "Mesh M {\n"
                                  " 4;\n"
                                  " 0.0;0.0;0.0;,\n"
                                  " 1.0;0.0;0.0;,\n"
                                  " 0.0;1.0;0.0;,\n"
                                  " 1.0;1.0;0.0;;\n"
                                  " 2;\n"
                                  " 3;0,1,2;,\n"
                                  " 3;2,1,3;;\n"
                                  "}\n";

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class MeshPreload : public rd::d3d9::test::NullDeviceTest {
protected:
    // What a load of path gives: its result, faces, the largest y of its
    // vertices, its adjacency and what it printed.
    struct Loaded {
        HRESULT hr = E_FAIL;
        DWORD faces = 0;
        float topY = 0.0f;
        std::vector<DWORD> adjacency;
        std::string printed;
    };

    Loaded Load(const std::string& path) {
        Loaded out;
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* adjacency = nullptr;
        testing::internal::CaptureStderr();
        out.hr = D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_SYSTEMMEM, device, &adjacency, nullptr,
                                    nullptr, nullptr, &mesh);
        out.printed = testing::internal::GetCapturedStderr();
        if (FAILED(out.hr))
            return out;
        out.faces = mesh->GetNumFaces();
        void* data = nullptr;
        if (SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) {
            const auto* v = static_cast<const float*>(data);
            const DWORD floats = mesh->GetNumBytesPerVertex() / sizeof(float);
            for (DWORD i = 0; i < mesh->GetNumVertices(); ++i)
                out.topY = std::max(out.topY, v[i * floats + 1]);
            mesh->UnlockVertexBuffer();
        }
        const auto* a = static_cast<const DWORD*>(adjacency->GetBufferPointer());
        out.adjacency.assign(a, a + adjacency->GetBufferSize() / sizeof(DWORD));
        adjacency->Release();
        mesh->Release();
        return out;
    }

    // Preloads path and waits until the preload has read the file; nothing
    // may be printed meanwhile. Settled: only once the kernel's clock (that
    // of file times) has moved past the file's last change, so that its
    // times alone must show any later change.
    void PreloadAndWait(const std::string& path, bool settled = false) {
        struct stat st {};
        timespec now{};
        while (settled && stat(path.c_str(), &st) == 0 &&
               clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
               (now.tv_sec < st.st_ctim.tv_sec ||
                (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec <= st.st_ctim.tv_nsec)))
            sched_yield();
        testing::internal::CaptureStderr();
        D3DXPreloadMeshFromX(path.c_str());
        rd::d3dx::WaitForMeshPreloads();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }

    void TearDown() override {
        D3DXEndPreloads();
        NullDeviceTest::TearDown();
    }

    TempFolder folder_{"mesh_preload"};
};

// The file is changed after the preload has read it, in each way a file
// changes; the load must see what the file holds at the load.
TEST_F(MeshPreload, IsTakenOnlyForTheFileItRead) {
    const std::string path = folder_.Path() + "/model.x";
    auto putBack = [&] {
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        WriteFile(path, kTriangleMoved);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const struct {
        const char* what;
        std::function<void()> change;
        bool settled;
        DWORD faces;
        float topY;
        bool taken;
    } cases[] = {
        {"unchanged", [] {}, true, 1, 1.0f, true},
        {"unchanged, just written", [] {}, false, 1, 1.0f, true},
        {"rewritten in place, longer", [&] { WriteFile(path, kTwoTriangles); }, true, 2, 1.0f,
         false},
        {"replaced by another file of the same size",
         [&] {
             WriteFile(path + ".new", kTriangleMoved);
             ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
         },
         true, 1, 7.0f, false},
        // Its times put back as they were: the change time tells once the
        // clock has moved on, the bytes before.
        {"rewritten in place, same size, times put back", putBack, true, 1, 7.0f, false},
        {"just written, rewritten in place, same size, times put back", putBack, false, 1, 7.0f,
         false},
        {"removed", [&] { std::remove(path.c_str()); }, true, 0, 0.0f, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        WriteFile(path, kTriangle);
        const Loaded plain = Load(path); // no preload: the reference
        ASSERT_EQ(plain.hr, D3D_OK);
        PreloadAndWait(path, row.settled);
        row.change();
        const int takenBefore = rd::d3dx::MeshPreloadsTaken();
        const Loaded loaded = Load(path);
        EXPECT_EQ(rd::d3dx::MeshPreloadsTaken() - takenBefore, row.taken ? 1 : 0);
        if (row.faces == 0) {
            EXPECT_EQ(loaded.hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
            continue;
        }
        ASSERT_EQ(loaded.hr, D3D_OK);
        EXPECT_EQ(loaded.faces, row.faces);
        EXPECT_EQ(loaded.topY, row.topY);
        if (row.taken) {
            EXPECT_EQ(loaded.adjacency, plain.adjacency);
            EXPECT_EQ(loaded.printed, "");
        }
    }
}

// A file the loader refuses: the preload prints nothing, and the load
// returns and prints what a load without a preload does.
TEST_F(MeshPreload, LeavesAFailureToTheLoad) {
    const std::string path = folder_.Path() + "/bad.x";
    const struct {
        const char* what;
        const char* text; // nullptr: no file
        HRESULT hr;
        const char* message;
    } cases[] = {
        {"not an X file", "xof 0303txt 0032\nMesh M { 3; 0.0;0.0;", D3DXERR_INVALIDDATA,
         ": not an X file this loader reads\n"},
        {"missing", nullptr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ": "},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        std::remove(path.c_str());
        if (row.text)
            WriteFile(path, row.text);
        PreloadAndWait(path);
        const Loaded preloaded = Load(path);
        const Loaded plain = Load(path);
        EXPECT_EQ(preloaded.hr, row.hr);
        EXPECT_EQ(plain.hr, row.hr);
        EXPECT_EQ(preloaded.printed, plain.printed);
        EXPECT_EQ(preloaded.printed.rfind("D3DXLoadMeshFromX: " + path + row.message, 0), 0u)
            << preloaded.printed;
    }
}

// A preload that no load takes: ending the preloads ends its thread (which
// waits to be told its results are no longer wanted), and a load after that
// reads the file itself.
TEST_F(MeshPreload, OneNoLoadTookEndsWithThePreloads) {
    const std::string path = folder_.Path() + "/model.x";
    WriteFile(path, kTriangle);
    PreloadAndWait(path);
    D3DXEndPreloads();
    const int takenBefore = rd::d3dx::MeshPreloadsTaken();
    const Loaded loaded = Load(path);
    EXPECT_EQ(rd::d3dx::MeshPreloadsTaken(), takenBefore);
    ASSERT_EQ(loaded.hr, D3D_OK);
    EXPECT_EQ(loaded.faces, 1u);
    EXPECT_EQ(loaded.topY, 1.0f);
}

} // namespace
