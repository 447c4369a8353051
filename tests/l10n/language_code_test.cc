/*
 * Checks that dateLocaleOf keeps "id", maps "in" to it, shortens "pt_BR" and answers "en_US" for
 * an unknown or absent code.
 */
#include "l10n/language_code.h"

#include <gtest/gtest.h>

namespace tandrel {
namespace {

TEST(DateLocaleOf, CanonicalCodesAndFallback) {
  EXPECT_EQ(dateLocaleOf(std::string("id")), "id");
  EXPECT_EQ(dateLocaleOf(std::string("in")), "id");
  EXPECT_EQ(dateLocaleOf(std::string("pt_BR")), "pt");
  EXPECT_EQ(dateLocaleOf(std::string("xx")), "en_US");
  EXPECT_EQ(dateLocaleOf(std::nullopt), "en_US");
}

}  // namespace
}  // namespace tandrel
