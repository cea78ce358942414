// Plane geometry of the volume unit: list sharing, areas, angles, point in polygon, crossings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/volume/VolumeModels.h"
#include "volume/UVolume.h"

using namespace UVolume;
using volumetest::P;

namespace {

// c is set to 99 so that the crossing test can check that the line routine clears it to 0 in its
// result.
UVolume::tptLinha L(Extended e, Extended n) {
  UVolume::tptLinha p;
  p.e = e;
  p.n = n;
  p.c = 99;
  return p;
}

// Quiet NaN at Extended precision, used as a point or segment end that no geometric test may
// accept.
const Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();

}  // namespace

TEST(Tpontos, AssignmentSharesPointsLengthChangeDetaches) {
  Tpontos a{P(0, 0), P(1, 0), P(1, 1)};
  // The copy shares the other list's array instead of holding its own, so Shares holds at once and
  // element writes go both ways.
  Tpontos b = a;
  ASSERT_TRUE(b.Shares(a));
  b[1].z = 7;
  EXPECT_EQ(a[1].z, 7);  // an element write is seen through both names

  b.Append(P(0, 1));  // a length change leaves b with a private array
  EXPECT_FALSE(b.Shares(a));
  EXPECT_EQ(a.Length(), 3);
  EXPECT_EQ(b.Length(), 4);
  b[0].x = 5;
  EXPECT_EQ(a[0].x, 0);

  Tpontos c = a;
  // Shrinking is a length change too, so c detaches and a keeps its three points.
  c.SetLength(1);
  EXPECT_EQ(a.Length(), 3);

  Tpontos d = a;
  d.Clear();  // emptying one name never empties the others
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(a.Length(), 3);

  // copiaArea always gives a private array, yet it carries the z = 7 written earlier through b.
  Tpontos e = copiaArea(a);
  EXPECT_FALSE(e.Shares(a));
  e[2].y = -3;
  EXPECT_EQ(a[2].y, 1);
  EXPECT_EQ(e[1].z, 7);

  // Appending an element of the list to itself.
  Tpontos f{P(2, 3)};
  // The argument refers into the very array that Append grows; the test checks that the appended
  // copy still reads y = 3.
  f.Append(f[0]);
  EXPECT_EQ(f.Length(), 2);
  EXPECT_EQ(f[1].y, 3);
}

TEST(Geometry, AreaOfBothOrientationsClosedOrOpen) {
  struct Case {
    const char* name;
    Tpontos pts;
    Extended area;
  } cases[] = {
      {"square ccw closed", {P(0, 0), P(1, 0), P(1, 1), P(0, 1), P(0, 0)}, 1},
      {"square ccw open", {P(0, 0), P(1, 0), P(1, 1), P(0, 1)}, 1},
      {"square cw closed", {P(0, 0), P(0, 1), P(1, 1), P(1, 0), P(0, 0)}, 1},
      {"square cw open", {P(0, 0), P(0, 1), P(1, 1), P(1, 0)}, 1},
      {"L shape", {P(0, 0), P(2, 0), P(2, 1), P(1, 1), P(1, 2), P(0, 2), P(0, 0)}, 3},
      {"far from origin", {P(512000, 7450000), P(512010, 7450000), P(512010, 7450010), P(512000, 7450010)}, 100},
      {"two points", {P(0, 0), P(3, 4)}, 0},
      {"collinear", {P(0, 0), P(1, 1), P(2, 2)}, 0},
      {"empty", {}, 0},
  };
  // Orientation and closure must not change the result: the clockwise, counter-clockwise, open and
  // closed squares all give 1, and fewer than three distinct directions give 0.
  for (const Case& c : cases) EXPECT_NEAR(Calcula_Area(c.pts), c.area, 1e-9) << c.name;
}

TEST(Geometry, AzimuthClockwiseFromNorthAndPolarInverse) {
  // (y, x) pairs: 0 north, 90 east, 180 south, 270 west.
  struct Case {
    Extended dx, dy, az;
  } cases[] = {
      {0, 0, 0},   {0, 1, 0},     {1, 0, 90},     {0, -1, 180},  {-1, 0, 270},
      {1, 1, 45},  {1, -1, 135},  {-1, -1, 225},  {-1, 1, 315},  {std::sqrt(3.0L), 1, 60},
  };
  for (const Case& c : cases) {
    // Arguments go in (y, x) order here, so the point lies dy north and dx east of (x 20, y 10);
    // e.g. dx = √3, dy = 1 gives 60°.
    const Extended a = UVolume::azimute(10, 20, 10 + c.dy, 20 + c.dx);
    EXPECT_NEAR(a, c.az, 1e-12) << c.dx << "," << c.dy;
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 360);
    // A zero vector has no direction, so only its azimuth of 0 is checked; the other cases rebuild
    // the point with polar as a round trip.
    if (c.dx != 0 || c.dy != 0) {
      const TPonto q = UVolume::polar(P(20, 10), a, UVolume::distance(0, 0, c.dx, c.dy));
      EXPECT_NEAR(q.x, 20 + c.dx, 1e-12);
      EXPECT_NEAR(q.y, 10 + c.dy, 1e-12);
    }
  }
  // (x, y) pairs measure from +x toward +y.
  EXPECT_NEAR(UVolume::azimute(0, 0, 1, 1), 45, 1e-12);
  EXPECT_NEAR(UVolume::azimute(0, 0, 0, 1), 90, 1e-12);
}

TEST(Geometry, SignedDistanceIsPositiveToTheRight) {
  struct Case {
    Extended px, py, s;
  } cases[] = {{1, 0.5, 1}, {-2, 0.5, -2}, {0, 7, 0}};
  for (const Case& c : cases) {
    // Against the line from (0,0) to (0,1) the signed distance equals px: (1, 0.5) gives 1 and
    // (-2, 0.5) gives -2. (0, 7) lies past the segment's end yet gives 0, so the measure is to the
    // whole line.
    EXPECT_NEAR(Retapt3(P(0, 0), P(0, 1), P(c.px, c.py)), c.s, 1e-15);
    EXPECT_NEAR(retapt(L(0, 0), L(0, 1), L(c.px, c.py)), c.s, 1e-15);
  }
  // A 3-4-5 right triangle, so both routines must give 5.
  EXPECT_NEAR(dist2pt(P(1, 1), P(4, 5)), 5, 1e-15);
  EXPECT_NEAR(dist2pt3(P(1, 1), P(4, 5)), 5, 1e-15);
}

TEST(Geometry, PointInPolygonHalfOpenRule) {
  const Tpontos sq{P(0, 0), P(1, 0), P(1, 1), P(0, 1), P(0, 0)};
  struct Case {
    Extended x, y;
    bool in;
    const char* why;
  } cases[] = {
      {0.5, 0.5, true, "inside"},
      {1, 1, true, "on a vertex"},
      {0, 0, true, "on the first vertex"},
      {0, 0.5, false, "left edge: the crossing must lie strictly left"},
      {1, 0.5, true, "right edge"},
      {0.5, 1, false, "horizontal top edge never straddles"},
      {0.5, 0, true, "bottom edge"},
      {2, 0.5, false, "outside to the right"},
      {-1, 0.5, false, "outside to the left"},
      {0.5, 2, false, "outside above"},
      {kNaN, kNaN, false, "NaN point"},
  };
  // With 4 edges the closing point is the fifth element, and the cases pin which boundary points
  // count as inside.
  for (const Case& c : cases) EXPECT_EQ(pontointerno(sq, P(c.x, c.y), 4), c.in) << c.why;
  // An edge count beyond the list never reads past it.
  EXPECT_TRUE(pontointerno(sq, P(0.5, 0.5), 40));
  // An empty list is never entered, whatever edge count is passed.
  EXPECT_FALSE(pontointerno(Tpontos(), P(0.5, 0.5), 3));
}

TEST(Geometry, SegmentCrossings) {
  struct Case {
    const char* name;
    TPonto a, b, c, d;
    bool found;
    Extended x, y;
  } cases[] = {
      {"plain crossing", P(0, 0), P(4, 0), P(1, -1), P(1, 1), true, 1, 0},
      {"diagonals of a square (same fraction)", P(0, 0), P(1, 1), P(1, 0), P(0, 1), true, 0.5, 0.5},
      {"shared start", P(0, 0), P(1, 0), P(0, 0), P(0, 1), true, 0, 0},
      {"shared end B=D", P(0, 0), P(1, 0), P(0, 1), P(1, 0), true, 1, 0},
      {"same segment reversed: B wins", P(0, 0), P(1, 0), P(1, 0), P(0, 0), true, 1, 0},
      {"ends within 1e-7", P(0, 0), P(1, 0), P(0.5e-7, 0.5e-7), P(0, 1), true, 0, 0},
      {"touching at the far end (ua = 1)", P(0, 0), P(1, 0), P(1, -1), P(1, 1), true, 1, 0},
      {"other touches inside (ub = 0)", P(0, 0), P(2, 0), P(1, 0), P(1, 1), true, 1, 0},
      {"collinear overlap without shared end", P(0, 0), P(2, 0), P(1, 0), P(3, 0), false, 0, 0},
      {"parallel", P(0, 0), P(1, 0), P(0, 1), P(1, 1), false, 0, 0},
      {"lines cross beyond the segment", P(0, 0), P(1, 0), P(2, -1), P(2, 1), false, 0, 0},
      {"NaN end", P(0, 0), P(kNaN, kNaN), P(1, -1), P(1, 1), false, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case runs through inters on points, inters2, and inters on line records, and all three
    // must agree.
    for (int which = 0; which < 3; ++which) {
      SCOPED_TRACE(std::string(c.name) + " / routine " + std::to_string(which));
      bool found;
      Extended x, y;
      if (which == 2) {
        const UVolume::tptLinha r = inters(L(c.a.x, c.a.y), L(c.b.x, c.b.y), L(c.c.x, c.c.y), L(c.d.x, c.d.y));
        found = r.t;
        x = r.e;
        y = r.n;
        // Line records report est 0 for a crossing and 3 for none.
        EXPECT_EQ(r.est, found ? 0 : 3);
        EXPECT_EQ(r.c, 0);
      } else {
        const TPonto r = which == 0 ? inters(c.a, c.b, c.c, c.d) : inters2(c.a, c.b, c.c, c.d);
        found = r.fora;
        x = r.x;
        y = r.y;
      }
      EXPECT_EQ(found, c.found);
      if (c.found) {
        EXPECT_NEAR(x, c.x, 1e-12);
        EXPECT_NEAR(y, c.y, 1e-12);
      } else {
        // When there is no crossing, both coordinates hold kSemIntersecao rather than a partial
        // result.
        EXPECT_EQ(x, static_cast<Extended>(kSemIntersecao));
        EXPECT_EQ(y, static_cast<Extended>(kSemIntersecao));
      }
    }
  }
}

TEST(Geometry, TriangleCentres) {
  // For legs 4 and 3 with hypotenuse 5, the inradius is (3 + 4 − 5) / 2 = 1, so the incenter is
  // (1, 1).
  const TPonto i = Incenter(0, 0, 4, 0, 0, 3);
  EXPECT_NEAR(i.x, 1, 1e-12);
  EXPECT_NEAR(i.y, 1, 1e-12);
  // The centroid is the mean of the corners: (0 + 3 + 0) / 3 = 1 and (0 + 0 + 6) / 3 = 2.
  const TPonto g = Centroid(0, 0, 3, 0, 0, 6);
  EXPECT_NEAR(g.x, 1, 1e-15);
  EXPECT_NEAR(g.y, 2, 1e-15);
  // Three coinciding corners give NaN, which no polygon contains.
  const TPonto n = Incenter(1, 1, 1, 1, 1, 1);
  EXPECT_TRUE(std::isnan(n.x));
  const Tpontos sq{P(0, 0), P(2, 0), P(2, 2), P(0, 2), P(0, 0)};
  EXPECT_FALSE(pontointerno(sq, n, 4));
}
