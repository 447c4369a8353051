/*
 * Covers the desktop integration helpers: secret storage, file choosers, time zone, power source
 * and showing a file in its folder. Services reached through a method channel are replaced by
 * handlers on the platform side of a local messenger, which record the request and return a
 * prepared answer. Helpers that read the system get their paths or actions as arguments, so
 * temporary folders and lambdas can stand in for the real machine.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/desktop_info.h"
#include "core/file_picker.h"
#include "core/logging.h"
#include "core/method_channel.h"
#include "core/reveal_in_file_manager.h"
#include "core/secret_store.h"
#include "support/fake_secure_storage.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using ::testing::ElementsAre;
using json = nlohmann::json;

using testing::FakeSecureStorage;

TEST(SecretStore, ReadsAndWritesThroughTheServiceWithACache) {
  Messenger messenger;
  FakeSecureStorage service(messenger);
  service.stored["gemini_api_key"] = "k1";
  SecretStore store(messenger);
  // The first read asks the service and the second is answered from the cache.
  EXPECT_EQ(store.read("gemini_api_key"), "k1");
  EXPECT_EQ(store.read("gemini_api_key"), "k1");
  // A missing secret is cached as well: the two reads of this key make a single request in the
  // list below.
  EXPECT_EQ(store.read("cloud_app_token"), std::nullopt);
  EXPECT_EQ(store.read("cloud_app_token"), std::nullopt);
  EXPECT_EQ(store.write("cloud_app_token", "t"), SecretPersistence::stored);
  EXPECT_EQ(store.read("cloud_app_token"), "t");
  // Writing nullopt removes the secret, which the service sees as "delete". The cache follows, so
  // the next read gives nothing without asking.
  EXPECT_EQ(store.write("gemini_api_key", std::nullopt), SecretPersistence::stored);
  EXPECT_EQ(store.read("gemini_api_key"), std::nullopt);
  // Eight store operations lead to only four requests. The order matters, since ElementsAre
  // compares position by position.
  EXPECT_THAT(service.calls, ElementsAre("read gemini_api_key", "read cloud_app_token",
                                         "write cloud_app_token", "delete gemini_api_key"));
  EXPECT_EQ(service.stored, (std::map<std::string, std::string>{{"cloud_app_token", "t"}}));
  EXPECT_FALSE(store.isMemoryOnly());
}

TEST(SecretStore, FallsBackToMemoryAndSaysSo) {
  Messenger messenger;
  FakeSecureStorage service(messenger);
  service.failing = true;
  std::vector<LogRecord> records;
  const int id = addLogListener([&](const LogRecord& r) { records.push_back(r); });
  SecretStore store(messenger);
  // This read makes the only request. Its failure switches the store to memory for good, so the
  // writes and reads that follow stay inside the process.
  EXPECT_EQ(store.read("gemini_api_key"), std::nullopt);
  EXPECT_EQ(store.write("gemini_api_key", "k"), SecretPersistence::memoryOnly);
  EXPECT_EQ(store.read("gemini_api_key"), "k");
  EXPECT_EQ(store.write("gemini_api_key", std::nullopt), SecretPersistence::memoryOnly);
  EXPECT_EQ(store.read("gemini_api_key"), std::nullopt);
  removeLogListener(id);
  EXPECT_TRUE(store.isMemoryOnly());
  EXPECT_EQ(service.calls.size(), 1u);  // no request after the switch
  // The switch is reported once, not again for each later operation.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].loggerName, "SecretStore");
  EXPECT_EQ(records[0].level, log_level::kWarning);
  EXPECT_EQ(records[0].message, "secret service unavailable, keeping secrets in memory");
  EXPECT_THAT(records[0].error.value_or(""), ::testing::HasSubstr("no_service"));

  // A write is the first request to fail.
  Messenger other;
  FakeSecureStorage broken(other);
  broken.failing = true;
  SecretStore writeFirst(other);
  // The value whose write failed must not be lost: it is kept in memory and the read below returns
  // it.
  EXPECT_EQ(writeFirst.write("google_credentials", "{}"), SecretPersistence::memoryOnly);
  EXPECT_EQ(writeFirst.read("google_credentials"), "{}");
}

TEST(SecretStore, OddAnswersAndAMissingPlugin) {
  Messenger messenger;
  // The handler stays registered with the messenger after this temporary channel object is gone.
  MethodChannel(messenger, channels::kSecureStorage, ChannelSide::platform)
      .setMethodCallHandler([](const std::string&, const json&) -> json { return 42; });
  SecretStore store(messenger);
  EXPECT_EQ(store.read("k"), std::nullopt);  // a non-text answer holds no secret
  Messenger empty;
  SecretStore noPlugin(empty);
  EXPECT_EQ(noPlugin.read("k"), std::nullopt);  // missing plug-in: platform error, memory
  EXPECT_TRUE(noPlugin.isMemoryOnly());
}

TEST(PickSingleFile, PassesTypeGroupsAndReadsTheChoice) {
  Messenger messenger;
  json received;
  // The handler returns this variable by reference capture, so assigning to it later changes the
  // next reply.
  json answer = {{"path", "/home/u/look.cube"}, {"name", "look.cube"}};
  MethodChannel(messenger, channels::kFileChooser, ChannelSide::platform)
      .setMethodCallHandler([&](const std::string& method, const json& args) -> json {
        EXPECT_EQ(method, "openFile");
        received = args;
        return answer;
      });
  EXPECT_EQ(pickSingleFile(messenger, {{"LUT", {"cube"}}}),
            (PickedFile{"/home/u/look.cube", "look.cube"}));
  // The whole request is compared, so options that were not given must be sent as null rather than
  // left out.
  EXPECT_EQ(received, json::parse(R"({"acceptedTypeGroups":[{"label":"LUT","extensions":["cube"]}],
                                      "initialDirectory":null,"confirmButtonText":null,
                                      "title":"Pilih file"})"));
  // A null answer means that nothing was chosen.
  answer = nullptr;
  EXPECT_EQ(pickSingleFile(messenger), std::nullopt);
}

TEST(PickFiles, ReadsTheChoiceAndRefusesASecondChooserWhileOneIsOpen) {
  Messenger messenger;
  int calls = 0;
  json received;
  // Starts with an entry, so that finding it empty later proves the inner call ran and returned an
  // empty list.
  std::vector<PickedFile> nested{{"not", "empty"}};
  json answer = json::array(
      {{{"path", "/v/a.mp4"}, {"name", "a.mp4"}}, {{"path", "/v/b.mov"}, {"name", "b.mov"}}});
  MethodChannel(messenger, channels::kFileChooser, ChannelSide::platform)
      .setMethodCallHandler([&](const std::string& method, const json& args) -> json {
        EXPECT_EQ(method, "openFiles");
        // Counted before the inner pickFiles call. If that call got through to the channel, it
        // would enter this handler again and the count would pass 1.
        ++calls;
        received = args;
        // A second request while this chooser is open gets nothing at once.
        nested = pickFiles(messenger, {});
        // A text answer is the test's switch for a failing chooser.
        if (answer.is_string()) throw PlatformException("error", "chooser failed");
        return answer;
      });
  EXPECT_EQ(pickFiles(messenger, {{"Media", {"mp4", "mov"}}}),
            (std::vector<PickedFile>{{"/v/a.mp4", "a.mp4"}, {"/v/b.mov", "b.mov"}}));
  EXPECT_TRUE(nested.empty());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(received,
            json::parse(R"({"acceptedTypeGroups":[{"label":"Media","extensions":["mp4","mov"]}],
                                      "initialDirectory":null,"confirmButtonText":null,
                                      "title":"Pilih file"})"));
  // The flag is cleared after a cancel and after a failure.
  answer = nullptr;
  EXPECT_TRUE(pickFiles(messenger, {}).empty());
  answer = "fail";
  // The exception reaches the caller, yet the chooser must count as closed afterwards, or the next
  // pick would return an empty list.
  EXPECT_THROW(pickFiles(messenger, {}), PlatformException);
  answer = json::array({{{"path", "/v/c.mp3"}, {"name", "c.mp3"}}});
  EXPECT_EQ(pickFiles(messenger, {}).size(), 1u);
  // One successful pick, one cancel, one failure and one more pick: all four reached the handler,
  // and no inner call did.
  EXPECT_EQ(calls, 4);
}

TEST(PickDirectory, PassesTheStartFolderAndReadsTheChoice) {
  Messenger messenger;
  std::vector<json> received;
  json answer = "/home/u/Exports";
  MethodChannel(messenger, channels::kFileChooser, ChannelSide::platform)
      .setMethodCallHandler([&](const std::string& method, const json& args) -> json {
        EXPECT_EQ(method, "getDirectoryPath");
        received.push_back(args);
        return answer;
      });
  EXPECT_EQ(pickDirectory(messenger, "/home/u/work"), "/home/u/Exports");
  answer = nullptr;
  EXPECT_EQ(pickDirectory(messenger), std::nullopt);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0],
            json::parse(R"({"initialDirectory":"/home/u/work","title":"Pilih folder"})"));
  // Without a start folder the key is still sent, as null.
  EXPECT_EQ(received[1], json::parse(R"({"initialDirectory":null,"title":"Pilih folder"})"));
}

TEST(TimeZone, FromTzThenLocaltimeLink) {
  testing::TempDir dir;
  const auto link = dir / "localtime";
  // The zone name is read from the link's target text, after the zoneinfo folder. A symlink can be
  // created even if its target does not exist.
  std::filesystem::create_symlink("/usr/share/zoneinfo/Asia/Jakarta", link);
  const auto plainFile = dir / "plain";
  testing::writeFile(plainFile, "TZif");
  // A link that points outside a zoneinfo folder gives no zone name.
  const auto elsewhere = dir / "elsewhere";
  std::filesystem::create_symlink("/opt/zones/UTC", elsewhere);
  // A given TZ value wins over the link, and its leading colon is dropped.
  EXPECT_EQ(detectTimeZone(":Europe/Paris", link), "Europe/Paris");
  EXPECT_EQ(detectTimeZone("UTC", link), "UTC");
  // An empty TZ value counts as not set.
  EXPECT_EQ(detectTimeZone("", link), "Asia/Jakarta");
  EXPECT_EQ(detectTimeZone(std::nullopt, link), "Asia/Jakarta");
  // Without a usable link, the abbreviation of the zone in force.
  const testing::ScopedEnv tz("TZ", "UTC");
  // The C library picks up the changed TZ variable here, so the abbreviation asked for below is
  // that of UTC.
  tzset();
  EXPECT_EQ(detectTimeZone(std::nullopt, plainFile), "UTC");
  EXPECT_EQ(detectTimeZone(std::nullopt, elsewhere), "UTC");
  EXPECT_EQ(detectTimeZone(std::nullopt, dir / "missing"), "UTC");
  EXPECT_EQ(detectTimeZone(), "UTC");
}

TEST(PickSaveLocation, PassesTheNameAndGroupsAndReadsThePath) {
  Messenger messenger;
  json received;
  json answer = "/home/u/Talk.srt";
  MethodChannel(messenger, channels::kFileChooser, ChannelSide::platform)
      .setMethodCallHandler([&](const std::string& method, const json& args) -> json {
        EXPECT_EQ(method, "saveFile");
        received = args;
        return answer;
      });
  EXPECT_EQ(pickSaveLocation(messenger, {{"SRT", {"srt"}}}, "Talk.srt"), "/home/u/Talk.srt");
  EXPECT_EQ(received, json::parse(R"({"acceptedTypeGroups":[{"label":"SRT","extensions":["srt"]}],
                                      "suggestedName":"Talk.srt","title":"Simpan sebagai"})"));
  answer = nullptr;
  EXPECT_EQ(pickSaveLocation(messenger, {}, "x.txt"), std::nullopt);
}

TEST(PowerSource, ReadsSupplyFolders) {
  // One supply folder: its "type" file and one further file, named by key, that holds value.
  struct Supply {
    std::string name, type, key, value;
  };
  // Mains or USB power that is online gives false, whichever supply is read first. Without it, a
  // discharging battery gives true, and anything else gives false.
  struct Case {
    const char* name;
    std::vector<Supply> supplies;
    std::optional<bool> onBattery;
  } cases[] = {
      {"mains offline, battery discharging",
       {{"AC", "Mains", "online", "0"}, {"BAT0", "Battery", "status", "Discharging"}},
       true},
      {"mains online first",
       {{"AC", "Mains", "online", "1"}, {"BAT0", "Battery", "status", "Discharging"}},
       false},
      {"mains online last",
       {{"ZAC", "Mains", "online", "1\n"}, {"BAT0", "Battery", "status", "Discharging"}},
       false},
      {"battery charging", {{"BAT0", "Battery", "status", "Charging"}}, false},
      {"usb online",
       {{"usb", "USB_C", "online", "1"}, {"BAT1", "Battery", "status", " Discharging\n"}},
       false},
      {"unknown type ignored", {{"hid", "Wireless", "status", "Discharging"}}, false},
      {"no supplies", {}, false},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    // Even a case without supplies needs the folder itself: an empty folder answers false, while
    // the missing one below gives no answer.
    std::filesystem::create_directories(dir.path());
    for (const auto& s : c.supplies) {
      // The trailing newline is part of the test, since the type must be recognised with it. Some
      // values carry spaces or a newline for the same reason.
      testing::writeFile(dir / (s.name + "/type"), s.type + "\n");
      testing::writeFile(dir / (s.name + "/" + s.key), s.value);
    }
    EXPECT_EQ(isOnBatteryPower(dir.path()), c.onBattery) << c.name;
  }
  EXPECT_EQ(isOnBatteryPower("/nonexistent/power_supply"), std::nullopt);
  checkPowerSource();  // never throws, whatever this machine has
}

TEST(RevealInFileManager, SelectsFilesAndOpensFolders) {
  testing::TempDir dir;
  // The name holds a space, quotes and a non-ASCII letter, which all need escaping in a URI.
  const auto file = dir / "my 'clip' é.mp4";
  testing::writeFile(file, "x");
  std::vector<std::string> shown, opened;
  // What the show action reports back. On false, the folder that holds the file is opened instead.
  bool answer = true;
  const RevealActions actions{[&](const std::string& uri) {
                                shown.push_back(uri);
                                return answer;
                              },
                              [&](const std::string& folder) { opened.push_back(folder); }};
  revealInFileManager(file.string(), actions);
  // A space becomes %20, a quote %27, and é its two UTF-8 bytes %C3%A9. The folder part is
  // inserted as it is, so the temporary path must not need escaping.
  const std::string expectedUri = "file://" + dir.path().string() + "/my%20%27clip%27%20%C3%A9.mp4";
  EXPECT_THAT(shown, ElementsAre(expectedUri));
  EXPECT_TRUE(opened.empty());
  answer = false;
  revealInFileManager(file.string(), actions);
  EXPECT_THAT(opened, ElementsAre(dir.path().string()));
  shown.clear();
  opened.clear();
  // A folder is opened directly, without trying to select it first.
  revealInFileManager(dir.path().string(), actions);
  EXPECT_TRUE(shown.empty());
  EXPECT_THAT(opened, ElementsAre(dir.path().string()));
}

}  // namespace
}  // namespace tandrel
