// Mesh optimisation on CPU arrays: the faces survive every reordering, the
// attribute table describes what the buffers hold, adjacency meets across
// creases.
#include "platform/d3dx/mesh/optimize.h"

#include "../d3d9/refusal_outcome.h"

#include <gtest/gtest.h>

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <random>

namespace {

using rd::d3dx::MeshData;

// A grid of n × n quads in XYZ, two triangles each, attributes cycling
// through `materials` in face order (so the faces start unsorted).
MeshData Grid(int n, DWORD materials) {
    MeshData m;
    m.fvf = D3DFVF_XYZ;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            m.vertices.insert(m.vertices.end(), {float(x), float(y), float(x * y)});
    auto at = [n](int x, int y) { return static_cast<std::uint32_t>(y * (n + 1) + x); };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            m.indices.insert(m.indices.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            m.indices.insert(m.indices.end(), {at(x, y), at(x + 1, y + 1), at(x, y + 1)});
            m.attributes.push_back(static_cast<DWORD>(m.attributes.size()) % materials);
            m.attributes.push_back(static_cast<DWORD>(m.attributes.size()) % materials);
        }
    return m;
}

// Each face as its three corner positions (in its own corner order) with
// its attribute: what a draw shows, whatever the numbering.
using Face = std::array<float, 10>;
std::vector<Face> Faces(const MeshData& m) {
    std::vector<Face> faces;
    for (DWORD f = 0; f < m.FaceCount(); ++f) {
        Face face{};
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                face[k * 3 + c] = m.vertices[m.indices[f * 3 + k] * 3 + c];
        face[9] = float(m.attributes[f]);
        faces.push_back(face);
    }
    return faces;
}

TEST(MeshOptimize, EveryFlagCombinationKeepsEveryFaceAndDescribesItself) {
    const DWORD flagSets[] = {
        D3DXMESHOPT_COMPACT,
        D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT,
        D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
        D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_DONOTSPLIT,
        D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_DONOTSPLIT,
        D3DXMESHOPT_STRIPREORDER,
    };
    for (DWORD flags : flagSets) {
        const MeshData original = Grid(12, 3);
        MeshData m = original;
        rd::d3dx::OptimizeResult r;
        ASSERT_EQ(rd::d3dx::OptimizeMeshData(m, flags, r), S_OK) << std::hex << flags;
        ASSERT_EQ(m.FaceCount(), original.FaceCount());
        for (std::uint32_t index : m.indices)
            ASSERT_LT(index, m.VertexCount());

        // The same faces, corner order and attributes included; the remaps say
        // where each came from.
        std::vector<Face> before = Faces(original), after = Faces(m);
        ASSERT_EQ(r.faceRemap.size(), after.size());
        for (DWORD f = 0; f < after.size(); ++f)
            ASSERT_EQ(after[f], before[r.faceRemap[f]]) << "face " << f;
        ASSERT_EQ(r.vertexRemap.size(), m.VertexCount());
        for (DWORD v = 0; v < m.VertexCount(); ++v)
            ASSERT_EQ(m.vertices[v * 3], original.vertices[r.vertexRemap[v] * 3]);

        if (flags == D3DXMESHOPT_COMPACT) {
            EXPECT_TRUE(r.table.empty()); // the faces are not grouped
            EXPECT_EQ(m.indices, original.indices);
            continue;
        }
        // Sorted: one range per attribute, in order, stable within a range
        // unless the cache order was asked for.
        ASSERT_EQ(r.table.size(), 3u);
        DWORD face = 0;
        for (DWORD i = 0; i < 3; ++i) {
            const D3DXATTRIBUTERANGE& range = r.table[i];
            EXPECT_EQ(range.AttribId, i);
            EXPECT_EQ(range.FaceStart, face);
            face += range.FaceCount;
            for (DWORD f = range.FaceStart; f < range.FaceStart + range.FaceCount; ++f) {
                EXPECT_EQ(m.attributes[f], i);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_GE(m.indices[f * 3 + k], range.VertexStart);
                    EXPECT_LT(m.indices[f * 3 + k], range.VertexStart + range.VertexCount);
                }
            }
        }
        const bool cached = flags & (D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER);
        if (!cached) {
            EXPECT_TRUE(
                std::is_sorted(r.faceRemap.begin(), r.faceRemap.begin() + r.table[0].FaceCount));
        }
        if (!(flags & D3DXMESHOPT_DONOTSPLIT)) {
            // Split: the ranges follow each other without overlap.
            EXPECT_EQ(r.table[1].VertexStart, r.table[0].VertexStart + r.table[0].VertexCount);
            EXPECT_EQ(r.table[2].VertexStart + r.table[2].VertexCount, m.VertexCount());
        } else {
            EXPECT_EQ(m.VertexCount(), original.VertexCount());
        }
    }
}

TEST(MeshOptimize, VertexCacheOrderBeatsTheShuffledOrder) {
    MeshData m = Grid(40, 1);
    // Shuffle the faces so the cache has work to do.
    std::mt19937 random(7);
    std::vector<DWORD> order(m.FaceCount());
    for (DWORD i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<std::uint32_t> shuffled;
    for (DWORD f : order)
        shuffled.insert(shuffled.end(), m.indices.begin() + f * 3, m.indices.begin() + f * 3 + 3);
    m.indices = shuffled;
    const float before =
        meshopt_analyzeVertexCache(m.indices.data(), m.indices.size(), m.VertexCount(), 16, 0, 0)
            .acmr;
    rd::d3dx::OptimizeResult r;
    ASSERT_EQ(rd::d3dx::OptimizeMeshData(m, D3DXMESHOPT_VERTEXCACHE, r), S_OK);
    const float after =
        meshopt_analyzeVertexCache(m.indices.data(), m.indices.size(), m.VertexCount(), 16, 0, 0)
            .acmr;
    EXPECT_LT(after, before * 0.6f) << before << " -> " << after;
}

// Faces repeated with the same corners (a file that writes its triangles
// twice, and one of them a third time): the optimiser orders the distinct
// faces as it does without the repeats, and each repeat follows its first
// copy at once, in the file's order.
TEST(MeshOptimize, RepeatedFacesFollowTheirFirstCopy) {
    const MeshData once = Grid(16, 1);
    MeshData repeated = once;
    repeated.indices.insert(repeated.indices.end(), once.indices.begin(), once.indices.end());
    repeated.indices.insert(repeated.indices.end(), once.indices.begin() + 30,
                            once.indices.begin() + 33); // face 10 a third time
    repeated.attributes.assign(repeated.indices.size() / 3, 0);
    const DWORD faces = once.FaceCount();
    for (DWORD flags : {DWORD{D3DXMESHOPT_VERTEXCACHE}, DWORD{D3DXMESHOPT_STRIPREORDER}}) {
        MeshData plain = once, m = repeated;
        rd::d3dx::OptimizeResult plainResult, r;
        ASSERT_EQ(rd::d3dx::OptimizeMeshData(plain, flags, plainResult), S_OK);
        ASSERT_EQ(rd::d3dx::OptimizeMeshData(m, flags, r), S_OK);
        ASSERT_EQ(r.faceRemap.size(), repeated.FaceCount());
        std::vector<DWORD> distinct;
        for (std::size_t i = 0; i < r.faceRemap.size();) {
            const DWORD first = r.faceRemap[i];
            ASSERT_LT(first, faces) << "a repeat before its first copy at " << i;
            distinct.push_back(first);
            std::vector<DWORD> copies = {first, first + faces};
            if (first == 10)
                copies.push_back(2 * faces);
            for (DWORD copy : copies)
                ASSERT_EQ(r.faceRemap[i++], copy) << "face " << first;
        }
        EXPECT_EQ(distinct, plainResult.faceRemap) << std::hex << flags;
    }
}

TEST(MeshOptimize, CompactionDropsUnusedVerticesAndFacesOnly) {
    MeshData m;
    m.fvf = D3DFVF_XYZ;
    m.vertices = {0, 0, 0, 9, 9, 9, 1, 0, 0, 0, 1, 0}; // vertex 1 is unused
    m.indices = {0, 2, 3, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 3, 3, 2};
    m.attributes = {0, 0, 1};
    rd::d3dx::OptimizeResult r;
    ASSERT_EQ(rd::d3dx::OptimizeMeshData(m, D3DXMESHOPT_COMPACT, r), S_OK);
    EXPECT_EQ(m.VertexCount(), 3u);
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 2, 1})); // degenerate kept
    EXPECT_EQ(r.faceRemap, (std::vector<DWORD>{0, 2}));
    EXPECT_EQ(r.vertexRemap, (std::vector<DWORD>{0, 2, 3}));

    MeshData none = Grid(2, 1);
    EXPECT_EQ(RD_OUTCOME(rd::d3dx::OptimizeMeshData(none, 0, r)),
              rd::d3d9::test::Refused(rd::d3d9::Refusal::MeshOptimizeNothing));
    EXPECT_EQ(RD_OUTCOME(rd::d3dx::OptimizeMeshData(
                  none, D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER, r)),
              rd::d3d9::test::Refused(rd::d3d9::Refusal::MeshOptimizeCacheAndStrips));
}

TEST(MeshAdjacency, NeighboursAcrossSharedAndCreasedEdges) {
    // Two triangles sharing the edge (0,0,0)-(1,1,0); in the second the
    // edge's vertices are copies (as when normals differ).
    MeshData m;
    m.fvf = D3DFVF_XYZ;
    m.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, /* copies: */ 0, 0, 0, 1, 1, 0, 0, 1, 0};
    m.indices = {0, 1, 2, 3, 4, 5};
    m.attributes = {0, 0};
    const std::vector<DWORD> adjacency = rd::d3dx::ComputeAdjacency(m);
    const DWORD none = 0xFFFFFFFFu;
    EXPECT_EQ(adjacency, (std::vector<DWORD>{none, none, 1, 0, none, none}));
}

// Each edge (a, b) meets the first face with the edge (b, a), vertices at
// one position counting as one; the values are worked out by hand below.
TEST(MeshAdjacency, TheFirstFaceAcrossEachEdgeWhateverMeetsThere) {
    MeshData m;
    m.fvf = D3DFVF_XYZ;
    // Vertex 5 is at vertex 1's position.
    m.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0};
    const std::uint32_t past = 99; // an index past the vertices
    m.indices = {
        0, 1, 2,    // 0
        1, 0, 4,    // 1: (1,0) meets face 0
        5, 0, 3,    // 2: (1,0) again, through the copy: face 0 is still the first
        2, 1, 3,    // 3
        0, 1, past, // 4: its one whole edge (0,1) meets face 1, the first with (1,0)
        3, 3, 2,    // 5: degenerate; (3,2) meets only itself across (2,3)
        0, 2, 0,    // 6: (2,0) meets only itself across (0,2)
    };
    m.attributes.assign(7, 0);
    const DWORD n = 0xFFFFFFFFu;
    const std::vector<DWORD> expected = {
        1, 3, 6, // 0: (0,1) face 1, (1,2) face 3, (2,0) face 6
        0, n, n, // 1
        0, n, 3, // 2: (3,1) face 3
        0, 2, 5, // 3: (2,1) face 0, (1,3) face 2, (3,2) face 5
        1, n, n, // 4
        n, n, 3, // 5: (3,3) nothing, (3,2) its own (2,3), (2,3) face 3
        0, n, n, // 6: (0,2) face 0, (2,0) its own (0,2), (0,0) nothing
    };
    EXPECT_EQ(rd::d3dx::ComputeAdjacency(m), expected);
}

TEST(MeshVertexFormat, ConversionKeepsSharedComponentsAndZeroesTheRest) {
    const float source[] = {1, 2, 3, 0, 0, -1, 0.25f, 0.75f};
    float toPositionUv[5];
    rd::d3dx::ConvertVertices(source, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, toPositionUv,
                              D3DFVF_XYZ | D3DFVF_TEX1, 1);
    EXPECT_EQ(std::vector<float>(toPositionUv, toPositionUv + 5),
              (std::vector<float>{1, 2, 3, 0.25f, 0.75f}));
    float withNormal[8];
    rd::d3dx::ConvertVertices(toPositionUv, D3DFVF_XYZ | D3DFVF_TEX1, withNormal,
                              D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 1);
    EXPECT_EQ(std::vector<float>(withNormal, withNormal + 8),
              (std::vector<float>{1, 2, 3, 0, 0, 0, 0.25f, 0.75f}));
}

} // namespace
