/*
 * Checks the text rules behind the account pages: initials, the sign-in email rule, the support
 * chat link and the open-source notices. Most tests run a table of inputs through one function,
 * with the row's input as the trace. The notice store is tested on files in temporary folders, and
 * there the order of steps matters, because a store keeps a text once it has read it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "account/about_links.h"
#include "account/open_source_notices.h"
#include "account/profile_initials.h"
#include "account/sign_in_form.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

TEST(ProfileInitials, FirstLettersOfTheFirstTwoWordsAsWholeCharacters) {
  struct Case {
    const char* name;
    const char* email;
    const char* initials;
  } cases[] = {
      {"  ab  cd-ef ", "", "AC"},
      {"", "jo.doe@x.io", "JD"},
      {"   ", "  jo_doe@x.io ", "JD"},
      {"Madonna", "m@x.io", "M"},
      {"élodie marie", "", "ÉM"},
      {"ßtraße örn", "", "ßÖ"},  // no single upper-case form: kept
      {"\u00a0\u3000李 小龙", "", "李小"},
      {"--@@..", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AccountProfile profile{.name = c.name, .email = c.email};
    EXPECT_EQ(profileInitials(profile), c.initials);
  }
  EXPECT_EQ(profileInitials(std::nullopt), "");
}

TEST(SignInForm, EmailRuleAndTrimming) {
  struct Case {
    const char* typed;
    bool valid;
  } cases[] = {
      {"  jo@x.io  ", true}, {"\u00a0jo@x.io\u2003", true},
      {"jo@x", false},       {"jo@.io", false},
      {"@x.io", false},      {"jo@x.", false},
      {"jo x@y.io", false},  {"a@b.c", true},
      {"@a@b.c", true},      {"a@b.c.", true},
      {"", false},           {"jo@x\u00a0y.io", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Trimming comes first because a blank inside the text makes it invalid; U+00A0 and U+2003 are
    // trimmed at the ends like plain blanks.
    EXPECT_EQ(isValidSignInEmail(trimmedText(c.typed)), c.valid);
  }
  EXPECT_EQ(trimmedText("\u2003 jo@x.io \n"), "jo@x.io");
}

TEST(SupportContactLink, DigitsLinksAndTheDefaultNumber) {
  const AboutLinks links{.defaultSupportNumber = "6281100000000",
                         .chatBase = "https://chat.test",
                         .chatHosts = {"chat.test", "api.chat.test"}};
  // A number is cut down to its digits, and a leading 0 becomes 62: "0812 3456 7890" gives
  // 6281234567890. From 8 to 15 digits are accepted; 7 or 16 lead to the default number. A link
  // stays whole when it uses https and its host is listed, in either letter case; the http one and
  // the foreign one keep just their digits.
  struct Case {
    std::optional<std::string> contact;
    std::string link;
  } cases[] = {
      {"0812 3456 7890", "https://chat.test/6281234567890"},
      {" +62 812-3456-7890 ", "https://chat.test/6281234567890"},
      {"https://chat.test/6285550001", "https://chat.test/6285550001"},
      {"https://API.chat.test/send?phone=6285550001",
       "https://API.chat.test/send?phone=6285550001"},
      {"http://chat.test/6285550001", "https://chat.test/6285550001"},
      {"https://elsewhere.test/6285550001", "https://chat.test/6285550001"},
      {"1234567", "https://chat.test/6281100000000"},
      {"12345678", "https://chat.test/12345678"},
      {"123456789012345", "https://chat.test/123456789012345"},
      {"1234567890123456", "https://chat.test/6281100000000"},
      {"", "https://chat.test/6281100000000"},
      {std::nullopt, "https://chat.test/6281100000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contact.value_or("(none)"));
    EXPECT_EQ(supportContactLink(c.contact, links), c.link);
  }
  // The built-in values aren't spelled out here, just how they fit together: some chat host
  // exists, and a missing contact leads to a link under the chat base.
  const AboutLinks built = builtInAboutLinks();
  EXPECT_FALSE(built.chatHosts.empty());
  EXPECT_TRUE(supportContactLink(std::nullopt).starts_with(built.chatBase + "/"));
}

TEST(SupportContactLink, TextQueryReplacesTheQueryAndHostNames) {
  // The old query goes as a whole, x=1 included. In the new text a line feed becomes %0A, a blank
  // %20 and an ampersand %26.
  EXPECT_EQ(withTextQuery("https://chat.test/62811?text=old&x=1", "Report\n\nA & B"),
            "https://chat.test/62811?text=Report%0A%0AA%20%26%20B");
  EXPECT_EQ(withTextQuery("not a link", "x"), "not a link");
  EXPECT_EQ(hostNameOf("https://www.example.test/about?x=1"), "www.example.test");
  EXPECT_EQ(hostNameOf("example"), "example");
}

// Fixed texts, so the expected names and fallbacks can be written out in the tests below.
NoticeTexts sampleTexts() {
  return NoticeTexts{
      .ffmpeg = "Runs the system's FFmpeg.",
      .ytDlp = "Public domain.",
      .whisperModels = "MIT weights.",
      .twemojiName = "Twemoji (sticker emoji)",
      .twemojiAttribution = "Graphics by Twitter, Inc, CC-BY 4.0.",
      .fontEntry = [](const std::string& font) { return "Font: " + font; },
      .notInstalled = [](const std::string& name) { return "missing " + name; },
  };
}

// Each notice needs at least one name, since front() is taken unchecked.
std::vector<std::string> firstNames(const std::vector<OpenSourceNotice>& notices) {
  std::vector<std::string> names;
  for (const auto& notice : notices) names.push_back(notice.names.front());
  return names;
}

TEST(OpenSourceNotices, OrderFontsInTableOrderAndAnHonestFfmpegEntry) {
  // Font files become one notice per family, whatever the order they come in: the two Poppins
  // weights merge and the unknown family is left out.
  const auto notices =
      bundledNotices(sampleTexts(), {"Poppins-700.ttf", "Anton-400.ttf", "Poppins-400.ttf",
                                     "Unknown-400.ttf", "BebasNeue-400.ttf"});
  EXPECT_EQ(firstNames(notices),
            (std::vector<std::string>{"FFmpeg", "OpenH264", "whisper.cpp", "yt-dlp",
                                      "Whisper models (OpenAI)", "Twemoji (sticker emoji)",
                                      "Font: Anton", "Font: Bebas Neue", "Font: Poppins"}));
  EXPECT_EQ(notices[2].names, (std::vector<std::string>{"whisper.cpp", "ggml"}));
  EXPECT_EQ(notices.back().parts.front().value, "fonts/licences/Poppins.txt");
  // The entry speaks of the system's FFmpeg, so no part may mention a tool/ffmpeg path or an
  // LGPL-only build.
  for (const auto& part : notices.front().parts) {
    EXPECT_EQ(part.value.find("tool/ffmpeg"), std::string::npos);
    EXPECT_EQ(part.value.find("LGPL-only"), std::string::npos);
  }
  EXPECT_EQ(notices.front().parts.back().kind, NoticePart::Kind::package);
  EXPECT_EQ(fontFileFamily("PlusJakartaSans-800.ttf"), "PlusJakartaSans");
}

TEST(OpenSourceNotices, TextsAreReadOnceAndMissingFilesFallBack) {
  testing::TempDir assets;
  testing::TempDir docs;
  testing::writeFile(docs / "libfoo2" / "copyright", "Foo 2 licence\n");
  testing::writeFile(docs / "libfoo10" / "copyright", "Foo 10 licence\n");
  testing::writeFile(assets / "fonts/licences/Anton.txt", "OFL for Anton\n");
  NoticeTextStore store(assets.path(), docs.path());
  const auto texts = sampleTexts();

  // Index 5 is the Twemoji entry, which follows the five fixed program and model entries.
  const auto twemoji = bundledNotices(texts, {})[5];
  EXPECT_FALSE(store.loadedTextOf(twemoji)) << "nothing was read yet";
  EXPECT_EQ(store.textOf(twemoji), texts.twemojiAttribution) << "no graphics licence shipped";
  // The file appears after the first read: the same store keeps its answer, while a new store
  // finds the file and adds its text after an empty line.
  testing::writeFile(assets / "stickers/twemoji/LICENSE-GRAPHICS.txt", "CC-BY text");
  EXPECT_EQ(store.textOf(twemoji), texts.twemojiAttribution) << "kept from the first read";
  EXPECT_EQ(NoticeTextStore(assets.path(), docs.path()).textOf(twemoji),
            texts.twemojiAttribution + "\n\nCC-BY text");

  const auto anton = bundledNotices(texts, {"Anton-400.ttf"}).back();
  // The line feed at the end of the file is dropped.
  EXPECT_EQ(store.textOf(anton), "OFL for Anton");
  EXPECT_EQ(store.loadedTextOf(anton), "OFL for Anton");

  // A package part holds a folder pattern and a fallback text. Names sort as text, so "libfoo10"
  // comes before "libfoo2" because '1' is less than '2'.
  const OpenSourceNotice foo{{"Foo"}, {{NoticePart::Kind::package, "libfoo[0-9]*", "none"}}};
  EXPECT_EQ(store.textOf(foo), "Foo 10 licence") << "the first folder in name order";
  const OpenSourceNotice gone{{"Gone"}, {{NoticePart::Kind::package, "libgone*", "none"}}};
  EXPECT_EQ(store.textOf(gone), "none");

  const auto libraries = linkedLibraryNotices(texts);
  const auto names = firstNames(libraries);
  // This checks presence alone; the list may hold further libraries.
  for (const char* expected :
       {"GTK", "gtkmm", "GLib", "libcurl", "SQLite", "OpenSSL", "ICU", "PCRE2", "libsecret",
        "libnotify", "cpp-httplib", "nlohmann-json", "libmpv"}) {
    EXPECT_NE(std::ranges::find(names, expected), names.end()) << expected;
  }
  EXPECT_EQ(store.textOf(libraries.front()), "missing libmpv") << "not in this documentation";
}

}  // namespace
}  // namespace tandrel
