// The main of every test program. When CTest hands the test a display of its
// own (tools/run-tests starts one X server per parallel slot and passes them
// as the "displays" resource), the program and everything it starts use that
// display, so no other test's windows, pointer moves or focus changes reach it.

#include <gmock/gmock.h>

#include <cstdlib>
#include <string>

#include "core/before_exit.h"

namespace {

// "id:7,slots:1" -> "7".
std::string resourceId(const char* allocation) {
  const std::string text = allocation;
  const auto start = text.find("id:");
  if (start == std::string::npos) return {};
  const auto end = text.find(',', start);
  return text.substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
}

void useAllottedDisplay() {
  const char* allocation = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
  if (allocation == nullptr) return;
  const std::string id = resourceId(allocation);
  if (!id.empty()) setenv("DISPLAY", (":" + id).c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  useAllottedDisplay();
  testing::InitGoogleMock(&argc, argv);
  const int result = RUN_ALL_TESTS();
  tandrel::runBeforeExit();
  return result;
}
