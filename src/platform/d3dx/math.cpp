// D3DX matrix and vector maths. Row-major matrices applied to row vectors
// (p' = p × M), so a product lists its transforms in the order they apply.
#include "platform/d3dx/d3dx9.h"

#include <cmath>

namespace {

// Builds, combines and inverts 4 × 4 float matrices and applies them to vectors. The builders, the
// product and the transpose work out all sixteen values first and pass them to SetRows, which
// copies them into out and returns out, so that calls can be nested. The inverse fills out itself,
// since it may have to leave it untouched. The look-at matrix takes its axes from the vector
// functions further down. Nothing is kept between calls, and pointers are used unchecked, except
// the inverse's optional determinant.
D3DXMATRIX* SetRows(D3DXMATRIX* out, const float (&rows)[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out->m[r][c] = rows[r][c];
    return out;
}

} // namespace

// [SECTION] Matrices
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    return SetRows(out, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

// The angle is in radians. A positive one turns +y towards +z: at a quarter turn (0, 1, 0) picks
// out the second row, (0, c, s), and becomes (0, 0, 1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return SetRows(out, {{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}});
}

// The minus sign sits in the first row here, unlike the other two rotations, so that a positive
// angle turns +z towards +x.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return SetRows(out, {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}});
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return SetRows(out, {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

// The offset goes in the fourth row, which a vector's w multiplies: points with w = 1 move,
// directions with w = 0 do not.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    return SetRows(out, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}});
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    return SetRows(out, {{sx, 0, 0, 0}, {0, sy, 0, 0}, {0, 0, sz, 0}, {0, 0, 0, 1}});
}

// m1 applies first. With m1 scaling by 2 and m2 moving x by 1, x = 3 becomes 7; swapped, it
// becomes 8.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
    // Computed into a temporary: callers write world = world × rotation.
    float rows[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r][c] = m1->m[r][0] * m2->m[0][c] + m1->m[r][1] * m2->m[1][c] +
                         m1->m[r][2] * m2->m[2][c] + m1->m[r][3] * m2->m[3][c];
    return SetRows(out, rows);
}

// The temporary lets out be m itself; swapping straight into it would overwrite elements still to
// be read.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    float rows[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r][c] = m->m[c][r];
    return SetRows(out, rows);
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    // The view's z axis runs from the eye towards the target, which makes the view left-handed.
    D3DXVECTOR3 z(at->x - eye->x, at->y - eye->y, at->z - eye->z);
    D3DXVec3Normalize(&z, &z);
    D3DXVECTOR3 x;
    // The operand order matters: up (0, 1, 0) × z (0, 0, 1) gives x = (1, 0, 0), and the reverse
    // would mirror the view. When up is parallel to z the product is zero, so x and y stay zero
    // and the matrix has no inverse.
    D3DXVec3Cross(&x, up, &z);
    D3DXVec3Normalize(&x, &x);
    D3DXVECTOR3 y;
    // z and x are already perpendicular unit vectors, so y needs no normalising.
    D3DXVec3Cross(&y, &z, &x);
    // The axes stand in columns, so each result coordinate is a dot product with one axis. The
    // last row brings the eye to the origin: with the eye at (0, 0, -5) looking along +z, the
    // world origin lands at z = 5.
    return SetRows(out, {{x.x, y.x, z.x, 0},
                         {x.y, y.y, z.y, 0},
                         {x.z, y.z, z.z, 0},
                         {-D3DXVec3Dot(&x, eye), -D3DXVec3Dot(&y, eye), -D3DXVec3Dot(&z, eye), 1}});
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zn,
                                       float zf) {
    const float ys = 1.0f / std::tan(fovY / 2.0f);
    const float xs = ys / aspect;
    // Maps depth zn to 0 and zf to 1 after the divide by w, so the two must differ. With zn = 1
    // and zf = 101, q is 1.01: z = 101 gives (102.01 - 1.01) / 101 = 1.
    const float q = zf / (zf - zn);
    // The 1 in the third row copies the view depth into w, which the later divide uses for
    // foreshortening.
    return SetRows(out, {{xs, 0, 0, 0}, {0, ys, 0, 0}, {0, 0, q, 1}, {0, 0, -zn * q, 0}});
}

// Returns null for a matrix without an inverse, leaving out as it was but still writing the
// determinant if asked.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    // Cofactor expansion through the 2 × 2 minors of the upper and lower
    // row pairs, in double precision so near-singular inputs keep their digits.
    double a[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            a[r][c] = m->m[r][c];

    // The s minors come from rows 0 and 1, the c minors from rows 2 and 3. Each s pairs with the c
    // of the two other columns: s0 (columns 0, 1) with c5 (columns 2, 3).
    const double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    const double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    const double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    const double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    const double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    const double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    const double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    const double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    const double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    const double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    const double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    const double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];

    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (determinant)
        *determinant = static_cast<float>(det);
    // Only an exact zero, an infinity or a NaN is turned away; a tiny determinant still gives an
    // inverse, with large elements.
    if (det == 0.0 || !std::isfinite(det))
        return nullptr;
    const double k = 1.0 / det;

    // The transposed cofactors over the determinant. For a diagonal of 2, 4, 5, 1, s0 = 8, c5 = 5
    // and det = 40, so the first element is 4 × 5 / 40 = 0.5.
    const double inv[4][4] = {
        {(a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * k,
         (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * k,
         (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * k,
         (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * k},
        {(-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * k,
         (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * k,
         (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * k,
         (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * k},
        {(a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * k,
         (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * k,
         (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * k,
         (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * k},
        {(-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * k,
         (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * k,
         (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * k,
         (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * k},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out->m[r][c] = static_cast<float>(inv[r][c]);
    return out;
}

// [SECTION] Vectors
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    const D3DXVECTOR4 p = *v; // out may alias v
    out->x = p.x * m->_11 + p.y * m->_21 + p.z * m->_31 + p.w * m->_41;
    out->y = p.x * m->_12 + p.y * m->_22 + p.z * m->_32 + p.w * m->_42;
    out->z = p.x * m->_13 + p.y * m->_23 + p.z * m->_33 + p.w * m->_43;
    out->w = p.x * m->_14 + p.y * m->_24 + p.z * m->_34 + p.w * m->_44;
    return out;
}

// The length is taken before any write, so out may be v, as the look-at matrix relies on.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    const float length = D3DXVec3Length(v);
    if (length == 0.0f) {
        // The zero vector has no direction; it stays zero rather than NaN.
        out->x = out->y = out->z = 0.0f;
        return out;
    }
    out->x = v->x / length;
    out->y = v->y / length;
    out->z = v->z / length;
    return out;
}

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    const D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z,
                        a->x * b->y - a->y * b->x);
    *out = r;
    return out;
}

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

float D3DXVec3Length(const D3DXVECTOR3* v) {
    return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    // The copy lets out be v.
    const D3DXVECTOR3 p = *v;
    const float x = p.x * m->_11 + p.y * m->_21 + p.z * m->_31 + m->_41;
    const float y = p.x * m->_12 + p.y * m->_22 + p.z * m->_32 + m->_42;
    const float z = p.x * m->_13 + p.y * m->_23 + p.z * m->_33 + m->_43;
    // The input's w counts as 1. Under a perspective matrix this w is the view depth, so x = 2 at
    // depth 4 with an x scale of 1 gives 0.5.
    const float w = p.x * m->_14 + p.y * m->_24 + p.z * m->_34 + m->_44;
    // The point is projected back to w = 1; a w of 0 (a point at infinity)
    // is left undivided rather than turned into infinities.
    const float k = w != 0.0f ? 1.0f / w : 1.0f;
    out->x = x * k;
    out->y = y * k;
    out->z = z * k;
    return out;
}

// Treats w as 0, so the fourth row drops out. The result is not normalised, and under uneven
// scaling a surface normal stays perpendicular only if m is the inverse transpose.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const D3DXVECTOR3 p = *v;
    out->x = p.x * m->_11 + p.y * m->_21 + p.z * m->_31;
    out->y = p.x * m->_12 + p.y * m->_22 + p.z * m->_32;
    out->z = p.x * m->_13 + p.y * m->_23 + p.z * m->_33;
    return out;
}
