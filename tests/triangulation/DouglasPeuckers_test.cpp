#include "triangulation/DouglasPeuckers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pts = std::vector<TPointFloat3D>;

struct Case {
  std::string name;
  double tol;
  Pts in;
  Pts expected;
};

bool Same(const TPointFloat3D& a, const TPointFloat3D& b) {
  return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

TEST(PolySimplifyFloat3D, KeepsTheExpectedPoints) {
  const Pts square{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
  const std::vector<Case> cases{
      {"two points stay", 0.0001, {{0, 0, 0}, {5, 5, 5}}, {{0, 0, 0}, {5, 5, 5}}},
      {"collinear middle dropped", 0.0001, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}, {{0, 0, 0}, {2, 2, 0}}},
      // Exactly the tolerance away is dropped (strict comparison); a little more stays.
      {"at tolerance dropped", 0.0001, {{0, 0, 0}, {0.5, 0.0001, 0}, {1, 0, 0}}, {{0, 0, 0}, {1, 0, 0}}},
      {"above tolerance kept", 0.0001,
       {{0, 0, 0}, {0.5, 0.00011, 0}, {1, 0, 0}},
       {{0, 0, 0}, {0.5, 0.00011, 0}, {1, 0, 0}}},
      // Closed ring: the chord has length 0, every point is measured from the start.
      {"closed square keeps corners", 0.0001, square, square},
      {"repeated point dropped", 0.0001,
       {{0, 0, 0}, {3, 4, 0}, {3, 4, 0}, {6, 0, 0}},
       {{0, 0, 0}, {3, 4, 0}, {6, 0, 0}}},
      {"elevation counts", 0.0001, {{0, 0, 0}, {1, 0, 1}, {2, 0, 0}}, {{0, 0, 0}, {1, 0, 1}, {2, 0, 0}}},
      // Points 1 and 2 are equally far from the chord: the first wins, and then 2 lies
      // within 0.5 of the chord 1-3 and goes.
      {"tie keeps first", 0.5,
       {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}},
       {{0, 0, 0}, {1, 1, 0}, {3, 0, 0}}},
      {"points beyond the chord ends", 0.0001,
       {{0, 0, 0}, {-1, 0, 0}, {2, 0, 0}, {1, 0, 0}},
       {{0, 0, 0}, {-1, 0, 0}, {2, 0, 0}, {1, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pts out;
    const int32_t m = PolySimplifyFloat3D(c.tol, c.in, out);
    ASSERT_EQ(m, static_cast<int32_t>(c.expected.size()));
    EXPECT_GE(out.size(), c.in.size());
    for (int32_t i = 0; i < m; ++i) EXPECT_TRUE(Same(out[i], c.expected[i])) << "position " << i;
  }
}

TEST(PolySimplifyFloat3D, FewerThanTwoPointsWriteNothing) {
  for (const Pts& in : {Pts{}, Pts{{1, 2, 3}}}) {
    Pts out{{9, 9, 9}};
    EXPECT_EQ(PolySimplifyFloat3D(0.0001, in, out), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(Same(out[0], {9, 9, 9}));
  }
}

}  // namespace
