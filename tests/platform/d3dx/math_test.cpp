// The maths against the formulas the row-vector convention gives: each
// matrix built by hand from its rows, products in the order transforms apply.
#include "platform/d3dx/d3dx9.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the D3DX vector and matrix functions against results worked out by hand. Expected
// matrices are written as literal rows and compared element by element within a tolerance, while
// points and directions are sent through a matrix to see where they land. Vectors stand on the
// left of the matrix, so a translation sits in the fourth row and the left factor of a product
// applies first. The tests share no state, and several pass one object as both input and output,
// which must give the same result as separate ones.
D3DXMATRIX Rows(const float (&r)[4][4]) {
    D3DXMATRIX m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.m[i][j] = r[i][j];
    return m;
}

// The tolerance is absolute, not relative to the size of the element, and 0 asks for equality.
// Each element that is off is reported with its row and column.
void ExpectMatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float tol = 1e-6f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tol) << "row " << i << " col " << j;
}

// Keeps w as it comes out, so a caller with a projection must divide by it. An input w of 1 makes
// a point that translation moves; 0 makes a direction that it does not.
D3DXVECTOR4 Times(const D3DXVECTOR4& v, const D3DXMATRIX& m) {
    D3DXVECTOR4 out;
    D3DXVec4Transform(&out, &v, &m);
    return out;
}

TEST(D3dxMath, ElementaryMatricesHaveTheirRows) {
    const float a = 0.3f, c = std::cos(a), s = std::sin(a);
    D3DXMATRIX m;
    // These functions return their output pointer, hence the dereference. The same m is reused
    // throughout, so each call must overwrite what the previous one left.
    ExpectMatrixNear(*D3DXMatrixIdentity(&m),
                     Rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}));
    ExpectMatrixNear(*D3DXMatrixRotationX(&m, a),
                     Rows({{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}));
    ExpectMatrixNear(*D3DXMatrixRotationY(&m, a),
                     Rows({{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}));
    ExpectMatrixNear(*D3DXMatrixRotationZ(&m, a),
                     Rows({{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}));
    ExpectMatrixNear(*D3DXMatrixTranslation(&m, 1, -2, 3),
                     Rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, -2, 3, 1}}));
    ExpectMatrixNear(*D3DXMatrixScaling(&m, 2, 3, 4),
                     Rows({{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}}));

    // A row vector turned about z by 90°: x goes to y (left-handed, row vectors).
    D3DXMatrixRotationZ(&m, D3DX_PI / 2);
    // The vector picks out the first row, (cos 90°, sin 90°, 0), and so lands on (0, 1, 0).
    const D3DXVECTOR4 p = Times(D3DXVECTOR4(1, 0, 0, 1), m);
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
}

TEST(D3dxMath, MultiplyAppliesTheFirstTransformFirstAndMayAlias) {
    D3DXMATRIX t, r, tr, rt;
    D3DXMatrixTranslation(&t, 1, 0, 0);
    D3DXMatrixRotationZ(&r, D3DX_PI / 2);
    D3DXMatrixMultiply(&tr, &t, &r); // translate, then turn
    D3DXMatrixMultiply(&rt, &r, &t); // turn, then translate
    // The origin tells the orders apart. With tr it moves to (1, 0, 0) and is then turned to (0,
    // 1, 0); with rt the turn leaves it in place and it ends at (1, 0, 0).
    const D3DXVECTOR4 a = Times(D3DXVECTOR4(0, 0, 0, 1), tr);
    const D3DXVECTOR4 b = Times(D3DXVECTOR4(0, 0, 0, 1), rt);
    EXPECT_NEAR(a.x, 0, 1e-6);
    EXPECT_NEAR(a.y, 1, 1e-6);
    EXPECT_NEAR(b.x, 1, 1e-6);
    EXPECT_NEAR(b.y, 0, 1e-6);

    // out aliasing either input gives the same product.
    D3DXMATRIX left = t, right = r;
    D3DXMatrixMultiply(&left, &left, &r);
    D3DXMatrixMultiply(&right, &t, &right);
    ExpectMatrixNear(left, tr);
    ExpectMatrixNear(right, tr);
    D3DXMATRIX self = r, square;
    D3DXMatrixMultiply(&square, &r, &r);
    // All three arguments are one object, so a product written straight into the output would read
    // elements it had already replaced.
    D3DXMatrixMultiply(&self, &self, &self);
    ExpectMatrixNear(self, square);
}

TEST(D3dxMath, TransposeSwapsRowsAndColumnsInPlaceToo) {
    D3DXMATRIX m = Rows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    // In place, elements must be swapped in pairs: the 2 in the first row and the 5 in the second
    // trade places, and a plain copy would lose one of them.
    D3DXMatrixTranspose(&m, &m);
    ExpectMatrixNear(m, Rows({{1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}, {4, 8, 12, 16}}));
}

TEST(D3dxMath, LookAtFromEitherSideOfTheOrigin) {
    const D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view;

    // Eye at (0, 0, -d) for d > 0: the translation by (0, 0, d).
    const D3DXVECTOR3 eye(0, 0, -2.5f);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    ExpectMatrixNear(view, Rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 2.5f, 1}}));

    // A negative distance puts the eye on +z looking back: x and z flip.
    const D3DXVECTOR3 behind(0, 0, 2.0f);
    D3DXMatrixLookAtLH(&view, &behind, &at, &up);
    ExpectMatrixNear(view, Rows({{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 2.0f, 1}}));
    const D3DXVECTOR4 origin = Times(D3DXVECTOR4(0, 0, 0, 1), view);
    EXPECT_NEAR(origin.z, 2.0f, 1e-6); // the target stays in front of the eye

    // An oblique eye: the formula's rows, built here from the same vectors.
    const D3DXVECTOR3 eye2(3, 4, -5), at2(1, 0, 2);
    D3DXMatrixLookAtLH(&view, &eye2, &at2, &up);
    // The axes depend on each other in order: forward z first, then x from up and z, then y from z
    // and x. y needs no normalising, being the cross product of two perpendicular unit vectors.
    D3DXVECTOR3 z(at2.x - eye2.x, at2.y - eye2.y, at2.z - eye2.z), x, y;
    D3DXVec3Normalize(&z, &z);
    D3DXVec3Cross(&x, &up, &z);
    D3DXVec3Normalize(&x, &x);
    D3DXVec3Cross(&y, &z, &x);
    // The axes form the columns, and the last row moves the eye to the origin.
    ExpectMatrixNear(view, Rows({{x.x, y.x, z.x, 0},
                                 {x.y, y.y, z.y, 0},
                                 {x.z, y.z, z.z, 0},
                                 {-D3DXVec3Dot(&x, &eye2), -D3DXVec3Dot(&y, &eye2),
                                  -D3DXVec3Dot(&z, &eye2), 1}}));
    const D3DXVECTOR4 target = Times(D3DXVECTOR4(at2.x, at2.y, at2.z, 1), view);
    EXPECT_NEAR(target.x, 0, 1e-5);
    EXPECT_NEAR(target.y, 0, 1e-5);
    // The target lies straight ahead at its distance from the eye: the offset is (-2, -4, 7), so z
    // is the root of 69, about 8.31.
    EXPECT_NEAR(target.z, std::sqrt(4.0f + 16.0f + 49.0f), 1e-5);
}

TEST(D3dxMath, PerspectiveFovRows) {
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, D3DX_PI / 4, 2.0f, 1.0f, 100.0f);
    // The scale uses half the field of view: 1 / tan(π/8) is about 2.414 for y, and dividing by
    // the aspect ratio of 2 gives about 1.207 for x. q is far / (far - near).
    const float ys = 1.0f / std::tan(D3DX_PI / 8), xs = ys / 2.0f, q = 100.0f / 99.0f;
    ExpectMatrixNear(p, Rows({{xs, 0, 0, 0}, {0, ys, 0, 0}, {0, 0, q, 1}, {0, 0, -q, 0}}));
    // The near plane maps to depth 0, the far plane to 1.
    const D3DXVECTOR4 n = Times(D3DXVECTOR4(0, 0, 1, 1), p);
    const D3DXVECTOR4 f = Times(D3DXVECTOR4(0, 0, 100, 1), p);
    EXPECT_NEAR(n.z / n.w, 0.0f, 1e-6);
    EXPECT_NEAR(f.z / f.w, 1.0f, 1e-6);
}

TEST(D3dxMath, InverseUndoesTheMatrixAndRefusesASingularOne) {
    D3DXMATRIX rx, ry, t, s, m;
    D3DXMatrixRotationX(&rx, 0.7f);
    D3DXMatrixRotationY(&ry, -1.2f);
    D3DXMatrixTranslation(&t, 0, -0.5f, 3);
    D3DXMatrixScaling(&s, 2, 0.5f, 4);
    D3DXMatrixMultiply(&m, &s, &rx);
    D3DXMatrixMultiply(&m, &m, &ry);
    D3DXMatrixMultiply(&m, &m, &t);
    m._14 = 0.25f; // a projective column too, so every cofactor counts

    D3DXMATRIX inv, product, identity;
    float det = 0;
    ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &m), &inv);
    D3DXMatrixIdentity(&identity);
    // Tested on both sides, with a wider tolerance because rounding builds up through the inverse
    // and the product.
    ExpectMatrixNear(*D3DXMatrixMultiply(&product, &m, &inv), identity, 1e-5f);
    ExpectMatrixNear(*D3DXMatrixMultiply(&product, &inv, &m), identity, 1e-5f);

    // Determinant of a plain scale, and no determinant asked for.
    ASSERT_NE(D3DXMatrixInverse(&inv, &det, &s), nullptr);
    // 2 * 0.5 * 4 = 4.
    EXPECT_FLOAT_EQ(det, 4.0f);
    ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &t), nullptr);
    // The inverse of a translation by (0, -0.5, 3) is one by (0, 0.5, -3).
    EXPECT_FLOAT_EQ(inv._42, 0.5f);
    EXPECT_FLOAT_EQ(inv._43, -3.0f);

    // Singular: nullptr, and out is left as it was.
    D3DXMATRIX flat, untouched = Rows({{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}});
    D3DXMatrixScaling(&flat, 1, 0, 1);
    D3DXMATRIX out = untouched;
    EXPECT_EQ(D3DXMatrixInverse(&out, &det, &flat), nullptr);
    // det still held 4 from the scale above, so 0 proves it is written even when the inverse is
    // refused.
    EXPECT_EQ(det, 0.0f);
    ExpectMatrixNear(out, untouched, 0);
}

TEST(D3dxMath, InverseOfTheModelTransformGivesModelSpaceLightAndEye) {
    // World the identity: a direction ignores the model's translation, a point does not.
    D3DXMATRIX translation, inv;
    D3DXMatrixTranslation(&translation, 0, -0.5f, 0);
    ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &translation), nullptr);
    // With w = 0 the fourth row of the inverse adds nothing, so the light is unchanged. The eye
    // has w = 1 and gains 0.5 in y.
    const D3DXVECTOR4 light = Times(D3DXVECTOR4(-0.6f, 2.2f, -2.0f, 0), inv);
    const D3DXVECTOR4 eye = Times(D3DXVECTOR4(0, 0, -2.5f, 1), inv);
    EXPECT_FLOAT_EQ(light.x, -0.6f);
    EXPECT_FLOAT_EQ(light.y, 2.2f);
    EXPECT_FLOAT_EQ(light.z, -2.0f);
    EXPECT_FLOAT_EQ(light.w, 0.0f);
    EXPECT_FLOAT_EQ(eye.y, 0.5f);
    EXPECT_FLOAT_EQ(eye.z, -2.5f);
    EXPECT_FLOAT_EQ(eye.w, 1.0f);
}

TEST(D3dxMath, Vec3Operations) {
    const D3DXVECTOR3 a(-0.5f, -2.0f, 1.0f), zero(0, 0, 0);
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &a);
    EXPECT_NEAR(D3DXVec3Length(&n), 1.0f, 1e-6);
    // Unit length alone would accept a wrong direction; scaling back by the original length must
    // return the original x.
    EXPECT_NEAR(n.x * D3DXVec3Length(&a), a.x, 1e-6);
    // A zero vector has no direction: the result must be zero, not the NaN of a division by zero.
    D3DXVec3Normalize(&n, &zero);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 0.0f);
    D3DXVECTOR3 inPlace = a;
    D3DXVec3Normalize(&inPlace, &inPlace);
    EXPECT_NEAR(D3DXVec3Length(&inPlace), 1.0f, 1e-6);

    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
    D3DXVECTOR3 c;
    D3DXVec3Cross(&c, &x, &y);
    EXPECT_EQ(c.z, 1.0f);
    D3DXVECTOR3 aliased = x;
    // The x component of the result is 0. Stored too early, it would replace the input x of 1 that
    // z = x.x * y.y still needs, and z would come out as 0.
    D3DXVec3Cross(&aliased, &aliased, &y);
    EXPECT_EQ(aliased.x, 0.0f);
    EXPECT_EQ(aliased.z, 1.0f);
    // 0.25 + 4 + 1 = 5.25.
    EXPECT_FLOAT_EQ(D3DXVec3Dot(&a, &a), 5.25f);
    EXPECT_FLOAT_EQ(D3DXVec3Length(&a), std::sqrt(5.25f));
}

TEST(D3dxMath, TransformCoordDividesByWAndNormalIgnoresTranslation) {
    D3DXMATRIX t, p;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    const D3DXVECTOR3 v(1, 1, 1);
    D3DXVECTOR3 out;
    // Treated as a point with w = 1, (1, 1, 1) moves to (2, 3, 4). As a normal below, it skips the
    // translation row and stays put.
    D3DXVec3TransformCoord(&out, &v, &t);
    EXPECT_FLOAT_EQ(out.x, 2);
    EXPECT_FLOAT_EQ(out.z, 4);
    D3DXVec3TransformNormal(&out, &v, &t);
    EXPECT_FLOAT_EQ(out.x, 1);
    EXPECT_FLOAT_EQ(out.z, 1);

    D3DXMatrixPerspectiveFovLH(&p, D3DX_PI / 2, 1.0f, 1.0f, 10.0f);
    // At 90° and aspect 1 the x scale is 1, so x = 10 over w = 10 gives 1. Depth is (10 * 10 - 10)
    // / 9 = 10, and over w also 1.
    const D3DXVECTOR3 far(10, 0, 10);
    D3DXVec3TransformCoord(&out, &far, &p);
    EXPECT_NEAR(out.x, 1.0f, 1e-6); // on the right edge of the frustum
    EXPECT_NEAR(out.z, 1.0f, 1e-6); // on the far plane

    D3DXMATRIX r;
    D3DXMatrixRotationY(&r, D3DX_PI / 2);
    const D3DXVECTOR3 zAxis(0, 0, 1);
    // The z axis picks out the third row, (sin 90°, 0, cos 90°), so it turns onto +x.
    D3DXVec3TransformNormal(&out, &zAxis, &r);
    EXPECT_NEAR(out.x, 1.0f, 1e-6);
    EXPECT_NEAR(out.z, 0.0f, 1e-6);
}

} // namespace
