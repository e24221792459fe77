// Mesh optimisation, attribute tables, adjacency and vertex-format
// conversion (see optimize.h).
#include "platform/d3dx/mesh/optimize.h"

#include "platform/d3d9/refusal.h"
#include "platform/d3dx/mesh/id_index.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cstring>

using rd::d3d9::Refusal;
using rd::d3d9::Refuse;

namespace rd::d3dx {
namespace {

constexpr DWORD kNone = 0xFFFFFFFFu;

// Reorders the faces [begin, end) of order for the vertex cache. The
// optimiser returns indices, not faces; each output triangle is matched back
// to a source face with the same corners (the optimiser keeps a triangle's
// corners, possibly rotated), the earliest such face not yet matched, so the
// face's attribute and remap follow it. Faces with the same corners in the
// same order go to the optimiser once, and each output triangle brings all
// of them, one after the other: a repeat costs the cache nothing, and the
// optimiser's time grows with how many triangles share a vertex (a file of
// eight copies of each triangle cost it thirty times one copy). Without
// repeats the optimiser sees every face, as before.
void CacheOrder(const MeshData& mesh, std::vector<DWORD>& order, std::size_t begin, std::size_t end,
                bool strips) {
    const std::size_t faces = end - begin;
    if (faces < 2)
        return;
    std::vector<std::uint32_t> indices(faces * 3);
    for (std::size_t f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k)
            indices[f * 3 + k] = mesh.indices[order[begin + f] * 3 + k];

    // The faces with the same corners in the same order, as a chain from
    // the first of them: next[f] is the following one, unmatched[first] the
    // earliest not matched yet.
    // The table grows with the distinct faces (a file of repeats has few).
    IdIndex byCorners(std::min<std::size_t>(faces, 1 << 14));
    std::vector<std::uint32_t> next(faces, IdIndex::kNone), last(faces), unmatched(faces);
    std::vector<std::uint32_t> unique; // the corners of each chain's first face
    unique.reserve(faces * 3);
    for (std::uint32_t f = 0; f < faces; ++f) {
        const std::uint32_t* corners = &indices[f * 3];
        const std::uint32_t first =
            byCorners.FindOrAdd(HashWords(corners, 3), f, [&](std::uint32_t other) {
                return std::memcmp(&indices[other * 3], corners, 3 * sizeof(std::uint32_t)) == 0;
            });
        if (first == f) {
            unmatched[f] = f;
            unique.insert(unique.end(), corners, corners + 3);
        } else {
            next[last[first]] = f;
        }
        last[first] = f;
    }
    std::vector<std::uint32_t> optimised(unique.size());
    const std::size_t vertices = mesh.VertexCount();
    if (strips)
        meshopt_optimizeVertexCacheStrip(optimised.data(), unique.data(), unique.size(), vertices);
    else
        meshopt_optimizeVertexCache(optimised.data(), unique.data(), unique.size(), vertices);

    std::vector<DWORD> reordered;
    reordered.reserve(faces);
    for (std::size_t t = 0; t < optimised.size() / 3; ++t) {
        const std::uint32_t a = optimised[t * 3], b = optimised[t * 3 + 1],
                            c = optimised[t * 3 + 2];
        const std::uint32_t rotations[3][3] = {{a, b, c}, {b, c, a}, {c, a, b}};
        bool found = false;
        for (const auto& key : rotations) {
            const std::uint32_t first = byCorners.Find(HashWords(key, 3), [&](std::uint32_t other) {
                return std::memcmp(&indices[other * 3], key, 3 * sizeof(std::uint32_t)) == 0;
            });
            if (first != IdIndex::kNone && unmatched[first] != IdIndex::kNone) {
                for (std::uint32_t f = unmatched[first]; f != IdIndex::kNone; f = next[f])
                    reordered.push_back(order[begin + f]);
                unmatched[first] = IdIndex::kNone;
                found = true;
                break;
            }
        }
        if (!found)
            return; // keep the sorted order rather than lose a face
    }
    if (reordered.size() != faces)
        return;
    std::copy(reordered.begin(), reordered.end(), order.begin() + static_cast<long>(begin));
}

} // namespace

HRESULT OptimizeMeshData(MeshData& mesh, DWORD flags, OptimizeResult& result) {
    const bool strips = flags & D3DXMESHOPT_STRIPREORDER;
    const bool cache = (flags & D3DXMESHOPT_VERTEXCACHE) || strips;
    const bool sort = (flags & D3DXMESHOPT_ATTRSORT) || cache;
    const bool compact = (flags & D3DXMESHOPT_COMPACT) || sort;
    if (!compact || ((flags & D3DXMESHOPT_VERTEXCACHE) && strips))
        return Refuse(compact ? Refusal::MeshOptimizeCacheAndStrips : Refusal::MeshOptimizeNothing);
    const bool split = sort && !(flags & D3DXMESHOPT_DONOTSPLIT);
    const unsigned stride = FloatsPerVertex(mesh.fvf);
    const DWORD vertexCount = mesh.VertexCount();

    // Faces: the used ones, grouped by attribute (stable), then each group
    // in cache order.
    std::vector<DWORD> order;
    order.reserve(mesh.FaceCount());
    for (DWORD f = 0; f < mesh.FaceCount(); ++f) {
        const std::uint32_t* corner = &mesh.indices[f * 3];
        if (corner[0] < vertexCount && corner[1] < vertexCount && corner[2] < vertexCount)
            order.push_back(f);
    }
    if (sort)
        std::stable_sort(order.begin(), order.end(),
                         [&](DWORD a, DWORD b) { return mesh.attributes[a] < mesh.attributes[b]; });
    // Group boundaries (one group of everything when not sorting).
    std::vector<std::size_t> groupStart = {0};
    if (sort)
        for (std::size_t i = 1; i < order.size(); ++i)
            if (mesh.attributes[order[i]] != mesh.attributes[order[i - 1]])
                groupStart.push_back(i);
    groupStart.push_back(order.size());
    if (cache)
        for (std::size_t g = 0; g + 1 < groupStart.size(); ++g)
            CacheOrder(mesh, order, groupStart[g], groupStart[g + 1], strips);

    // Vertices in first-use order, per group when split, else over all.
    std::vector<DWORD> vertexRemap;
    std::vector<std::uint32_t> indices(order.size() * 3);
    std::vector<DWORD> attributes(order.size());
    std::vector<D3DXATTRIBUTERANGE> table;
    std::vector<std::uint32_t> newIndexOf(vertexCount, kNone);
    for (std::size_t g = 0; g + 1 < groupStart.size(); ++g) {
        const DWORD groupVertexStart = static_cast<DWORD>(vertexRemap.size());
        DWORD low = kNone, high = 0;
        for (std::size_t i = groupStart[g]; i < groupStart[g + 1]; ++i) {
            const DWORD face = order[i];
            attributes[i] = mesh.attributes[face];
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t old = mesh.indices[face * 3 + k];
                if (newIndexOf[old] == kNone) {
                    newIndexOf[old] = static_cast<std::uint32_t>(vertexRemap.size());
                    vertexRemap.push_back(old);
                }
                indices[i * 3 + k] = newIndexOf[old];
                low = std::min<DWORD>(low, newIndexOf[old]);
                high = std::max<DWORD>(high, newIndexOf[old]);
            }
        }
        if (split) // the next group numbers its own copies
            for (std::size_t v = groupVertexStart; v < vertexRemap.size(); ++v)
                newIndexOf[vertexRemap[v]] = kNone;
        if (sort && groupStart[g + 1] > groupStart[g]) {
            D3DXATTRIBUTERANGE range{};
            range.AttribId = attributes[groupStart[g]];
            range.FaceStart = static_cast<DWORD>(groupStart[g]);
            range.FaceCount = static_cast<DWORD>(groupStart[g + 1] - groupStart[g]);
            range.VertexStart = split ? groupVertexStart : low;
            range.VertexCount =
                split ? static_cast<DWORD>(vertexRemap.size()) - groupVertexStart : high - low + 1;
            table.push_back(range);
        }
    }
    if (!cache && !split) {
        // Compaction alone keeps the vertices in their own order.
        std::vector<DWORD> kept;
        for (DWORD v = 0; v < vertexCount; ++v)
            if (newIndexOf[v] != kNone)
                kept.push_back(v);
        std::vector<std::uint32_t> renumber(vertexCount, kNone);
        for (DWORD i = 0; i < kept.size(); ++i)
            renumber[kept[i]] = i;
        for (std::uint32_t& index : indices)
            index = renumber[vertexRemap[index]];
        vertexRemap = kept;
        for (D3DXATTRIBUTERANGE& range : table) {
            DWORD low = kNone, high = 0;
            for (DWORD f = range.FaceStart; f < range.FaceStart + range.FaceCount; ++f)
                for (int k = 0; k < 3; ++k) {
                    low = std::min<DWORD>(low, indices[f * 3 + k]);
                    high = std::max<DWORD>(high, indices[f * 3 + k]);
                }
            range.VertexStart = low;
            range.VertexCount = high - low + 1;
        }
    }

    std::vector<float> vertices(vertexRemap.size() * stride);
    for (std::size_t v = 0; v < vertexRemap.size(); ++v)
        std::memcpy(&vertices[v * stride], &mesh.vertices[vertexRemap[v] * stride],
                    stride * sizeof(float));
    mesh.vertices.swap(vertices);
    mesh.indices.swap(indices);
    mesh.attributes.swap(attributes);
    result.table = sort ? std::move(table) : GroupedAttributeTable(mesh);
    result.faceRemap.assign(order.begin(), order.end());
    result.vertexRemap = std::move(vertexRemap);
    return S_OK;
}

std::vector<D3DXATTRIBUTERANGE> GroupedAttributeTable(const MeshData& mesh) {
    std::vector<D3DXATTRIBUTERANGE> table;
    for (DWORD f = 0; f < mesh.FaceCount(); ++f) {
        if (f > 0 && mesh.attributes[f] < mesh.attributes[f - 1])
            return {};
        if (table.empty() || table.back().AttribId != mesh.attributes[f]) {
            D3DXATTRIBUTERANGE range{};
            range.AttribId = mesh.attributes[f];
            range.FaceStart = f;
            range.VertexStart = kNone;
            table.push_back(range);
        }
        D3DXATTRIBUTERANGE& range = table.back();
        ++range.FaceCount;
        for (int k = 0; k < 3; ++k) {
            const DWORD v = mesh.indices[f * 3 + k];
            const DWORD end =
                range.VertexStart == kNone ? v + 1 : range.VertexStart + range.VertexCount;
            range.VertexStart = range.VertexStart == kNone ? v : std::min(range.VertexStart, v);
            range.VertexCount = std::max(end, v + 1) - range.VertexStart;
        }
    }
    return table;
}

std::vector<DWORD> ComputeAdjacency(const MeshData& mesh) {
    const unsigned stride = FloatsPerVertex(mesh.fvf);
    const unsigned positionFloats = std::min(stride, 3u);
    const DWORD vertexCount = mesh.VertexCount();
    // Each vertex's representative: the first vertex at its exact position.
    std::vector<std::uint32_t> rep(vertexCount);
    {
        IdIndex firstAt(vertexCount);
        for (DWORD v = 0; v < vertexCount; ++v) {
            const float* position = &mesh.vertices[static_cast<std::size_t>(v) * stride];
            std::uint32_t bits[3] = {};
            std::memcpy(bits, position, positionFloats * sizeof(float));
            rep[v] = firstAt.FindOrAdd(HashWords(bits, 3), v, [&](std::uint32_t other) {
                return std::memcmp(&mesh.vertices[static_cast<std::size_t>(other) * stride],
                                   position, positionFloats * sizeof(float)) == 0;
            });
        }
    }
    // A face's edge (a, b) meets the first face that has the edge (b, a).
    // The half-edges leaving each representative, as (target << 32 | edge)
    // sorted, so those from b to a are one run, the first edge first: each
    // vertex's run is searched, not a table of every edge, which at a
    // million faces missed the cache at every probe.
    const DWORD faces = mesh.FaceCount();
    const std::size_t halfEdges = static_cast<std::size_t>(faces) * 3;
    auto ends = [&](std::size_t e, std::uint32_t& a, std::uint32_t& b) {
        const std::size_t f = e / 3, k = e % 3;
        const std::uint32_t from = mesh.indices[e], to = mesh.indices[f * 3 + (k + 1) % 3];
        if (from >= vertexCount || to >= vertexCount)
            return false;
        a = rep[from];
        b = rep[to];
        return true;
    };
    std::vector<std::uint32_t> start(std::size_t{vertexCount} + 1, 0);
    for (std::size_t e = 0; e < halfEdges; ++e) {
        std::uint32_t a, b;
        if (ends(e, a, b))
            ++start[a + 1];
    }
    for (DWORD v = 0; v < vertexCount; ++v)
        start[v + 1] += start[v];
    std::vector<std::uint64_t> leaving(start[vertexCount]);
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t e = 0; e < halfEdges; ++e) {
            std::uint32_t a, b;
            if (ends(e, a, b))
                leaving[fill[a]++] = (static_cast<std::uint64_t>(b) << 32) | e;
        }
    }
    for (DWORD v = 0; v < vertexCount; ++v)
        std::sort(leaving.begin() + start[v], leaving.begin() + start[v + 1]);
    std::vector<DWORD> adjacency(halfEdges, kNone);
    for (std::size_t e = 0; e < halfEdges; ++e) {
        std::uint32_t a, b;
        if (!ends(e, a, b) || a == b)
            continue;
        const auto first = leaving.begin() + start[b], last = leaving.begin() + start[b + 1];
        const auto found = std::lower_bound(first, last, static_cast<std::uint64_t>(a) << 32);
        if (found == last || (*found >> 32) != a)
            continue;
        const std::size_t other = static_cast<std::uint32_t>(*found);
        if (other / 3 != e / 3)
            adjacency[e] = static_cast<DWORD>(other / 3);
    }
    return adjacency;
}

void ConvertVertices(const float* source, DWORD sourceFvf, float* destination, DWORD destinationFvf,
                     DWORD count) {
    // Offsets, in floats, of each component in each format.
    struct Layout {
        int position = -1, positionFloats = 0, normal = -1, psize = -1, diffuse = -1, specular = -1,
            tex = -1, texSets = 0;
        unsigned stride = 0;
    };
    auto layoutOf = [](DWORD fvf) {
        Layout l;
        int at = 0;
        const DWORD position = fvf & D3DFVF_POSITION_MASK;
        if (position == D3DFVF_XYZ || position == D3DFVF_XYZRHW) {
            l.position = at;
            l.positionFloats = position == D3DFVF_XYZ ? 3 : 4;
            at += l.positionFloats;
        }
        if (fvf & D3DFVF_NORMAL) {
            l.normal = at;
            at += 3;
        }
        if (fvf & D3DFVF_PSIZE)
            l.psize = at++;
        if (fvf & D3DFVF_DIFFUSE)
            l.diffuse = at++;
        if (fvf & D3DFVF_SPECULAR)
            l.specular = at++;
        l.texSets = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
        if (l.texSets) {
            l.tex = at;
            at += 2 * l.texSets;
        }
        l.stride = static_cast<unsigned>(at);
        return l;
    };
    const Layout from = layoutOf(sourceFvf), to = layoutOf(destinationFvf);
    auto copy = [](const float* s, int sAt, float* d, int dAt, int n) {
        if (sAt >= 0 && dAt >= 0 && n > 0)
            std::memcpy(d + dAt, s + sAt, static_cast<std::size_t>(n) * sizeof(float));
    };
    for (DWORD v = 0; v < count; ++v) {
        const float* s = source + static_cast<std::size_t>(v) * from.stride;
        float* d = destination + static_cast<std::size_t>(v) * to.stride;
        std::fill(d, d + to.stride, 0.0f);
        copy(s, from.position, d, to.position, std::min(from.positionFloats, to.positionFloats));
        copy(s, from.normal, d, to.normal, 3);
        copy(s, from.psize, d, to.psize, 1);
        copy(s, from.diffuse, d, to.diffuse, 1);
        copy(s, from.specular, d, to.specular, 1);
        copy(s, from.tex, d, to.tex, 2 * std::min(from.texSets, to.texSets));
    }
}

} // namespace rd::d3dx
