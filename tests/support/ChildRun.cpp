/*
 * Runs a function in a forked child, which sends two 64-bit numbers back through a pipe: the
 * function's result and its peak heap. Under AddressSanitizer, malloc and free hooks keep a live
 * byte count and its maximum. Otherwise the child's maximum resident size from getrusage stands
 * in. The parent reads first and then waits, and reports exited only when a full read and a normal
 * exit both happened.
 */
#include "support/ChildRun.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <exception>

#if defined(__SANITIZE_ADDRESS__)
#define COM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COM_ASAN 1
#endif
#endif

#if defined(COM_ASAN)
// The sanitizer's allocator interface (g++ ships no header for it).
extern "C" {
size_t __sanitizer_get_allocated_size(const volatile void* p);
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}
#endif

namespace testsupport {

namespace {

std::atomic<int64_t> vivos{0}, pico{0};

#if defined(COM_ASAN)
void AoAlocar(const volatile void*, size_t n) {
  const int64_t v = vivos.fetch_add(static_cast<int64_t>(n)) + static_cast<int64_t>(n);
  int64_t p = pico.load();
  // When the exchange fails, p is reloaded with the current peak, so the loop ends once the peak
  // is at least v.
  while (v > p && !pico.compare_exchange_weak(p, v)) {
  }
}
void AoLiberar(const volatile void* ptr) {
  // The free hook receives only the pointer, so the size is asked of the allocator.
  if (ptr) vivos.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(ptr)));
}
#endif

}  // namespace

ChildResult RunInChild(const std::function<int()>& f) {
  int fd[2];
  if (pipe(fd) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
#if defined(COM_ASAN)
    __sanitizer_install_malloc_and_free_hooks(AoAlocar, AoLiberar);
#endif
    int code = -1;
    try {
      code = f();
    } catch (const std::exception&) {
      code = -2;
    }
    int64_t r[2] = {code, pico.load()};
#if !defined(COM_ASAN)
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    r[1] = static_cast<int64_t>(u.ru_maxrss) * 1024;
#endif
    (void)!write(fd[1], r, sizeof r);
    _exit(0);
  }
  // Closing the write end lets read come back short when the child dies before writing.
  close(fd[1]);
  ChildResult res;
  int64_t r[2] = {-1, 0};
  const bool leu = read(fd[0], r, sizeof r) == static_cast<ssize_t>(sizeof r);
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  res.exited = leu && WIFEXITED(status);
  res.code = static_cast<int>(r[0]);
  res.peakBytes = static_cast<size_t>(r[1] < 0 ? 0 : r[1]);
  return res;
}

}  // namespace testsupport
