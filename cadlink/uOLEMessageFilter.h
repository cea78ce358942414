#pragma once
// Retry policy for automation calls that a busy CAD program rejects: a call rejected as
// "retry later" is retried at once until it has waited 7500 ms, then it fails.
#include <cstdint>

class IOleMessageFilter {
 public:
  static constexpr uint32_t kRejectRetryLater = 2;  // SERVERCALL_RETRYLATER
  static constexpr int32_t kRetryLimitMs = 7500;

  // 0: the incoming call is handled.
  int32_t HandleInComingCall(uint32_t dwCallType, uintptr_t htaskCaller, uint32_t dwTickCount,
                             const void* lpInterfaceInfo) const;
  // 99 (retry at once) while a retry-later rejection has waited less than 7500 ms; else -1 (cancel).
  int32_t RetryRejectedCall(uintptr_t htaskCallee, uint32_t dwTickCount, uint32_t dwRejectType) const;
  // 2: default processing of the waiting message.
  int32_t MessagePending(uintptr_t htaskCallee, uint32_t dwTickCount, uint32_t dwPendingType) const;
};

// Registration for the user-interface thread while the main window exists. The CAD calls ask
// ActiveMessageFilter() whether to retry a rejected call; null when none is registered.
void RegisterFilter();
void RevokeFilter();
const IOleMessageFilter* ActiveMessageFilter();
