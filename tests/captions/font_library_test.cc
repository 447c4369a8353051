/*
 * Tests a font library against the real fontconfig and Pango, using shipped fonts copied into a
 * temporary folder. A library installs the built-in fonts into the "bundled" subfolder, registers
 * them together with the user's own files, and then answers which files a family has and which
 * face a request resolves to. drawnFace asks Pango the same question on its own, so the two
 * answers can be compared. Registered fonts belong to the whole process, so each test starts with
 * a LibraryFixture that clears them before any library is made.
 */
#include "captions/font_library.h"

#include <fontconfig/fontconfig.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "captions/text_paragraph.h"
#include "core/app_failure.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "transcribe/log_capture.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

fs::path assetFonts() { return fs::path(TANDREL_SOURCE_DIR) / "assets/fonts"; }

// A copy of a shipped font whose names say `to` where they said `from`
// (same length), so a test registers a family no other test knows.
fs::path renamedFont(const std::string& asset, const std::string& from, const std::string& to,
                     const fs::path& target) {
  // Font files can hold their names in two-byte big-endian form as well as in single bytes, so
  // both are replaced. In the wide form "Mo" is the bytes 00 4D 00 6F.
  std::string bytes = testing::readFile(assetFonts() / asset);
  const auto wide = [](const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += std::string{'\0', c};
    return out;
  };
  for (const auto& [a, b] : {std::pair{wide(from), wide(to)}, std::pair{from, to}}) {
    for (size_t at = bytes.find(a); at != std::string::npos; at = bytes.find(a, at + 1)) {
      // The equal length matters here: a longer or shorter name would shift the bytes behind it
      // and break the offsets by which a font file finds its tables.
      bytes.replace(at, a.size(), b);
    }
  }
  testing::writeFile(target, bytes);
  return target;
}

// An unknown family gives an empty list, so a missing registration shows up as a failed match and
// not as a crash.
std::vector<fs::path> filesOf(const FontLibrary& library, const std::string& family) {
  for (const auto& [name, files] : library.familyFiles()) {
    if (name == family) return files;
  }
  return {};
}

bool knowsFile(const FontLibrary& library, const fs::path& file) {
  for (const auto& [name, files] : library.familyFiles()) {
    if (std::find(files.begin(), files.end(), file) != files.end()) return true;
  }
  return false;
}

// The face of the first run of a layout in the caption language: the face
// Pango draws.
FontFace drawnFace(const std::string& family, int weight, bool italic) {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  // The language takes part in the choice of font, so it has to match the one used for captions
  // for the result to be comparable.
  pango_context_set_language(context, pango_language_from_string(kCaptionFontLanguage));
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, family.c_str());
  pango_font_description_set_weight(font, PangoWeight(weight));
  pango_font_description_set_style(font, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is in device units scaled by PANGO_SCALE, not in points, so the screen
  // resolution plays no part.
  pango_font_description_set_absolute_size(font, 40 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, "Hello", -1);
  FontFace face;
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  // The text is not empty, so the first line has a run to read.
  const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
  FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(run->item->analysis.font));
  FcChar8* file = nullptr;
  FcPatternGetString(pattern, FC_FILE, 0, &file);
  // The string belongs to the font's pattern, so it is copied into face before the layout is
  // released. Only the file and index are filled in; the other fields of face keep their defaults.
  face.file = reinterpret_cast<const char*>(file);
  FcPatternGetInteger(pattern, FC_INDEX, 0, &face.index);
  g_object_unref(layout);
  g_object_unref(context);
  return face;
}

// For a family that is not registered this measures whatever fallback font is chosen, which lets a
// test see the width change once the font arrives.
double widthOf(const std::string& family) {
  CaptionTextStyle style;
  style.family = family;
  style.fontSize = 40;
  return measureTextParagraph({"Hello caption", style}).width;
}

// Fonts registered by an earlier test of the same run (whose files are
// gone) are forgotten first.
struct LibraryFixture {
  LibraryFixture() {
    // The order counts: fontconfig forgets the application's fonts first, then Pango is told to
    // drop what it had cached from the old configuration.
    FcConfigAppFontClear(nullptr);
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(pango_cairo_font_map_get_default()));
  }
  testing::TempDir dir;
  fs::path fonts = dir / "fonts";
  // Each call gives a new library over the same folders, which is how a test plays a second start.
  FontLibrary make() const { return FontLibrary(fonts, assetFonts()); }
};

TEST(FontLibrary, InstallsBuiltInFontsAndTheUsersOwn) {
  LibraryFixture f;
  fs::create_directories(f.fonts / "sub");
  fs::create_directories(f.fonts / "bundled");
  testing::writeFile(f.fonts / "broken.ttf", "0123456789");
  // The upper-case extension is deliberate: the file must be found all the same.
  const fs::path extra = f.fonts / "extra.TTF";
  fs::copy_file("/usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf", extra);
  // Neither of the next two files may be registered: one lies in a subfolder, the other sits among
  // the built-in fonts without being one of them.
  fs::copy_file(assetFonts() / "Rubik-400.ttf", f.fonts / "sub/Deep.ttf");
  fs::copy_file(assetFonts() / "Rubik-700.ttf", f.fonts / "bundled/Unknown.ttf");
  // A font without a name table is named after its file.
  std::string nameless = testing::readFile(assetFonts() / "Anton-400.ttf");
  // The first "name" in the file is the tag in the table directory at its start. Changing it to
  // another four letters hides the table and leaves the offsets alone.
  nameless.replace(nameless.find("name"), 4, "nam_");
  testing::writeFile(f.fonts / "MyFont.otf", nameless);

  testing::LogCapture log("FontLibrary");
  FontLibrary library = f.make();
  library.installBundledFonts();

  for (const std::string& name : builtInFontFiles()) {
    EXPECT_EQ(fs::file_size(f.fonts / "bundled" / name), fs::file_size(assetFonts() / name))
        << name;
  }
  EXPECT_EQ(builtInFontFiles().size(), 39u);
  const fs::path bundled = f.fonts / "bundled";
  // Files are grouped by the family name stored in the font, not by file name: weights 400 and 700
  // share "Inter", while 900 calls itself "Inter Black".
  EXPECT_THAT(filesOf(library, "Inter"),
              ElementsAre(bundled / "Inter-400.ttf", bundled / "Inter-700.ttf"));
  EXPECT_THAT(filesOf(library, "Inter Black"), ElementsAre(bundled / "Inter-900.ttf"));
  EXPECT_THAT(filesOf(library, "Montserrat"),
              ElementsAre(bundled / "Montserrat-400.ttf", bundled / "Montserrat-700.ttf"));
  EXPECT_THAT(filesOf(library, "Montserrat ExtraBold"),
              ElementsAre(bundled / "Montserrat-800.ttf"));
  EXPECT_THAT(filesOf(library, "Open Sans"), ElementsAre(extra));
  EXPECT_THAT(filesOf(library, "MyFont"), ElementsAre(f.fonts / "MyFont.otf"));
  EXPECT_EQ(library.familyFiles().front().first, "Anton");
  const auto builtIn = library.builtInFamilies();
  EXPECT_TRUE(builtIn.contains("Titan One") && builtIn.contains("Montserrat Black"));
  EXPECT_FALSE(builtIn.contains("Open Sans") || builtIn.contains("MyFont"));
  EXPECT_FALSE(knowsFile(library, f.fonts / "sub/Deep.ttf"));
  EXPECT_FALSE(knowsFile(library, bundled / "Unknown.ttf"));

  const auto records = log.records();
  // One record in all: the nameless font and the two ignored files cause no warning.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "cannot load font " + (f.fonts / "broken.ttf").string());
  EXPECT_EQ(records[0].level, log_level::kWarning);
  EXPECT_TRUE(records[0].error.has_value());

  // Pango draws the registered file.
  EXPECT_EQ(drawnFace("Anton", 400, false).file, bundled / "Anton-400.ttf");
}

TEST(FontLibrary, SecondStartWritesNothingAndMendsWhatChanged) {
  LibraryFixture f;
  FontLibrary first = f.make();
  first.installBundledFonts();
  const fs::path bundled = f.fonts / "bundled";
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  // All files are dated a day back before two are damaged, so a file written by the second start
  // stands out by its newer time.
  for (const auto& entry : fs::directory_iterator(bundled)) fs::last_write_time(entry, old);
  // Shortening the file also changes its time, so for Anton the size comparison is what shows the
  // repair.
  fs::resize_file(bundled / "Anton-400.ttf", 100);
  fs::remove(bundled / "Bangers-400.ttf");

  FontLibrary second = f.make();
  second.installBundledFonts();
  for (const std::string& name : builtInFontFiles()) {
    EXPECT_EQ(fs::file_size(bundled / name), fs::file_size(assetFonts() / name)) << name;
    const bool rewritten = name == "Anton-400.ttf" || name == "Bangers-400.ttf";
    // The time must be unchanged exactly when the file needed no repair, so both a needless copy
    // and a skipped one fail.
    EXPECT_EQ(fs::last_write_time(bundled / name) == old, !rewritten) << name;
  }
  EXPECT_EQ(second.familyFiles(), first.familyFiles());
}

TEST(FontLibrary, MissingAssetsSkipOnlyThemselves) {
  LibraryFixture f;
  const fs::path assets = f.dir / "assets";
  fs::create_directories(assets);
  for (const char* name : {"Anton-400.ttf", "Oswald-400.ttf"}) {
    fs::copy_file(assetFonts() / name, assets / name);
  }
  testing::LogCapture log("FontLibrary");
  FontLibrary library(f.fonts, assets);
  library.installBundledFonts();
  EXPECT_EQ(library.builtInFamilies(), (std::set<std::string>{"Anton", "Oswald"}));
  // One record for each missing asset: 39 names less the 2 present gives 37.
  EXPECT_EQ(log.records().size(), builtInFontFiles().size() - 2);
  EXPECT_EQ(log.records().front().message, "cannot extract bundled fonts");
}

TEST(FontLibrary, ImportedFontsDrawAtOnce) {
  LibraryFixture f;
  FontLibrary library = f.make();
  int notices = 0;
  const Subscription subscription = library.onChanged([&notices] { ++notices; });
  const fs::path source = f.dir / "picked";
  fs::create_directories(source);
  const fs::path regular =
      renamedFont("Montserrat-400.ttf", "Montserrat", "Zontserrat", source / "Zont-400.ttf");
  const fs::path bold =
      renamedFont("Montserrat-700.ttf", "Montserrat", "Zontserrat", source / "Zont-700.ttf");

  // Measuring before the import makes any cache remember the fallback for this name, so the later
  // comparison fails if the import leaves old results in place.
  const double before = widthOf("Zontserrat");
  EXPECT_EQ(library.importFont(regular), "Zontserrat");
  EXPECT_NE(widthOf("Zontserrat"), before);
  // The import copies the file into the fonts folder under its own name, and Pango draws the copy,
  // not the picked file.
  EXPECT_EQ(drawnFace("Zontserrat", 400, false).file, f.fonts / "Zont-400.ttf");
  EXPECT_EQ(notices, 1);

  EXPECT_EQ(library.importFont(bold), "Zontserrat");
  EXPECT_THAT(filesOf(library, "Zontserrat"),
              ElementsAre(f.fonts / "Zont-400.ttf", f.fonts / "Zont-700.ttf"));
  EXPECT_EQ(drawnFace("Zontserrat", 700, false).file, f.fonts / "Zont-700.ttf");
  // installBundledFonts was not called here, and imported families do not count as built in.
  EXPECT_TRUE(library.builtInFamilies().empty());

  // A file already in the fonts folder stays as it is.
  const std::string bytes = testing::readFile(f.fonts / "Zont-400.ttf");
  EXPECT_EQ(library.importFont(f.fonts / "Zont-400.ttf"), "Zontserrat");
  EXPECT_EQ(testing::readFile(f.fonts / "Zont-400.ttf"), bytes);
  // Importing a file from its own place must not list it twice.
  EXPECT_EQ(filesOf(library, "Zontserrat").size(), 2u);

  // A broken file: the localized failure, nothing copied, the map unchanged.
  const auto map = library.familyFiles();
  testing::writeFile(source / "broken.ttf", "0123456789");
  try {
    library.importFont(source / "broken.ttf");
    ADD_FAILURE() << "imported a broken file";
  } catch (const ValidationFailure& failure) {
    EXPECT_EQ(failure.message(), currentTexts().invalidFontFile());
  }
  EXPECT_FALSE(fs::exists(f.fonts / "broken.ttf"));
  EXPECT_EQ(library.familyFiles(), map);
  // Two new fonts and the repeated import give one notice each; the failed import gives none.
  EXPECT_EQ(notices, 3);
}

TEST(FontLibrary, ResolvedFacesAreThosePangoDraws) {
  LibraryFixture f;
  FontLibrary library = f.make();
  library.installBundledFonts();
  library.importFont(renamedFont("Righteous-400.ttf", "Righteous", "Qighteous", f.dir / "Q.ttf"));
  struct Case {
    const char* family;
    int weight;
    bool italic;
    // Rows with a family name also pin the face. Asking for Montserrat at 800 must find the file
    // that calls itself "Montserrat ExtraBold", while Anton has a single face that serves 800 as
    // well.
    const char* faceFamily;  // empty: not checked
  } cases[] = {
      {"Arial", 800, false, ""},
      {"Georgia", 800, false, ""},
      {"Courier New", 400, false, ""},
      {"Montserrat", 800, false, "Montserrat ExtraBold"},
      {"Montserrat", 400, false, "Montserrat"},
      {"Anton", 800, false, "Anton"},
      {"Qighteous", 400, false, "Qighteous"},
      {"Noto Sans", 700, true, ""},
      {"No Such Family Anywhere", 400, false, ""},
  };
  for (const auto& c : cases) {
    const FontFace face = library.resolveFace(c.family, c.weight, c.italic);
    // What Arial or Georgia resolves to depends on the fonts of the machine, so the expected file
    // comes from Pango and is not written into the table.
    const FontFace drawn = drawnFace(c.family, c.weight, c.italic);
    EXPECT_EQ(face.file, drawn.file) << c.family << " " << c.weight;
    EXPECT_EQ(face.index, drawn.index) << c.family << " " << c.weight;
    // Even a family that exists nowhere resolves to some real face.
    EXPECT_FALSE(face.family.empty()) << c.family;
    if (*c.faceFamily) {
      EXPECT_EQ(face.family, c.faceFamily) << c.family << " " << c.weight;
    }
    EXPECT_EQ(library.resolveFace(c.family, c.weight, c.italic), face) << "cached";
  }
  EXPECT_EQ(library.resolveFace("Anton", 800, false).file, f.fonts / "bundled/Anton-400.ttf");
}

TEST(FontLibrary, EmFactorsComeFromTheFaceMetrics) {
  LibraryFixture f;
  FontLibrary library = f.make();
  library.installBundledFonts();
  struct Case {
    const char* family;
    int weight;
    // The .0 in each sum makes the division a floating-point one: (1069.0 + 293) / 1000 is 1.362,
    // while whole numbers would give 1.
    double factor;
  } cases[] = {
      {"Noto Sans", 700, (1069.0 + 293) / 1000},
      {"Anton", 400, (2876.0 + 674) / 2048},
      {"Montserrat", 800, (1109.0 + 453) / 1000},
  };
  for (const auto& c : cases) {
    // The tolerance allows for rounding only; a factor taken from a different face would miss it.
    EXPECT_NEAR(library.resolveFace(c.family, c.weight, false).emFactor, c.factor, 1e-9)
        << c.family;
  }
}

}  // namespace
}  // namespace tandrel
