#pragma once
// Processor time of the calling thread: the machine is shared, and both sides of a ratio are
// single-threaded work.
#include <chrono>
#include <cstdint>
#include <ctime>

struct CpuClock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<CpuClock, duration>;
  static time_point now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return time_point(duration(int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec));
  }
};
