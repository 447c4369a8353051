/*
 * Makes bundled and imported fonts available to fontconfig, keeps the map from family to files,
 * and finds the face that draws a family at a given weight and slant. Font files are first copied
 * to disk, then registered, then entered in the map, and last Pango and the listeners are told.
 * Resolved faces are cached until the next registration empties the cache. One mutex guards the
 * map, the built-in names, the cache and the FreeType handle; it is released before listeners run,
 * so they can call back into the library.
 */
#include "captions/font_library.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "captions/font_name.h"
#include "captions/text_paragraph.h"
#include "core/app_failure.h"
#include "core/logging.h"
#include "core/part_file.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

const Logger& log() { return logger("FontLibrary"); }

bool isFontFile(const fs::path& file) {
  std::string ext = file.extension().string();
  // tolower is undefined for negative values, which a plain char can hold in a non-ASCII name,
  // hence the cast.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".ttf" || ext == ".otf";
}

std::string readBytes(const fs::path& file) {
  // Opening at the end makes tellg return the file size, so the buffer is allocated once before
  // seeking back.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), std::streamsize(bytes.size()));
  if (!in) {
    throw std::system_error(errno, std::generic_category(), "cannot read " + file.string());
  }
  return bytes;
}

// The family of a font file's bytes: its name table's, else its file name
// without the extension.
std::string familyOf(const fs::path& file, std::string_view bytes) {
  return fontFamilyName(bytes).value_or(file.stem().string());
}

void writeBytes(const fs::path& target, std::string_view bytes) {
  writeThroughPartFile(target, downloadPartPath(target), [bytes](const fs::path& part) {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing before the check flushes the buffer, so a disk that fills up at the last write is
    // noticed too.
    out.close();
    if (!out)
      throw std::system_error(errno, std::generic_category(), "cannot write " + part.string());
  });
}

void appendFile(FontFamilyMap& families, const std::string& family, const fs::path& file) {
  // The map is a sequence searched linearly, which keeps families in the order they were first
  // added. A file already listed for its family is not added twice, so importing it again changes
  // nothing here.
  auto it = std::find_if(families.begin(), families.end(),
                         [&family](const auto& entry) { return entry.first == family; });
  if (it == families.end()) {
    families.emplace_back(family, std::vector<fs::path>{file});
  } else if (std::find(it->second.begin(), it->second.end(), file) == it->second.end()) {
    it->second.push_back(file);
  }
}

// Removes the file from every family but `keep` (an imported file replaced
// by a font of another family); families left without files go.
void forgetFileOutside(FontFamilyMap& families, const std::string& keep, const fs::path& file) {
  for (auto& [family, files] : families) {
    if (family != keep) std::erase(files, file);
  }
  std::erase_if(families, [](const auto& entry) { return entry.second.empty(); });
}

// fontconfig's pattern for the family list (comma-separated, as Pango
// splits it), weight and slant in the caption language, substituted as
// Pango substitutes its patterns.
FcPattern* queryPattern(const std::string& family, int weight, bool italic) {
  FcPattern* pattern = FcPatternCreate();
  size_t start = 0;
  // The end of the string counts as a last comma, so "Anton, Arial" gives "Anton" and "Arial", in
  // order of preference. A part of spaces alone is trimmed to nothing and skipped.
  while (start <= family.size()) {
    size_t comma = family.find(',', start);
    if (comma == std::string::npos) comma = family.size();
    std::string name = family.substr(start, comma - start);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    if (!name.empty()) {
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    }
    start = comma + 1;
  }
  // fontconfig has its own weight scale, so CSS weights must be converted: 400 becomes 80 and 700
  // becomes 200.
  FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
  // Both static and variable fonts may match.
  FcPatternAddBool(pattern, FC_VARIABLE, FcDontCare);
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(kCaptionFontLanguage));
  // fontconfig expects both substitutions, in this order, before FcFontMatch; they apply the
  // configured aliases and fill in what the pattern leaves open.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

}  // namespace

// Owns one FreeType handle, null when start-up failed. Copying is disabled because two owners
// would release the same handle.
struct FontLibrary::FreeType {
  FT_Library library = nullptr;
  FreeType() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  ~FreeType() {
    if (library) FT_Done_FreeType(library);
  }
  FreeType(const FreeType&) = delete;
  FreeType& operator=(const FreeType&) = delete;

  // Fills the face's own family and em factor from the file.
  void describe(FontFace& face) const {
    FT_Face ft = nullptr;
    // On failure the face keeps what the caller put in it: the family from fontconfig and an em
    // factor of 1.
    if (!library || FT_New_Face(library, face.file.c_str(), face.index, &ft) != 0) return;
    std::vector<FontNameRecord> records;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(ft);
    for (FT_UInt i = 0; i < count; ++i) {
      FT_SfntName name;
      if (FT_Get_Sfnt_Name(ft, i, &name) != 0 || name.name_id != 1) continue;
      records.push_back({name.platform_id,
                         name.name_id,
                         {reinterpret_cast<const char*>(name.string), name.string_len}});
    }
    try {
      if (auto family = chooseFamilyName(records)) face.family = *family;
    } catch (const std::exception&) {
      // A broken record: the family fontconfig gave stays.
    }
    const double units = ft->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
    if (units > 0) {
      // FreeType marks a missing OS/2 table with version 0xFFFF. The Windows descent is a positive
      // number and is added, while the hhea descender is normally negative and is subtracted: 1900
      // and 500, or 1900 and -500, at 2000 units per em both give 1.2.
      if (os2 && os2->version != 0xFFFF) {
        face.emFactor = (double(os2->usWinAscent) + os2->usWinDescent) / units;
      } else if (hhea) {
        face.emFactor = (double(hhea->Ascender) - hhea->Descender) / units;
      } else {
        face.emFactor = (double(ft->ascender) - ft->descender) / units;
      }
    }
    FT_Done_Face(ft);
  }
};

// Each name is used twice, for the file in the assets folder and for its copy in the bundled
// folder, so an entry has to match the asset's file name exactly.
const std::vector<std::string>& builtInFontFiles() {
  // Bowlby One is not among them: no source of its files is at hand.
  static const std::vector<std::string> files = {
      "Anton-400.ttf",           "ArchivoBlack-400.ttf",    "Bangers-400.ttf",
      "BebasNeue-400.ttf",       "Fredoka-400.ttf",         "Fredoka-700.ttf",
      "Inter-400.ttf",           "Inter-700.ttf",           "Inter-900.ttf",
      "LilitaOne-400.ttf",       "LuckiestGuy-400.ttf",     "Montserrat-400.ttf",
      "Montserrat-700.ttf",      "Montserrat-800.ttf",      "Montserrat-900.ttf",
      "Nunito-400.ttf",          "Nunito-700.ttf",          "Nunito-900.ttf",
      "Oswald-400.ttf",          "Oswald-700.ttf",          "PermanentMarker-400.ttf",
      "PlusJakartaSans-400.ttf", "PlusJakartaSans-700.ttf", "PlusJakartaSans-800.ttf",
      "Poppins-400.ttf",         "Poppins-700.ttf",         "Poppins-800.ttf",
      "Poppins-900.ttf",         "Raleway-400.ttf",         "Raleway-700.ttf",
      "Raleway-900.ttf",         "Righteous-400.ttf",       "Roboto-400.ttf",
      "Roboto-700.ttf",          "Roboto-900.ttf",          "Rubik-400.ttf",
      "Rubik-700.ttf",           "Rubik-900.ttf",           "TitanOne-400.ttf",
  };
  return files;
}

// Only the paths are stored; no font is read or registered until installBundledFonts or importFont
// is called.
FontLibrary::FontLibrary(fs::path fontsDir, fs::path assetsDir)
    : fontsDir_(std::move(fontsDir)), assetsDir_(std::move(assetsDir)) {}

// Defined here because destroying the owned FreeType needs its complete type.
FontLibrary::~FontLibrary() = default;

FontFamilyMap FontLibrary::familyFiles() const {
  // The copy is made under the lock, so a caller can walk through it while another thread imports
  // a font.
  const std::lock_guard lock(mutex_);
  return families_;
}

std::set<std::string> FontLibrary::builtInFamilies() const {
  const std::lock_guard lock(mutex_);
  return builtIn_;
}

// Returns the bundled fonts that are ready on disk. A font that cannot be copied is logged and
// skipped without stopping the others; if the folder itself cannot be made, the result is empty.
std::vector<fs::path> FontLibrary::extractBundledFonts() const {
  std::vector<fs::path> files;
  const fs::path bundled = bundledDir();
  try {
    fs::create_directories(bundled);
  } catch (...) {
    log().warning("cannot extract bundled fonts", std::current_exception());
    return files;
  }
  for (const std::string& name : builtInFontFiles()) {
    const fs::path asset = assetsDir_ / name;
    const fs::path target = bundled / name;
    try {
      const auto length = fs::file_size(asset);
      std::error_code error;
      // A target of the same size as the asset is taken as up to date, which saves rewriting the
      // fonts at each start; the contents are not compared. A missing target sets the error and is
      // copied.
      if (fs::file_size(target, error) != length || error) writeBytes(target, readBytes(asset));
      files.push_back(target);
    } catch (...) {
      log().warning("cannot extract bundled fonts", std::current_exception());
    }
  }
  return files;
}

void FontLibrary::installBundledFonts() {
  std::vector<fs::path> files = extractBundledFonts();
  // The bundled files stand at the front of the list, so an index below this count means a
  // built-in font, even after the user's files are appended.
  const size_t builtInCount = files.size();
  std::error_code error;
  if (fs::is_directory(fontsDir_, error)) {
    std::vector<fs::path> own;
    // A folder that cannot be opened gives an empty iteration. Subfolders are not entered.
    for (const auto& entry : fs::directory_iterator(fontsDir_, error)) {
      std::error_code kind;
      if (entry.is_regular_file(kind) && isFontFile(entry.path())) own.push_back(entry.path());
    }
    // Sorted, so the families keep one order from start to start.
    std::sort(own.begin(), own.end());
    files.insert(files.end(), own.begin(), own.end());
  }
  // Each file is named and given to fontconfig in turn; the families are
  // judged once all are in.
  FontFamilyMap groups;
  FontFamilyMap taken;
  std::set<std::string> builtIn;
  for (size_t i = 0; i < files.size(); ++i) {
    std::string family;
    try {
      family = fontFileFamilyName(files[i]).value_or(files[i].stem().string());
    } catch (...) {
      log().warning("cannot load font " + files[i].string(), std::current_exception());
      continue;
    }
    appendFile(groups, family, files[i]);
    if (i < builtInCount) builtIn.insert(family);
    // registerFiles takes the mutex itself, so it is called with the lock free. Passing one file
    // at a time shows which files fontconfig accepted.
    if (!registerFiles({files[i]}).empty()) appendFile(taken, family, files[i]);
  }
  FontFamilyMap registered;
  for (const auto& group : groups) {
    const std::string& family = group.first;
    const auto found = std::find_if(taken.begin(), taken.end(),
                                    [&family](const auto& entry) { return entry.first == family; });
    // A family is kept if at least one of its files was accepted: with two out of three it is
    // logged and entered with those two, with none it is logged and left out.
    const size_t count = found == taken.end() ? 0 : found->second.size();
    if (count != group.second.size()) log().warning("cannot register font family " + family);
    if (count > 0) registered.emplace_back(family, std::move(found->second));
  }
  {
    const std::lock_guard lock(mutex_);
    for (auto& [family, group] : registered) {
      for (const fs::path& file : group) appendFile(families_, family, file);
    }
    for (const std::string& family : builtIn) {
      // A built-in family counts as such only if it was registered, so the set names no family
      // missing from the map.
      if (std::any_of(registered.begin(), registered.end(),
                      [&family](const auto& entry) { return entry.first == family; })) {
        builtIn_.insert(family);
      }
    }
  }
  // Called after the lock is released, as listeners may ask for the families, which locks again.
  fontsRegistered();
}

// Copies a font into the fonts folder, registers it and returns its family name. An existing file
// of the same name is replaced. Read and write errors reach the caller as exceptions, and a file
// without a usable face ends in ValidationFailure.
std::string FontLibrary::importFont(const fs::path& file) {
  // The file is named before it is copied, so a broken one leaves nothing
  // behind in the fonts folder.
  const std::string bytes = readBytes(file);
  const std::string family = familyOf(file, bytes);
  fs::create_directories(fontsDir_);
  const fs::path target = fontsDir_ / file.filename();
  std::error_code error;
  // The file may already be the one in the fonts folder. It is then neither rewritten nor, if
  // registration fails, removed. A target that does not exist yet compares as different.
  const bool copied = !fs::equivalent(file, target, error);
  if (copied) writeBytes(target, bytes);
  if (registerFiles({target}).empty()) {
    // A name table fontconfig finds no face behind.
    if (copied) fs::remove(target, error);
    throw ValidationFailure(currentTexts().invalidFontFile());
  }
  {
    const std::lock_guard lock(mutex_);
    // If the target held another family before, its old entry has to go, or one file would be
    // listed under two families.
    forgetFileOutside(families_, family, target);
    appendFile(families_, family, target);
  }
  fontsRegistered();
  return family;
}

// Adds the files to fontconfig's application fonts and returns those in which it found a face, in
// the order given.
std::vector<fs::path> FontLibrary::registerFiles(const std::vector<fs::path>& files) {
  std::vector<fs::path> taken;
  const std::lock_guard lock(mutex_);
  for (const fs::path& file : files) {
    // fontconfig answers true for a file in which it found no face, so the
    // application set must have grown.
    const FcFontSet* before = FcConfigGetFonts(nullptr, FcSetApplication);
    // The number is copied before adding, because fontconfig can return the same set object both
    // times, and comparing through the two pointers would then show no growth.
    const int count = before ? before->nfont : 0;
    const bool added =
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str())) != 0;
    const FcFontSet* after = FcConfigGetFonts(nullptr, FcSetApplication);
    if (added && after && after->nfont > count) taken.push_back(file);
  }
  // A new font can be a better match for a request answered earlier. Clearing under the same lock
  // keeps resolveFace from storing an outdated face in between.
  faces_.clear();
  return taken;
}

void FontLibrary::fontsRegistered() {
  // Pango keeps what fontconfig told it until the font map is told.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  // The order matters: Pango drops its old view of the fonts first, then the stored measurements
  // go, and only then are listeners told, so a layout they redo uses the new fonts.
  if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
  forgetTextMeasurements();
  changed_.notify();
}

FontFace FontLibrary::resolveFace(const std::string& family, int weight, bool italic) const {
  // The lock is held for the whole lookup, since the cache and the lazily created FreeType handle
  // are shared between threads.
  const std::lock_guard lock(mutex_);
  const auto key = std::make_tuple(family, weight, italic);
  if (auto found = faces_.find(key); found != faces_.end()) return found->second;
  FontFace face;
  FcPattern* pattern = queryPattern(family, weight, italic);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match) {
    // The strings returned by fontconfig belong to the match, so they are copied into the face
    // before the match is destroyed.
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      face.file = reinterpret_cast<const char*>(file);
    }
    FcPatternGetInteger(match, FC_INDEX, 0, &face.index);
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
      // This name stands unless describe finds a family in the font's own name table.
      face.family = reinterpret_cast<const char*>(name);
    }
    FcPatternDestroy(match);
    if (!face.file.empty()) {
      // FreeType is started at the first face, off the start-up path.
      if (!freeType_) freeType_ = std::make_unique<FreeType>();
      freeType_->describe(face);
    }
  }
  // A failed match is cached as well, as a face with an empty file, and is tried again once
  // further fonts have been registered.
  faces_.emplace(key, face);
  return face;
}

Subscription FontLibrary::onChanged(std::function<void()> listener) {
  return changed_.add(std::move(listener));
}

}  // namespace tandrel
