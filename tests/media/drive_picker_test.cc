// The Drive picker against a fake browser that follows the picker address
// to the loopback listener, the way the picker page does.

#include "media/drive_picker.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/app_failure.h"
#include "core/http_client.h"
#include "core/logging.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/pkce.h"

namespace tandrel {
namespace {

constexpr char kPickerToken[] = "ya29.secret-Qp73Lx";

// The query values of an address, in order, decoded.
std::vector<std::pair<std::string, std::string>> pickerQuery(const std::string& address) {
  std::vector<std::pair<std::string, std::string>> values;
  const auto start = address.find('?');
  if (start == std::string::npos) return values;
  std::string rest = address.substr(start + 1);
  size_t at = 0;
  // The bound is <= because the last value has no '&' after it: its end is clamped to the size,
  // and at then becomes size + 1, which stops the loop. For "a=1&b=2" the pairs start at 0 and 4,
  // and at = 8 passes the size of 7. An empty query still gives one pair with an empty name.
  while (at <= rest.size()) {
    const auto end = std::min(rest.find('&', at), rest.size());
    const auto pair = rest.substr(at, end - at);
    const auto equals = pair.find('=');
    // Without an '=' equals is npos, and npos + 1 wraps to 0, so the whole text becomes both name
    // and value instead of throwing.
    std::string value = pair.substr(equals + 1);
    std::string decoded;
    for (size_t i = 0; i < value.size(); ++i) {
      // A '%' is decoded when two characters follow it; one nearer the end is kept as it stands. A
      // '+' also stays a plus here, unlike in a decoder for form bodies.
      if (value[i] == '%' && i + 2 < value.size()) {
        decoded += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        decoded += value[i];
      }
    }
    values.emplace_back(pair.substr(0, equals), decoded);
    at = end + 1;
  }
  return values;
}

// One request the fake browser sends to the listener: a path and its
// query, with "{state}" standing for the pick's state.
struct BrowserVisit {
  std::string path;
  std::map<std::string, std::string> query;
};

// Opens the picker address by visiting the listener in order; keeps the
// pages and the address it was given.
struct FakeBrowser {
  std::vector<BrowserVisit> visits{};
  std::string address{};
  std::vector<HttpResponse> pages{};

  OpenLink opener() {
    // The lambda holds a pointer to this FakeBrowser, so the object must stay in place and outlive
    // each pick that uses the opener.
    return [this](const std::string& url) {
      address = url;
      std::map<std::string, std::string> request;
      for (const auto& [name, value] : pickerQuery(url)) request[name] = value;
      for (const auto& visit : visits) {
        std::string target = "http://127.0.0.1:" + request["port"] + visit.path;
        char separator = '?';
        for (const auto& [name, value] : visit.query) {
          // The query is a map, so values go out sorted by name ("files" before "state"), whatever
          // order a test lists them in. A visit without values gets no '?' at all.
          target +=
              separator + name + "=" + percentEncode(value == "{state}" ? request["state"] : value);
          separator = '&';
        }
        pages.push_back(HttpClient().send({.url = target}));
      }
      return true;
    };
  }
};

// Joins id and name as "id|name", so one comparison checks both, along with the order and number
// of files.
std::vector<std::string> idsOf(const std::vector<DriveFileEntry>& files) {
  std::vector<std::string> ids;
  for (const auto& file : files) ids.push_back(file.id + "|" + file.name);
  return ids;
}

// The page texts checked below are English, so they are set for the time of a test and put back to
// Indonesian afterwards. The language passed to pick() is a separate value and does not change
// them.
class DrivePickerTest : public ::testing::Test {
 protected:
  DrivePickerTest() { setCurrentTexts(AppLocalizations::forLocale("en")); }
  ~DrivePickerTest() override { setCurrentTexts(AppLocalizations::forLocale("id")); }
};

TEST_F(DrivePickerTest, CallbacksEndThePickOnlyWithTheRightPathAndState) {
  // The name has blanks around it and a colon inside: the expected result has the blanks trimmed
  // and the colon kept. The id has 12 characters, which is within the accepted length.
  const std::string good = R"([{"id":"Ab12Cd34Ef_x","name":"  My: clip.mp4 ","sizeBytes":"12"}])";
  struct Case {
    const char* name;
    std::vector<BrowserVisit> visits;
    std::vector<std::string> expected;
    // Whether the last page is the picked page.
    bool pickedPage;
  };
  // In the skipping case one entry of seven survives: the others have a 9-character id, a blank
  // name, dots in the id, no object at all, a number as id, and no name. A callback with the right
  // state ends the pick even when its list is empty or not an array, but it then gets the page for
  // no files.
  const std::vector<Case> cases = {
      {"empty list", {{"/picked", {{"state", "{state}"}, {"files", "[]"}}}}, {}, false},
      {"short id and blank name skipped",
       {{"/picked",
         {{"state", "{state}"},
          {"files", R"([{"id":"Ab12Cd34E","name":"nine.mp4"},{"id":"Zz99Yy88Xx","name":"   "},)"
                    R"({"id":"Ab12Cd34Ef_x","name":"ok.mp4"},{"id":"bad.id.12345","name":"x"},)"
                    R"(7,{"id":12345678901,"name":"n"},{"id":"Q1w2E3r4T5"}])"}}}},
       {"Ab12Cd34Ef_x|ok.mp4"},
       true},
      {"a tab icon first",
       {{"/favicon.ico", {}}, {"/picked", {{"state", "{state}"}, {"files", good}}}},
       {"Ab12Cd34Ef_x|My: clip.mp4"},
       true},
      {"a wrong state first",
       {{"/picked", {{"state", "stale"}, {"files", good}}},
        {"/picked", {{"state", "{state}"}, {"files", good}}}},
       {"Ab12Cd34Ef_x|My: clip.mp4"},
       true},
      {"not an array",
       {{"/picked", {{"state", "{state}"}, {"files", R"({"id":"x"})"}}}},
       {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBrowser browser{.visits = c.visits};
    const DrivePicker picker("https://picker.example/drive-picker", browser.opener());
    const auto files = picker.pick({}, kPickerToken, "8301926657140", "en");
    EXPECT_EQ(idsOf(files), c.expected);
    // Fatal on purpose: the loop below tells the last page by its index, which means nothing
    // unless every visit got its page.
    ASSERT_EQ(browser.pages.size(), c.visits.size());
    for (size_t i = 0; i < browser.pages.size(); ++i) {
      const auto& page = browser.pages[i];
      EXPECT_EQ(page.status, 200);
      EXPECT_EQ(page.headers.get("content-type").value_or(""), "text/html; charset=UTF-8");
      EXPECT_EQ(page.body.find("<script"), std::string::npos);
      // Pages before the last one belong to visits that must not end the pick, so they have to say
      // that no files were picked, even where the last one says they were.
      const bool picked = i + 1 == browser.pages.size() && c.pickedPage;
      EXPECT_NE(page.body.find(picked ? "Files picked ✓" : "No files picked"), std::string::npos)
          << page.body;
    }
  }
}

TEST_F(DrivePickerTest, TheAddressCarriesTheRequestInOrderAndTheTokenReachesNoLog) {
  std::mutex mutex;
  std::string logged;
  // The listener writes to locals of this test, and the lock covers records that arrive from
  // another thread. It is removed right after the pick, before the text is read.
  const int listener = addLogListener([&](const LogRecord& record) {
    std::lock_guard lock(mutex);
    logged += formatLogLine(record);
  });
  FakeBrowser browser{.visits = {{"/picked", {{"state", "{state}"}, {"files", "{not json"}}}}};
  const DrivePicker picker("https://picker.example/drive-picker", browser.opener());
  EXPECT_TRUE(picker.pick({}, kPickerToken, "8301926657140", "id").empty());
  removeLogListener(listener);

  ASSERT_TRUE(browser.address.starts_with("https://picker.example/drive-picker?"));
  const auto query = pickerQuery(browser.address);
  ASSERT_EQ(query.size(), 5u);
  // The order is part of the check, so the values are compared by position. pickerQuery has
  // already decoded them, so the token must come back exactly as it was passed in.
  EXPECT_EQ(query[0], (std::pair<std::string, std::string>{"token", kPickerToken}));
  EXPECT_EQ(query[1], (std::pair<std::string, std::string>{"app", "8301926657140"}));
  EXPECT_EQ(query[2].first, "port");
  EXPECT_EQ(query[3].first, "state");
  EXPECT_EQ(query[3].second.size(), 22u);
  EXPECT_EQ(query[4], (std::pair<std::string, std::string>{"lang", "id"}));
  // Unreadable "files" is logged as a bad result, without the token.
  std::lock_guard lock(mutex);
  EXPECT_NE(logged.find("bad picker result"), std::string::npos) << logged;
  EXPECT_EQ(logged.find(kPickerToken), std::string::npos) << logged;
  // The listener is gone once the pick has ended.
  EXPECT_THROW(HttpClient().send({.url = "http://127.0.0.1:" + query[2].second + "/picked"}),
               HttpTransferFailure);
}

TEST_F(DrivePickerTest, TimeLimitCancelAndAFailingOpenerEndThePickAndCloseTheListener) {
  std::string port;
  const auto portOf = [&port](const std::string& url) {
    for (const auto& [name, value] : pickerQuery(url)) {
      if (name == "port") port = value;
    }
  };
  // No answer within the limit.
  const DrivePicker slow("https://picker.example/drive-picker",
                         [&](const std::string& url) {
                           portOf(url);
                           // A false result does not end the pick: it goes on waiting, and what
                           // ends it is the limit of 200 ms.
                           return false;
                         },
                         {.limit = std::chrono::milliseconds(200)});
  try {
    (void)slow.pick({}, kPickerToken, "1", "en");
    ADD_FAILURE() << "the pick did not time out";
  } catch (const NetworkFailure& failure) {
    EXPECT_EQ(failure.message(), "Picking files timed out. Try again.");
  }
  // The port was noted when the address was opened, so a refused transfer here shows that the
  // listener went away with the failed pick. The two picks below are checked in the same way.
  EXPECT_THROW(HttpClient().send({.url = "http://127.0.0.1:" + port + "/picked"}),
               HttpTransferFailure);

  // Cancelled while waiting: no files.
  CancelToken cancel;
  // The cancel comes from inside the opener, when the listener already has its port but no
  // callback has arrived. Such a pick returns an empty list and does not throw.
  const DrivePicker cancelled("https://picker.example/drive-picker", [&](const std::string& url) {
    portOf(url);
    cancel.cancel();
    return true;
  });
  EXPECT_TRUE(cancelled.pick(cancel, kPickerToken, "1", "en").empty());
  EXPECT_THROW(HttpClient().send({.url = "http://127.0.0.1:" + port + "/picked"}),
               HttpTransferFailure);

  // The opener's failure passes, without the address's query.
  const DrivePicker failing("https://picker.example/drive-picker", [&](const std::string& url) {
    portOf(url);
    // The failure text carries the whole address, token included. The pick must turn it into a
    // NetworkFailure whose text stops before the '?'.
    throw ValidationFailure("cannot open " + url);
    // Never reached, but it gives the lambda a bool result like the other openers; without it the
    // result type would be void.
    return true;
  });
  try {
    (void)failing.pick({}, kPickerToken, "1", "en");
    ADD_FAILURE() << "the opener's failure was lost";
  } catch (const NetworkFailure& failure) {
    EXPECT_EQ(failure.message(), "cannot open https://picker.example/drive-picker");
  }
  EXPECT_THROW(HttpClient().send({.url = "http://127.0.0.1:" + port + "/picked"}),
               HttpTransferFailure);
}

TEST(DrivePickerValues, AppIdsAndAcceptedIds) {
  // The app id is the run of digits before the first '-'. A missing dash, an empty run before it
  // or a letter among the digits gives no id.
  const std::vector<std::pair<std::string, std::optional<std::string>>> apps = {
      {"8301926657140-m3qz9.apps.googleusercontent.com", "8301926657140"},
      {"client-7.apps.example", std::nullopt},
      {"12345", std::nullopt},
      {"-12345", std::nullopt},
      {"12a45-x", std::nullopt},
  };
  for (const auto& [clientId, expected] : apps) {
    EXPECT_EQ(drivePickerAppId(clientId), expected) << clientId;
  }
  // Accepted ids have 10 to 200 characters from letters, digits, '_' and '-'; both limits are
  // tested from each side. The newline case has ten good characters before it, so a check that
  // overlooks a trailing line break would show here.
  const std::vector<std::pair<std::string, bool>> ids = {
      {std::string(9, 'a'), false},  {std::string(10, 'a'), true},
      {std::string(200, 'Z'), true}, {std::string(201, 'Z'), false},
      {"Ab12_Cd-34", true},          {"Ab12.Cd-34", false},
      {"Ab12Cd34Ef\n", false},       {"Ab12Cd34É1", false},
      {"../../etc/passwd", false},   {"", false},
  };
  for (const auto& [id, accepted] : ids) EXPECT_EQ(isAcceptedDriveFileId(id), accepted) << id;
}

}  // namespace
}  // namespace tandrel
