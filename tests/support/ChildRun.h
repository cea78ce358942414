#pragma once
#include <cstddef>
#include <functional>

namespace testsupport {

// What a function did in a child process of its own.
struct ChildResult {
  bool exited = false;  // false: killed by a signal (a crash, an abort)
  int code = -1;        // the function's result when it returned
  size_t peakBytes = 0; // the most heap memory live at once while it ran
};

// Runs `f` in a forked child, so that a crash or a runaway allocation cannot take the test
// program with it, and measures the heap it held at its peak. Under AddressSanitizer the
// address space is mostly reservation, so no address-space limit can tell a reader that
// asks for gigabytes from one that does not; the allocator's own hooks count every byte
// asked for and given back instead. Without the sanitizer the child's peak resident size
// stands in.
ChildResult RunInChild(const std::function<int()>& f);

}  // namespace testsupport
