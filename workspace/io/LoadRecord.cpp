/*
 * Derives a model's world translation from one point, truncating each axis to a multiple of 10000.
 */
#include "workspace/io/LoadRecord.h"

#include "platform/DelphiNum.h"

namespace io {

Translation TranslationOf(long double x, long double y, long double z) {
  // For x = 123456.7: 123456.7 / 10000 = 12.34567, Int gives 12, so the axis becomes 120000.
  return Translation{platform::Int(x / 10000.0L) * 10000.0L, platform::Int(y / 10000.0L) * 10000.0L,
                     platform::Int(z / 10000.0L) * 10000.0L};
}

}  // namespace io
