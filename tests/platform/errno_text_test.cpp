/*
 * Checks that ErrnoText returns the system's English message for an errno value, and a text
 * containing the number for an unknown one.
 */
#include "platform/errno_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace mirel {
namespace {

TEST(ErrnoTextTest, GivesTheSystemTextOfEachValue) {
  EXPECT_EQ(ErrnoText(ENOENT), "No such file or directory");
  EXPECT_EQ(ErrnoText(EBUSY), "Device or resource busy");
  EXPECT_EQ(ErrnoText(ENOTTY), "Inappropriate ioctl for device");
  EXPECT_EQ(ErrnoText(123456), "Unknown error 123456");
}

}  // namespace
}  // namespace mirel
