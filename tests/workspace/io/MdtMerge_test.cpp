#include <gtest/gtest.h>

#include <random>

#include "volume/UVolume.h"
#include "workspace/io/MdtFile.h"

// The corner merge of the older model format equals the volume unit's corner search, used
// the way the conversion uses it: each corner either names an earlier one or stays its own.
TEST(MdtMerge, EqualsTheVolumeUnitsCornerSearch) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> cell(0, 12);
  std::uniform_int_distribution<int> jitter(-9, 9);
  for (int round = 0; round < 10; ++round) {
    std::vector<io::WorldPoint> corners;
    UVolume::tptLinhas list(1);  // numbered from 1
    for (int k = 0; k < 300; ++k) {
      io::WorldPoint p{350000.0L + cell(rng) * 1.5e-6L + jitter(rng) * 1e-7L,
                       7000000.0L + cell(rng) * 1.5e-6L + jitter(rng) * 1e-7L, 800.0L + (cell(rng) % 2) * 2e-6L};
      corners.push_back(p);
      UVolume::tptLinha l;
      l.e = p.x, l.n = p.y, l.c = p.z;
      list.push_back(l);
    }
    std::vector<int32_t> want(corners.size());
    for (int32_t k = 1; k < static_cast<int32_t>(list.size()); ++k) {
      int32_t i = UVolume::IndicePontos(list, k);
      if (i != k) list[static_cast<size_t>(k)].est = -1;
      want[static_cast<size_t>(k - 1)] = i - 1;
    }
    EXPECT_EQ(io::IndiceCantosGrade(corners), want) << round;
  }
}
