// Vectors, transforms and quaternions. Products are checked against a plain double
// product to a relative tolerance of 1e-5; values the code copies are checked exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "graphics/Quaternion.h"
#include "graphics/Transform.h"
#include "graphics/Vector.h"

namespace {

constexpr float kTol = 1e-5f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The tolerance is absolute for each component, which suits the unit-sized vectors compared here;
// larger values need a wider one passed in.
void ExpectNear(const CVector& v, const CVector& want, float tol = kTol) {
  EXPECT_NEAR(v.x, want.x, tol);
  EXPECT_NEAR(v.y, want.y, tol);
  EXPECT_NEAR(v.z, want.z, tol);
}

// The tolerance grows with the expected element: 1e-5 where 0 is wanted, 1e-4 where 9 is wanted.
// The added 1 keeps it from shrinking to nothing at zero.
void ExpectMatrixNear(const float* m, const float* want, float tol = kTol) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], want[i], tol * (1.0f + std::fabs(want[i]))) << "element " << i;
}

// The product rule, in double: an affine operand's row 3 counts as (0, 0, 0, 1).
void Reference(float* out, const float* a, bool ap, const float* b, bool bp) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // Elements lie row by row, (r, c) at 4 * r + c. The sum is kept in double and rounded once
      // on storing. out must not overlap a or b, since it is written while they are still being
      // read.
      double sum = 0;
      for (int k = 0; k < 4; ++k) {
        double x = (r == 3 && !ap) ? (k == 3) : a[4 * r + k];
        double y = (k == 3 && !bp) ? (c == 3) : b[4 * k + c];
        sum += x * y;
      }
      out[4 * r + c] = float(sum);
    }
}

// Gives all sixteen elements, row 3 included, uneven values between -3 and 3, so that a misplaced
// or wrongly used element shows. The identity flag has to be cleared by hand because the matrix is
// written directly, and operations with a shortcut for identity would otherwise go by the flag.
void Fill(CTransform& t, float seed) {
  for (int i = 0; i < 16; ++i) t.matrix[i] = std::sin(seed + 1.7f * i) * 3.0f;
  t.identity = false;
}

}  // namespace

// The in-place, copying and three-float forms must agree: a length under 1e-7, a NaN or an
// infinity gives false and a zero vector. The 1e30 case squares to 1e60, far beyond the float
// limit of about 3.4e38, so the length cannot be worked out in float by plain squaring.
TEST(Vector, NormalizeRules) {
  struct Case {
    CVector in;
    bool ok;
    CVector out;
  } cases[] = {
      {{3, 0, 4}, true, {0.6f, 0, 0.8f}},
      {{0, 0, 1e-8f}, false, {0, 0, 0}},
      {{0, 0, 0}, false, {0, 0, 0}},
      {{0, 0, 9.9e-8f}, false, {0, 0, 0}},
      {{0, 0, 1e-7f}, true, {0, 0, 1}},  // the float 1e-7 lies just above the double 1e-7
      {{0, -5, 0}, true, {0, -1, 0}},
      {{kNaN, 1, 1}, false, {0, 0, 0}},
      {{kInf, 1, 1}, false, {0, 0, 0}},
      {{1e30f, 1e30f, 0}, true, {0.70710678f, 0.70710678f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << " " << c.in.y << " " << c.in.z);
    CVector v = c.in;
    EXPECT_EQ(Normalize(v), c.ok);
    ExpectNear(v, c.out);
    // Starts at 9 so that a failure which left the destination alone would be noticed; zeros must
    // be written there too.
    CVector dst{9, 9, 9};
    EXPECT_EQ(NormalizeTo(c.in, dst), c.ok);
    ExpectNear(dst, c.out);
    float x = c.in.x, y = c.in.y, z = c.in.z;
    EXPECT_EQ(Normalize3(x, y, z), c.ok);
    ExpectNear({x, y, z}, c.out);
  }
}

TEST(Vector, NormalizeQuaternionAndScale) {
  float w = 1, x = 1, y = 1, z = 1;
  // Four ones have length 2, hence 0.5 each. The second input, of length 5e-8, falls under the
  // same kind of limit as a vector and is zeroed.
  EXPECT_TRUE(NormalizeQuaternion(w, x, y, z));
  EXPECT_FLOAT_EQ(w, 0.5f);
  EXPECT_FLOAT_EQ(z, 0.5f);
  w = 0, x = 0, y = 5e-8f, z = 0;
  EXPECT_FALSE(NormalizeQuaternion(w, x, y, z));
  EXPECT_EQ(y, 0.0f);

  CVector v{1, -2, 3};
  // Scale works in place and returns the vector itself, so calls can be chained; ScaleTo writes
  // its result to the second argument.
  EXPECT_EQ(&v.Scale(2), &v);
  EXPECT_EQ(v, (CVector{2, -4, 6}));
  CVector out;
  ScaleTo(v, out, 0.5f);
  EXPECT_EQ(out, (CVector{1, -2, 3}));
}

TEST(Vector, NearerPointTieGoesToTheFirst) {
  CVector ref{0, 0, 0};
  struct Case {
    CVector a, b;
    bool first;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, true},   // a tie
      {{0, 0, 2}, {0, 0, -1}, false},
      {{0, 0, 1}, {0, 0, -2}, true},
      {{5, 5, 5}, {5, 5, 5}, true},
  };
  for (const Case& c : cases) {
    // NearerPoint returns a reference to one of its arguments, not a copy, so the test compares
    // addresses. In the last case the points are equal and the address alone tells which was
    // picked. The result is good for as long as the arguments live.
    const CVector& got = NearerPoint(ref, c.a, c.b);
    EXPECT_EQ(&got, c.first ? &c.a : &c.b);
  }
}

TEST(Transform, ResetAndIdentity) {
  CTransform t;
  EXPECT_TRUE(t.identity);
  EXPECT_FALSE(t.projective);
  EXPECT_EQ(t.changeCount, 0u);
  t.scale = {2, 3, 4};
  t.cosX = 1;
  t.Translate(1, 2, 3);
  t.projective = true;
  // Identity puts back the matrix, the scale, the stored cosine and the change count, but keeps
  // projective, which describes the kind of transform and not its present value.
  t.Identity();
  EXPECT_TRUE(t.projective);
  EXPECT_TRUE(t.identity);
  EXPECT_EQ(t.changeCount, 0u);
  EXPECT_EQ(t.scale, (CVector{1, 1, 1}));
  EXPECT_EQ(t.cosX, 0.0f);
  const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(t.GetMatrix(), id, sizeof id), 0);
  CVector s;
  EXPECT_EQ(&t.GetScale(s), &s);
  EXPECT_EQ(s, (CVector{1, 1, 1}));
  // The pointer leads to the member itself, so it follows later changes, whereas GetScale fills
  // the caller's vector.
  EXPECT_EQ(t.GetTranslation(), &t.translation);
}

// A scale of ones on an identity matrix is skipped altogether: the flag stays set and the change
// is not counted. Any other scale, zero included, is written to the diagonal, clears the flag and
// counts once, while element (3, 3) stays 1.
TEST(Transform, ApplyScaleIdentityFastPath) {
  struct Case {
    CVector scale;
    bool staysIdentity;
  } cases[] = {{{1, 1, 1}, true}, {{2, 1, 1}, false}, {{1, 1, 0.5f}, false}, {{0, 0, 0}, false}};
  for (const Case& c : cases) {
    CTransform t;
    t.scale = c.scale;
    t.ApplyScale();
    EXPECT_EQ(t.identity, c.staysIdentity);
    EXPECT_EQ(t.changeCount, c.staysIdentity ? 0u : 1u);
    EXPECT_EQ(t.M(0, 0), c.scale.x);
    EXPECT_EQ(t.M(1, 1), c.scale.y);
    EXPECT_EQ(t.M(2, 2), c.scale.z);
    EXPECT_EQ(t.M(3, 3), 1.0f);
  }
  // Slot 5 sets the destination's scale and applies it the same way.
  CTransform source, dest;
  source.Scale(1, 1, 1, &dest);
  EXPECT_TRUE(dest.identity);
  source.Scale(2, 3, 4, &dest);
  EXPECT_FALSE(dest.identity);
  EXPECT_EQ(dest.scale, (CVector{2, 3, 4}));
  EXPECT_EQ(dest.M(2, 2), 4.0f);
}

TEST(Transform, ApplyScaleTranslationAndRotationsPostMultiply) {
  // Each operation on a non-identity matrix must equal M times its elementary matrix;
  // an affine transform keeps row 3 whatever it holds.
  for (bool projective : {false, true}) {
    for (int op = 0; op < 5; ++op) {
      SCOPED_TRACE(testing::Message() << "projective " << projective << " op " << op);
      CTransform t;
      Fill(t, 0.3f + op);
      t.projective = projective;
      float before[16];
      // The operation overwrites t.matrix, so the left operand of the expected product has to be
      // saved first.
      std::memcpy(before, t.matrix, sizeof before);
      CTransform e;
      e.Reset(false);
      float c = std::cos(0.7f), s = std::sin(0.7f);
      // Each case sets the stored fields, calls the operation that reads them, and builds the
      // matching elementary matrix in e. Multiplying on the right works along the transform's own
      // axes: translation (4, -5, 6) adds 4 times column 0, -5 times column 1 and 6 times column 2
      // to column 3. The rotation about y has its minus sign below the diagonal, those about x and
      // z above it.
      switch (op) {
        case 0:
          t.scale = {2, -3, 0.5f};
          t.ApplyScale();
          e.M(0, 0) = 2, e.M(1, 1) = -3, e.M(2, 2) = 0.5f;
          break;
        case 1:
          t.translation = {4, -5, 6};
          t.ApplyTranslation();
          e.M(0, 3) = 4, e.M(1, 3) = -5, e.M(2, 3) = 6;
          break;
        case 2:
          t.cosY = c, t.sinY = s;
          t.ApplyRotationY();
          e.M(0, 0) = c, e.M(0, 2) = s, e.M(2, 0) = -s, e.M(2, 2) = c;
          break;
        case 3:
          t.cosX = c, t.sinX = s;
          t.ApplyRotationX();
          e.M(1, 1) = c, e.M(1, 2) = -s, e.M(2, 1) = s, e.M(2, 2) = c;
          break;
        case 4:
          t.cosZ = c, t.sinZ = s;
          t.ApplyRotationZ();
          e.M(0, 0) = c, e.M(0, 1) = -s, e.M(1, 0) = s, e.M(1, 1) = c;
          break;
      }
      float want[16];
      // Both operands are passed as projective so that every element counts as stored. For an
      // affine t this leaves rows 0 to 2 right, as e's own row 3 is (0, 0, 0, 1), and row 3 is
      // then put back to what it was.
      Reference(want, before, true, e.matrix, true);
      if (!projective)
        for (int i = 12; i < 16; ++i) want[i] = before[i];
      ExpectMatrixNear(t.matrix, want);
      EXPECT_EQ(t.changeCount, 1u);
    }
  }
}

TEST(Transform, RotationsOnIdentityWriteTheirElements) {
  float c = 0.6f, s = 0.8f;
  CTransform y, x, z;
  y.cosY = c, y.sinY = s, y.ApplyRotationY();
  x.cosX = c, x.sinX = s, x.ApplyRotationX();
  z.cosZ = c, z.sinZ = s, z.ApplyRotationZ();
  const float wantY[16] = {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1};
  const float wantX[16] = {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1};
  const float wantZ[16] = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Compared byte for byte: on an identity matrix the sine and cosine are copied or negated
  // without arithmetic that could round, and the zeros must be positive zeros.
  EXPECT_EQ(std::memcmp(y.matrix, wantY, sizeof wantY), 0);
  EXPECT_EQ(std::memcmp(x.matrix, wantX, sizeof wantX), 0);
  EXPECT_EQ(std::memcmp(z.matrix, wantZ, sizeof wantZ), 0);
  for (CTransform* t : {&x, &y, &z}) {
    EXPECT_FALSE(t->identity);
    EXPECT_EQ(t->changeCount, 1u);
  }
}

TEST(Transform, TranslationOperations) {
  CTransform t;
  t.translation = {1, 2, 3};
  t.ApplyTranslation();
  EXPECT_EQ(t.M(0, 3), 1.0f);
  EXPECT_EQ(t.M(2, 3), 3.0f);
  EXPECT_FALSE(t.identity);
  t.Translate(CVector{10, 10, 10});
  t.Translate(1, 1, 1);
  // The upper part is still the identity, so moves simply add up: 2 + 10 + 1 = 13.
  EXPECT_EQ(t.M(1, 3), 13.0f);
  EXPECT_EQ(t.translation, (CVector{1, 2, 3}));  // Translate leaves the stored one
  t.SetTranslation(7, 8, 9);
  EXPECT_EQ(t.translation, (CVector{7, 8, 9}));
  // SetTranslation replaces column 3 where Translate adds to it: element (0, 3) goes from 12 to 7,
  // not to 19. It also updates the stored translation.
  EXPECT_EQ(t.M(0, 3), 7.0f);
  // One for ApplyTranslation, two for the Translate calls and one for SetTranslation.
  EXPECT_EQ(t.changeCount, 4u);
}

TEST(Transform, ChangeCounterWraps) {
  CTransform t;
  // The counter is unsigned, so the step past its largest value is well defined and gives 0. Two
  // readings can be compared for a difference but not for which is later.
  t.changeCount = 4294967295u;
  t.Translate(1, 0, 0);
  EXPECT_EQ(t.changeCount, 0u);
}

TEST(Transform, ConcatenateProductRule) {
  struct Case {
    bool ap, bp;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ap << c.bp);
    CTransform a, b, result;
    Fill(a, 1.0f);
    Fill(b, 2.0f);
    a.projective = c.ap;
    b.projective = c.bp;
    // A marker value, so that a row 3 left alone can be told from one that was computed.
    for (int i = 0; i < 16; ++i) result.matrix[i] = 99.0f;
    result.scale = {5, 6, 7};
    result.translation = {1, 2, 3};
    result.cosZ = 0.25f;
    a.Concatenate(result, b);
    float want[16];
    Reference(want, a.matrix, c.ap, b.matrix, c.bp);
    // Two affine operands give an affine result, whose row 3 is not written. If either is
    // projective the whole matrix is computed and the result becomes projective; with an affine a,
    // for instance, row 3 of the result is b's row 3.
    if (!c.ap && !c.bp)
      for (int i = 12; i < 16; ++i) want[i] = 99.0f;  // row 3 as it was
    ExpectMatrixNear(result.matrix, want);
    EXPECT_EQ(result.projective, c.ap || c.bp);
    EXPECT_FALSE(result.identity);
    EXPECT_EQ(result.changeCount, 1u);
    // The product goes into the matrix alone. The stored scale, translation and cosine keep their
    // old values and so need not describe the matrix any longer.
    EXPECT_EQ(result.scale, (CVector{5, 6, 7}));
    EXPECT_EQ(result.translation, (CVector{1, 2, 3}));
    EXPECT_EQ(result.cosZ, 0.25f);

    // PostMultiply is the same product into this, and may take this as its operand.
    CTransform p = a;
    p.PostMultiply(b);
    // Rows 0 to 2 of want still hold from above. Row 3 differs, since here the destination is a
    // copy of a and keeps a's row, not the 99s.
    if (!c.ap && !c.bp)
      for (int i = 12; i < 16; ++i) want[i] = a.matrix[i];
    ExpectMatrixNear(p.matrix, want);
    EXPECT_EQ(p.projective, c.ap || c.bp);
    CTransform sq = a;
    // The operand is also the destination, so an element written too early would spoil the ones
    // computed after it.
    sq.PostMultiply(sq);
    float wantSq[16];
    Reference(wantSq, a.matrix, c.ap, a.matrix, c.ap);
    if (!c.ap)
      for (int i = 12; i < 16; ++i) wantSq[i] = a.matrix[i];
    ExpectMatrixNear(sq.matrix, wantSq);
  }
}

TEST(Transform, MultiplyHelpers) {
  CTransform a, b;
  Fill(a, 0.5f);
  Fill(b, 4.0f);
  float want[16], got[16];
  // The helpers take bare arrays with no projective flag, so they multiply all four rows as
  // stored.
  Reference(want, a.matrix, true, b.matrix, true);
  Multiply4x4(got, a.matrix, b.matrix);
  ExpectMatrixNear(got, want);
  float inPlace[16];
  std::memcpy(inPlace, a.matrix, sizeof inPlace);
  Multiply4x4InPlace(inPlace, b.matrix);
  ExpectMatrixNear(inPlace, want);
  Reference(want, a.matrix, true, a.matrix, true);
  std::memcpy(inPlace, a.matrix, sizeof inPlace);
  Multiply4x4InPlace(inPlace, inPlace);  // squaring
  ExpectMatrixNear(inPlace, want);
}

TEST(Transform, TransformPointIgnoresRow3) {
  CTransform t;
  Fill(t, 3.0f);
  for (bool projective : {false, true}) {
    t.projective = projective;
    CVector out;
    t.TransformPoint(1, 2, 3, out);
    for (int r = 0; r < 3; ++r) {
      // The point counts as (x, y, z, 1), and there is no division by a fourth component even when
      // the transform is projective. The tolerance is ten times wider because the sums can reach
      // about 3 * (1 + 2 + 3 + 1) = 21.
      float want = t.M(r, 0) * 1 + t.M(r, 1) * 2 + t.M(r, 2) * 3 + t.M(r, 3);
      EXPECT_NEAR((&out.x)[r], want, kTol * 10);
    }
  }
}

TEST(Transform, TransposeAndGetTranspose) {
  CTransform t;
  Fill(t, 1.5f);
  t.changeCount = 5;
  CTransform u = t;
  u.Transpose();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(u.M(r, c), t.M(c, r));
  // Transposing does not count as a change, either in place or into another transform, so
  // changeCount cannot be used to notice it.
  EXPECT_EQ(u.changeCount, 5u);
  CTransform out;
  out.changeCount = 3;
  out.scale = {2, 2, 2};
  t.GetTranspose(out);
  EXPECT_EQ(std::memcmp(out.matrix, u.matrix, sizeof u.matrix), 0);
  EXPECT_FALSE(out.identity);
  EXPECT_EQ(out.changeCount, 3u);
  EXPECT_EQ(out.scale, (CVector{2, 2, 2}));
}

TEST(Transform, Invert3x3) {
  CTransform t;
  t.scale = {2, 0.5f, 3};
  t.cosZ = std::cos(0.9f), t.sinZ = std::sin(0.9f);
  t.cosX = std::cos(-0.4f), t.sinX = std::sin(-0.4f);
  t.translation = {5, -6, 7};
  // Each call multiplies on the right, so a point is scaled first, then turned about x, then about
  // z, and moved last.
  t.ApplyTranslation();
  t.ApplyRotationZ();
  t.ApplyRotationX();
  t.ApplyScale();
  CTransform inv;
  inv.changeCount = 11;
  inv.M(3, 0) = 42;
  ASSERT_TRUE(t.Invert3x3(inv));
  EXPECT_EQ(inv.changeCount, 11u);
  EXPECT_TRUE(inv.identity);  // flags untouched
  // The 42 put there beforehand must be gone: a successful inversion writes row 3 as (0, 0, 0, 1).
  EXPECT_EQ(inv.M(3, 0), 0.0f);
  EXPECT_EQ(inv.M(3, 3), 1.0f);
  CVector p{1.5f, -2.0f, 0.25f}, q, back;
  t.TransformPoint(p.x, p.y, p.z, q);
  // Going there and back returns the point, so the inverse undoes the translation as well as the
  // 3x3 part. It also shows that TransformPoint uses the matrix even while inv's identity flag is
  // set.
  inv.TransformPoint(q.x, q.y, q.z, back);
  ExpectNear(back, p, 1e-4f);

  // Inputs that must be refused. In "dependent rows" the second row is twice the first. In "beyond
  // floats" the determinant is not zero mathematically, but the inverse would need 1e39, more than
  // a float can hold.
  struct Singular {
    const char* what;
    float m[9];
  } singular[] = {
      {"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"dependent rows", {1, 2, 3, 2, 4, 6, 0, 0, 1}},
      {"flat", {1, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"beyond floats", {1e-39f, 0, 0, 0, 1e-39f, 0, 0, 0, 1e-39f}},
      {"not a number", {kNaN, 0, 0, 0, 1, 0, 0, 0, 1}},
  };
  for (const Singular& s : singular) {
    SCOPED_TRACE(s.what);
    // m keeps the identity flag it was made with, so the refusal has to come from the elements and
    // not from the flag.
    CTransform m;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m.M(r, c) = s.m[3 * r + c];
    m.M(0, 3) = 1;
    CTransform out;
    Fill(out, 7.0f);
    CTransform saved = out;
    EXPECT_FALSE(m.Invert3x3(out));
    // A failed inversion leaves the destination as it was, so a caller may keep using its old
    // contents.
    EXPECT_EQ(std::memcmp(out.matrix, saved.matrix, sizeof saved.matrix), 0);
  }
}

TEST(Transform, DestroyThroughTheSlotDeletesTheObject) {
  struct Watched : CTransform {
    explicit Watched(bool* gone) : gone(gone) {}
    ~Watched() override { *gone = true; }
    bool* gone;
  };
  bool gone = false;
  CTransform* t = new Watched(&gone);
  // Destroy deletes the object through its virtual destructor, so it is meant for one made with
  // new, and t must not be deleted or used afterwards.
  EXPECT_EQ(t->Destroy(), 0);
  EXPECT_TRUE(gone);
}

namespace {

// A rotation by angle about a unit axis, in the quaternion convention of ToMatrix.
CTransform AxisAngle(CVector axis, float angle) {
  Normalize(axis);
  // The quaternion holds the half angle: a quarter turn about z is w = cos(45 degrees) = 0.7071
  // and z = 0.7071. The axis must be of unit length for the quaternion to be so.
  CQuaternion q{std::cos(angle / 2), axis.x * std::sin(angle / 2), axis.y * std::sin(angle / 2),
                axis.z * std::sin(angle / 2)};
  CTransform t;
  q.ToMatrix(t);
  return t;
}

}  // namespace

// In a half turn the diagonal sums to -1, and as 4w^2 = 1 + that sum, w is 0 and cannot be divided
// by to find the other parts. They must come from the diagonal and the symmetric pairs: for x+y,
// m01 + m10 = 2 = 4xy, so x = y = 0.7071.
TEST(Quaternion, HalfTurnsAndIdentity) {
  struct Case {
    const char* what;
    float diagonal[3];
    float off[6];  // m01, m02, m10, m12, m20, m21
    CQuaternion want;
  } cases[] = {
      {"half turn about x", {1, -1, -1}, {0, 0, 0, 0, 0, 0}, {0, 1, 0, 0}},
      {"half turn about y", {-1, 1, -1}, {0, 0, 0, 0, 0, 0}, {0, 0, 1, 0}},
      {"half turn about z", {-1, -1, 1}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 1}},
      {"half turn about x+y", {0, 0, -1}, {1, 0, 1, 0, 0, 0}, {0, 0.70710678f, 0.70710678f, 0}},
      {"half turn about y+z", {-1, 0, 0}, {0, 0, 0, 1, 0, 1}, {0, 0, 0.70710678f, 0.70710678f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTransform t;
    t.M(0, 0) = c.diagonal[0], t.M(1, 1) = c.diagonal[1], t.M(2, 2) = c.diagonal[2];
    t.M(0, 1) = c.off[0], t.M(0, 2) = c.off[1], t.M(1, 0) = c.off[2];
    t.M(1, 2) = c.off[3], t.M(2, 0) = c.off[4], t.M(2, 1) = c.off[5];
    CQuaternion q;
    q.FromMatrix(t);
    EXPECT_EQ(q.w, 0.0f);
    EXPECT_NEAR(q.x, c.want.x, kTol);
    EXPECT_NEAR(q.y, c.want.y, kTol);
    EXPECT_NEAR(q.z, c.want.z, kTol);
  }
  CTransform t;
  Fill(t, 2.0f);
  float before[16];
  std::memcpy(before, t.matrix, sizeof before);
  t.changeCount = 9;
  // ToMatrix writes the upper 3x3 part and nothing else, so a translation already in the matrix
  // survives, and the change is not counted.
  CQuaternion{1, 0, 0, 0}.ToMatrix(t);
  const float id3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(t.M(r, c), id3[3 * r + c]);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(t.M(r, 3), before[4 * r + 3]);  // column 3 kept
  for (int c = 0; c < 3; ++c) EXPECT_EQ(t.M(3, c), before[12 + c]);     // row 3 kept
  EXPECT_EQ(t.changeCount, 9u);
  EXPECT_FALSE(t.identity);
}

TEST(Quaternion, FromMatrixInvertsToMatrix) {
  struct Case {
    CVector axis;
    float angle;
  } cases[] = {{{0, 0, 1}, 0.3f},  {{1, 0, 0}, 2.0f},   {{1, 2, 3}, 1.0f},
               {{-1, 1, 0}, 3.1f}, {{0, 1, 0}, -0.01f}, {{1, 1, 1}, 3.14159265f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    CTransform t = AxisAngle(c.axis, c.angle);
    CQuaternion q;
    q.FromMatrix(t);
    EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, kTol);
    CTransform back;
    q.ToMatrix(back);
    // The round trip is compared as matrices because q and -q stand for the same rotation. The
    // angles 3.1 and pi bring w close to 0, and -0.01 brings the vector part close to 0.
    ExpectMatrixNear(back.matrix, t.matrix, 1e-4f);
  }
}

TEST(Quaternion, SlerpSegment) {
  // Equal orientations: theta 0 and no evaluation.
  CTransform a = AxisAngle({1, 2, 0}, 0.8f);
  SlerpSegment same = InitSlerpSeg(a, a);
  EXPECT_EQ(same.theta, 0.0f);
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 2.0f}) {
    // With theta 0 there is no arc to divide up, so Evaluate declines for any t, even one past the
    // end. current still holds the starting orientation, which the caller can use.
    EXPECT_FALSE(same.Evaluate(t));
    CQuaternion start;
    start.FromMatrix(a);
    EXPECT_EQ(same.current.w, start.w);
  }

  // A quarter turn about z: halfway is an eighth turn, the ends are the ends.
  CTransform from = AxisAngle({0, 0, 1}, 0.0f), to = AxisAngle({0, 0, 1}, 1.5707963f);
  SlerpSegment seg = InitSlerpSeg(from, to);
  EXPECT_NEAR(seg.theta, 0.78539816f, kTol);  // half the rotation angle
  struct Step {
    float t, angle;
  } steps[] = {{0.0f, 0.0f}, {0.5f, 0.78539816f}, {1.0f, 1.5707963f}, {0.25f, 0.39269908f}};
  // The steps are out of order on purpose of the check: 0.25 after 1 must come out right, so each
  // evaluation works from the ends and not from the previous result.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.t);
    ASSERT_TRUE(seg.Evaluate(s.t));
    EXPECT_NEAR(seg.current.w, std::cos(s.angle / 2), kTol);
    EXPECT_NEAR(seg.current.z, std::sin(s.angle / 2), kTol);
  }
  EXPECT_FALSE(seg.Evaluate(std::numeric_limits<float>::quiet_NaN()));

  // Three quarters of a turn the other way is the shorter arc of a quarter turn back.
  CTransform far = AxisAngle({0, 0, 1}, 4.712389f);
  SlerpSegment shorter = InitSlerpSeg(from, far);
  // Three quarters of a turn has w = cos(135 degrees) = -0.7071. The negated quaternion is the
  // same orientation with w = 0.7071, which lies 0.7854 from the start instead of 2.356.
  EXPECT_NEAR(shorter.theta, 0.78539816f, 1e-4f);
  ASSERT_TRUE(shorter.Evaluate(0.5f));
  CTransform mid;
  shorter.current.ToMatrix(mid);
  CTransform want = AxisAngle({0, 0, 1}, -0.78539816f);
  ExpectMatrixNear(mid.matrix, want.matrix, 1e-4f);

  // Nearly equal orientations (theta under 0.001) count as equal.
  SlerpSegment close = InitSlerpSeg(from, AxisAngle({0, 0, 1}, 0.0015f));
  // A turn of 0.0015 is a theta of 0.00075, under the limit, and is stored as exactly 0, so such a
  // segment behaves like the equal one above.
  EXPECT_EQ(close.theta, 0.0f);
}
