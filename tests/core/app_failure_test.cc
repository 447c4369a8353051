/*
 * Checks the text form of the failure types and the message that userMessageOf extracts from an
 * exception pointer.
 */
#include "core/app_failure.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tandrel {
namespace {

// E is deduced from the argument, so the stored exception keeps its concrete type and is not
// sliced to a base class.
template <class E>
std::exception_ptr thrown(E e) {
  return std::make_exception_ptr(std::move(e));
}

TEST(AppFailure, TextFormNamesTheTypeAndAddsDetailsOnlyWhenPresent) {
  EXPECT_EQ(ProcessFailure("ffmpeg failed").toString(), "ProcessFailure: ffmpeg failed");
  EXPECT_EQ(ValidationFailure("bad file", "at byte 3").toString(),
            "ValidationFailure: bad file\nat byte 3");
  EXPECT_EQ(BinaryNotFoundFailure("m").toString(), "BinaryNotFoundFailure: m");
  EXPECT_EQ(CancelledFailure("m").toString(), "CancelledFailure: m");
  EXPECT_EQ(NetworkFailure("m").toString(), "NetworkFailure: m");
  EXPECT_EQ(ProcessFailure("m", std::nullopt, 3).exitCode(), 3);
}

TEST(UserMessageOf, Cases) {
  EXPECT_EQ(userMessageOf(thrown(ValidationFailure("M", "D"))), "M");
  EXPECT_EQ(userMessageOf(thrown(std::runtime_error("plain text"))), "plain text");
  EXPECT_EQ(userMessageOf(thrown(std::runtime_error(""))), "");
  EXPECT_EQ(userMessageOf(std::make_exception_ptr(42)), "exception of type int");
  // A null pointer needs its own case, because passing one to std::rethrow_exception is undefined
  // behaviour.
  EXPECT_EQ(userMessageOf(nullptr), "");
}

}  // namespace
}  // namespace tandrel
