/*
 * Keeps at most one message filter alive: RegisterFilter replaces it, RevokeFilter destroys it,
 * and ActiveMessageFilter gives its address, null before registration or after revocation.
 */
#include "cadlink/uOLEMessageFilter.h"

#include <memory>

namespace {
// The registration holds the only lasting reference to the filter.
std::unique_ptr<IOleMessageFilter>& Registered() {
  static std::unique_ptr<IOleMessageFilter> f;
  return f;
}
}  // namespace

int32_t IOleMessageFilter::HandleInComingCall(uint32_t, uintptr_t, uint32_t, const void*) const { return 0; }

int32_t IOleMessageFilter::RetryRejectedCall(uintptr_t, uint32_t dwTickCount, uint32_t dwRejectType) const {
  // A retry-later rejection after 3000 ms gives 99 and after 7500 ms gives -1; any other rejection
  // type cancels at once.
  if (dwRejectType == kRejectRetryLater && dwTickCount < static_cast<uint32_t>(kRetryLimitMs)) return 99;
  return -1;
}

int32_t IOleMessageFilter::MessagePending(uintptr_t, uint32_t, uint32_t) const { return 2; }

void RegisterFilter() { Registered() = std::make_unique<IOleMessageFilter>(); }
void RevokeFilter() { Registered().reset(); }
const IOleMessageFilter* ActiveMessageFilter() { return Registered().get(); }
