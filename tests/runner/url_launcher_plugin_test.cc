/*
 * Runs the link plug-in against a throwaway desktop set-up and checks which addresses it opens.
 * The test writes a handler script, a desktop entry and a default-application list, points the XDG
 * variables at them, then calls "launch" over the plug-in's channel. The script runs as a process
 * of its own, so the result is read from a file once that file appears.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <filesystem>

#include "core/open_link.h"
#include "platform/plugin_registry.h"
#include "plugins/plugins.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"

namespace tandrel {
namespace {

// The link plug-in against a private desktop whose default https handler is
// a script that records the address it was started with.
TEST(UrlLauncherPlugin, LaunchesTheDefaultHandlerWithTheAddress) {
  testing::TempDir dir;
  const auto applications = dir / "data/applications";
  std::filesystem::create_directories(applications);
  std::filesystem::create_directories(dir / "config");
  const auto record = dir / "opened.txt";
  const auto script = dir / "record.sh";
  // The script writes to a .part file and renames it, so the record exists only when it is
  // complete and the wait below cannot read half an address.
  testing::writeFile(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + record.string() +
                                 ".part'\n"
                                 "mv '" +
                                 record.string() + ".part' '" + record.string() + "'\n");
  chmod(script.c_str(), 0755);
  testing::writeFile(applications / "tandrel-recorder.desktop",
                     "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script.string() +
                         " %u\nMimeType=x-scheme-handler/https;\n");
  testing::writeFile(applications / "mimeapps.list",
                     "[Default Applications]\nx-scheme-handler/https=tandrel-recorder.desktop\n");
  testing::ScopedEnv dataHome("XDG_DATA_HOME", (dir / "data").string());
  // The system's data folders are replaced too, so that no handler installed on the machine can be
  // found.
  testing::ScopedEnv dataDirs("XDG_DATA_DIRS", (dir / "data").string());
  testing::ScopedEnv configHome("XDG_CONFIG_HOME", (dir / "config").string());

  Messenger messenger;
  PluginRegistry registry(messenger);
  PluginRegistrar registrar = registry.registrarForPlugin("UrlLauncherPlugin");
  registerUrlLauncherPlugin(registrar);
  const MethodChannel channel(messenger, channels::kUrlLauncher);

  // A file address is answered with false, and no exception is expected.
  EXPECT_EQ(channel.invoke("launch", {{"url", "file:///etc/passwd"}}), false);
  const std::string url = "https://drive.test/file/d/x?usp=sharing&a=1";
  EXPECT_EQ(channel.invoke("launch", {{"url", url}}), true);
  ASSERT_TRUE(testing::waitUntil([&] { return std::filesystem::exists(record); }));
  // The address has a question mark and an ampersand, so equality shows that it reached the script
  // as one unaltered argument.
  EXPECT_EQ(testing::readFile(record), url);
}

}  // namespace
}  // namespace tandrel
