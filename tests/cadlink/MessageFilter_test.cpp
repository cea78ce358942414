/*
 * Checks the message filter's answers: a type 2 rejection before tick 7500 asks for a retry after
 * 99, any other case returns -1 to cancel. A second registration leaves one active filter, which
 * revoke clears.
 */
#include <gtest/gtest.h>

#include "cadlink/uOLEMessageFilter.h"

TEST(MessageFilter, RetryPolicy) {
  IOleMessageFilter f;
  struct Case {
    uint32_t rejectType, tick;
    int32_t expected;
  } cases[] = {{2, 0, 99}, {2, 7499, 99}, {2, 7500, -1}, {2, 60000, -1}, {1, 0, -1}, {0, 100, -1}};
  for (auto& c : cases) EXPECT_EQ(f.RetryRejectedCall(0, c.tick, c.rejectType), c.expected) << c.rejectType << "/" << c.tick;
  EXPECT_EQ(f.HandleInComingCall(0, 0, 0, nullptr), 0);
  EXPECT_EQ(f.MessagePending(0, 0, 1), 2);
}

TEST(MessageFilter, RegisterAndRevoke) {
  EXPECT_EQ(ActiveMessageFilter(), nullptr);
  RegisterFilter();
  ASSERT_NE(ActiveMessageFilter(), nullptr);
  RegisterFilter();  // replaces the earlier one
  EXPECT_NE(ActiveMessageFilter(), nullptr);
  RevokeFilter();
  EXPECT_EQ(ActiveMessageFilter(), nullptr);
}
