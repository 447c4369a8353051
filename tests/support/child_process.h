#pragma once

#include <filesystem>
#include <string>

namespace tandrel::testing {

// Starts this test program again as a child with `variable`=`value` added
// to the environment, running only the tests of `filter`, its standard
// output discarded (kill tests: the child sees the variable and does its
// work until it is killed). Answers its pid, or -1.
int startSelfAsChild(const std::string& variable, const std::string& value,
                     const std::string& filter);

// Makes this test program the child of startSelfAsChild when `variable` is
// set: work(value) then runs after every static object, before the first
// test, and never returns. Call it to initialise a file-scope constant.
bool becomeChildWhenSet(const char* variable, void (*work)(const std::filesystem::path&));

// Kills the child with SIGKILL and reaps it. Answers whether it was still
// running (false when it had ended by itself).
bool killChild(int pid);

}  // namespace tandrel::testing
