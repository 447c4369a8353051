/*
 * Holds the fixed table of keyboard commands and answers lookups, labels and searches from it.
 * buildRegistry fills one static vector on first use, and the scope filters and the id lookup
 * return pointers into it. Key labels are built up from keyNameOf through
 * ShortcutBinding::keyLabel to ShortcutCommand::keyLabels, whose result commandMatchesQuery
 * searches as well. Titles are stored as pointers to AppLocalizations getters, so the table itself
 * is independent of the language.
 */
#include "controls/shortcut_commands.h"

#include <glib.h>

#include <algorithm>

#include "core/enum_names.h"
#include "core/enum_text.h"
#include "core/text_case.h"
#include "l10n/app_localizations.h"

namespace tandrel {

namespace {

// A new scope needs a row and a larger count here, and also a place in kShortcutScopes, in the
// full scope list of buildRegistry and in shortcutScopeLabel.
constexpr EnumNameTable<ShortcutScope, 4> kScopeNames{{
    {ShortcutScope::editor, "editor"},
    {ShortcutScope::clipper, "clipper"},
    {ShortcutScope::transcript, "transcript"},
    {ShortcutScope::projects, "projects"},
}};

// A new group needs a row here and a case in shortcutGroupLabel, which otherwise gives it the
// label of the tools group.
constexpr EnumNameTable<ShortcutGroup, 7> kGroupNames{{
    {ShortcutGroup::general, "general"},
    {ShortcutGroup::edit, "edit"},
    {ShortcutGroup::cut, "cut"},
    {ShortcutGroup::playback, "playback"},
    {ShortcutGroup::timeline, "timeline"},
    {ShortcutGroup::view, "view"},
    {ShortcutGroup::tools, "tools"},
}};

// Binding makers that keep the table below readable.
ShortcutBinding key(std::uint32_t k) { return {.key = k}; }
ShortcutBinding ctrl(std::uint32_t k) { return {.key = k, .primary = true}; }
// The key stays the lower-case one and Shift is only a flag: Ctrl+Shift+Z is stored as 'z' with
// both flags set, and the label upper-cases it.
ShortcutBinding ctrlShift(std::uint32_t k) { return {.key = k, .primary = true, .shift = true}; }
ShortcutBinding shift(std::uint32_t k) { return {.key = k, .shift = true}; }
ShortcutBinding alt(std::uint32_t k) { return {.key = k, .alt = true}; }
ShortcutBinding shiftAlt(std::uint32_t k) { return {.key = k, .shift = true, .alt = true}; }
// Leaves the key empty and names the text a press produces, so "?" is described without saying
// which key or modifiers type it.
ShortcutBinding character(const char* text) { return {.character = std::string(text)}; }

// Going through unsigned char keeps a negative char from being sign-extended into a huge key
// value; 'k' gives 0x6b.
std::uint32_t letter(char c) { return static_cast<unsigned char>(c); }

// Row order is the order in which the filters below return commands. The same key may serve
// different commands in different scopes: plain C is cut.addClip in the clipper but tool.blade in
// the editor. Check the rows that share a scope before giving a key to another command.
std::vector<ShortcutCommand> buildRegistry() {
  using S = ShortcutScope;
  using G = ShortcutGroup;
  using L = AppLocalizations;
  namespace k = shortcut_key;
  // Has to list every scope, since globalShortcutCommands picks out the commands that apply in all
  // of kShortcutScopes.
  const std::vector<S> all{S::editor, S::clipper, S::transcript, S::projects};
  const std::vector<S> e{S::editor};
  const std::vector<S> c{S::clipper};
  const std::vector<S> ect{S::editor, S::clipper, S::transcript};
  const std::vector<S> ec{S::editor, S::clipper};
  std::vector<ShortcutBinding> digits;
  // One binding for each digit from 1 to 9; they all go to timeline.camera, whose key text stands
  // in for nine separate labels.
  for (char d = '1'; d <= '9'; ++d) digits.push_back(key(letter(d)));

  // Each row gives id, title getter, group, scopes and bindings, then optionally a key text that
  // replaces the binding labels. play.frameStepK has a key text but no bindings, so it can be
  // listed and searched without claiming a key.
  return {
      {"app.palette", &L::commandPalette, G::general, all, {ctrl(letter('k'))}},
      {"app.shortcuts", &L::keyboardShortcuts, G::general, all, {character("?"), ctrl(k::kSlash)}},
      {"edit.undo", &L::commandUndo, G::edit, e, {ctrl(letter('z'))}},
      {"edit.redo", &L::commandRedo, G::edit, e, {ctrlShift(letter('z')), ctrl(letter('y'))}},
      {"edit.copy", &L::copy, G::edit, e, {ctrl(letter('c'))}},
      {"edit.cut", &L::cut, G::edit, e, {ctrl(letter('x'))}},
      {"edit.paste", &L::paste, G::edit, e, {ctrl(letter('v'))}},
      {"edit.duplicate", &L::duplicate, G::edit, e, {ctrl(letter('d'))}},
      {"edit.selectAll", &L::commandSelectAll, G::edit, e, {ctrl(letter('a'))}},
      {"edit.delete",
       &L::commandDeleteSelection,
       G::edit,
       e,
       {key(k::kDelete), key(k::kBackSpace)}},
      {"edit.rippleDelete",
       &L::commandRippleDelete,
       G::edit,
       e,
       {shift(k::kDelete), shift(k::kBackSpace)}},
      {"edit.copyAttributes", &L::copyAttributes, G::edit, e, {ctrlShift(letter('c'))}},
      {"edit.pasteAttributes", &L::pasteAttributes, G::edit, e, {ctrlShift(letter('v'))}},
      {"edit.group", &L::group, G::edit, e, {ctrl(letter('g'))}},
      {"edit.ungroup", &L::ungroup, G::edit, e, {ctrlShift(letter('g'))}},
      {"edit.toggleEnabled", &L::commandToggleClipEnabled, G::edit, e, {shift(letter('e'))}},
      {"edit.nudgeLeft", &L::commandNudgeLeft1, G::edit, e, {alt(k::kLeft)}},
      {"edit.nudgeRight", &L::commandNudgeRight1, G::edit, e, {alt(k::kRight)}},
      {"edit.nudgeLeft10", &L::commandNudgeLeft10, G::edit, e, {shiftAlt(k::kLeft)}},
      {"edit.nudgeRight10", &L::commandNudgeRight10, G::edit, e, {shiftAlt(k::kRight)}},
      {"cut.split", &L::commandSplitAtPlayhead, G::cut, e, {ctrl(letter('b')), key(letter('s'))}},
      {"cut.trimStart", &L::commandTrimStartToPlayhead, G::cut, e, {key(letter('q'))}},
      {"cut.trimEnd", &L::commandTrimEndToPlayhead, G::cut, e, {key(letter('w'))}},
      {"cut.selectAtPlayhead", &L::commandSelectClipAtPlayhead, G::cut, e, {key(letter('d'))}},
      {"cut.addHook", &L::commandMakeHookFromInOut, G::cut, c, {key(letter('h'))}},
      {"cut.addClip", &L::commandMakeClipFromInOut, G::cut, c, {key(letter('c'))}},
      {"play.playPause", &L::commandPlayPause, G::playback, ect, {key(k::kSpace)}},
      {"play.reverse", &L::commandPlayBackward, G::playback, ect, {key(letter('j'))}},
      {"play.stop", &L::commandStop, G::playback, ect, {key(letter('k'))}},
      {"play.forward", &L::commandPlayForward, G::playback, ect, {key(letter('l'))}},
      {"play.frameStepK", &L::frameStepHint, G::playback, e, {}, "K + J / L"},
      {"play.prevFrame", &L::commandPreviousFrame, G::playback, ect, {key(k::kLeft)}},
      {"play.nextFrame", &L::commandNextFrame, G::playback, ect, {key(k::kRight)}},
      {"play.back1s", &L::commandBackOneSecond, G::playback, ect, {shift(k::kLeft)}},
      {"play.forward1s", &L::commandForwardOneSecond, G::playback, ect, {shift(k::kRight)}},
      {"play.goStart", &L::commandGoToStart, G::playback, ect, {key(k::kHome)}},
      {"play.goEnd", &L::commandGoToEnd, G::playback, ect, {key(k::kEnd)}},
      {"play.prevCut", &L::commandPreviousCutPoint, G::playback, e, {key(k::kUp)}},
      {"play.nextCut", &L::commandNextCutPoint, G::playback, e, {key(k::kDown)}},
      {"play.markIn", &L::commandMarkIn, G::playback, ec, {key(letter('i'))}},
      {"play.markOut", &L::commandMarkOut, G::playback, ec, {key(letter('o'))}},
      {"play.clearMarks", &L::commandClearInOut, G::playback, e, {key(letter('x'))}},
      {"play.loopRange", &L::loopInOutRange, G::playback, e, {ctrl(letter('l'))}},
      {"timeline.zoomIn",
       &L::commandZoomTimelineIn,
       G::timeline,
       e,
       {ctrl(k::kEqual), ctrlShift(k::kEqual), character("+"), character("="), key(k::kKpAdd)}},
      {"timeline.zoomOut",
       &L::commandZoomTimelineOut,
       G::timeline,
       e,
       {ctrl(k::kMinus), character("-"), key(k::kKpSubtract)}},
      {"timeline.zoomFit", &L::zoomToFit, G::timeline, e, {shift(letter('z'))}},
      {"timeline.snapping", &L::commandToggleSnapping, G::timeline, e, {key(letter('n'))}},
      {"timeline.marker", &L::commandToggleMarker, G::timeline, e, {key(letter('m'))}},
      {"timeline.nextMarker", &L::commandNextMarker, G::timeline, e, {shift(letter('m'))}},
      {"timeline.prevMarker", &L::commandPreviousMarker, G::timeline, e, {shiftAlt(letter('m'))}},
      {"timeline.camera", &L::commandSwitchMulticamAngle, G::timeline, e, digits, "1 – 9"},
      {"view.fullPreview",
       &L::commandFullScreenPreview,
       G::view,
       e,
       {key(letter('f')), ctrlShift(letter('f'))}},
      {"app.save", &L::commandSave, G::view, ec, {ctrl(letter('s'))}},
      {"app.export", &L::exportAction, G::view, ec, {ctrl(letter('e'))}},
      {"app.render", &L::render, G::view, ec, {ctrl(letter('m'))}},
      {"transcript.search",
       &L::commandSearchTranscript,
       G::view,
       {S::transcript},
       {ctrl(letter('f'))}},
      {"projects.new", &L::commandNewProject, G::view, {S::projects}, {ctrl(letter('n'))}},
      {"projects.search", &L::commandSearchProjects, G::view, {S::projects}, {ctrl(letter('f'))}},
      {"tool.select", &L::commandSelectTool, G::tools, e, {key(letter('v')), key(k::kEscape)}},
      {"tool.blade", &L::commandBladeTool, G::tools, e, {key(letter('b')), key(letter('c'))}},
      {"tool.ripple", &L::commandRippleTrimTool, G::tools, e, {key(letter('r'))}},
      {"tool.roll", &L::commandRollTrimTool, G::tools, e, {shift(letter('r'))}},
      {"tool.slip", &L::commandSlipTool, G::tools, e, {key(letter('y'))}},
      {"tool.slide", &L::commandSlideTool, G::tools, e, {key(letter('u'))}},
  };
}

std::string utf8Of(gunichar c) {
  // A UTF-8 sequence from GLib takes at most 6 bytes and is written without a terminator, so the
  // returned length decides how much of the buffer is used.
  char buffer[8] = {};
  const int length = g_unichar_to_utf8(c, buffer);
  return std::string(buffer, static_cast<std::size_t>(length));
}

// The character a GDK key value stands for, or 0: Latin-1 values are their
// code points, Unicode key values carry the code point below 0x01000000.
gunichar characterOfKey(std::uint32_t key) {
  // The gap from 0x7f to 0x9f holds control codes, which have no character to show. Keys such as
  // kLeft (0xff51) miss both this test and the next and end up as 0.
  if ((key >= 0x20 && key <= 0x7e) || (key >= 0xa0 && key <= 0xff)) return key;
  // For example 0x010020ac becomes 0x20ac, the euro sign. The range starts at 0x100 above the base
  // because Latin-1 is covered by the test before.
  if (key >= 0x01000100 && key <= 0x0110ffff) return key - 0x01000000;
  return 0;
}

// Collects pointers into the static registry rather than copies, so callers own the vector but not
// the commands.
template <class Pred>
std::vector<const ShortcutCommand*> commandsWhere(Pred pred) {
  std::vector<const ShortcutCommand*> commands;
  // Has to bind by reference: with a copy per round, the collected addresses would dangle.
  for (const auto& command : shortcutCommands()) {
    if (pred(command)) commands.push_back(&command);
  }
  return commands;
}

}  // namespace

std::string_view nameOf(ShortcutScope scope) { return enumName(kScopeNames, scope); }
std::string_view nameOf(ShortcutGroup group) { return enumName(kGroupNames, group); }
std::string textOf(ShortcutScope scope) { return enumText("ShortcutScope", nameOf(scope)); }
std::string textOf(ShortcutGroup group) { return enumText("ShortcutGroup", nameOf(group)); }

std::string keyNameOf(std::uint32_t key, bool mac) {
  namespace k = shortcut_key;
  // Fixed names come first because some of these keys are printable too: without its case Space
  // would be labelled with a blank, and minus with a hyphen instead of the wider sign.
  switch (key) {
    case k::kSpace:
      return "Space";
    case k::kLeft:
      return "←";
    case k::kRight:
      return "→";
    case k::kUp:
      return "↑";
    case k::kDown:
      return "↓";
    case k::kEscape:
      return "Esc";
    case k::kHome:
      return "Home";
    case k::kEnd:
      return "End";
    case k::kDelete:
      return mac ? "⌦" : "Delete";
    case k::kBackSpace:
      return mac ? "⌫" : "Backspace";
    case k::kEqual:
      return "=";
    case k::kMinus:
      return "−";
    case k::kSlash:
      return "/";
    case k::kKpAdd:
      return "Num +";
    case k::kKpSubtract:
      return "Num −";
    default:
      break;
  }
  const gunichar c = characterOfKey(key);
  // GDK's 'z' (0x7a) becomes "Z", while a key without a character gives an empty string.
  return c == 0 ? std::string() : utf8Of(g_unichar_toupper(c));
}

std::string ShortcutBinding::keyLabel(bool mac) const {
  // The character wins if both are set. With neither, key 0 yields an empty name and the label is
  // left with the modifiers alone.
  const std::string keyPart = character ? *character : keyNameOf(key.value_or(0), mac);
  // The modifier order differs as well as the signs: Shift and Alt with the left arrow give "⌥⇧←"
  // here and "Shift+Alt+←" below.
  if (mac) {
    std::string label;
    if (alt) label += "⌥";
    if (shift) label += "⇧";
    if (primary) label += "⌘";
    return label + keyPart;
  }
  std::string label;
  if (primary) label += "Ctrl+";
  if (shift) label += "Shift+";
  if (alt) label += "Alt+";
  return label + keyPart;
}

const std::string& ShortcutCommand::titleIn(const AppLocalizations& texts) const {
  // The getter must have been set; calling through the default null member pointer is undefined
  // behaviour.
  return (texts.*title)();
}

bool ShortcutCommand::appliesIn(ShortcutScope scope) const {
  return std::find(scopes.begin(), scopes.end(), scope) != scopes.end();
}

std::vector<std::string> ShortcutCommand::keyLabels(bool mac) const {
  // timeline.camera therefore answers with the single label "1 – 9" although it has nine bindings.
  if (keyText) return {*keyText};
  std::vector<std::string> labels;
  labels.reserve(bindings.size());
  for (const auto& binding : bindings) labels.push_back(binding.keyLabel(mac));
  return labels;
}

const std::vector<ShortcutCommand>& shortcutCommands() {
  // Initialisation of a local static is thread-safe, so concurrent first calls share one build.
  // Because the vector is const it cannot grow and move its elements, which keeps the pointers
  // handed out below valid until the program exits.
  static const std::vector<ShortcutCommand> registry = buildRegistry();
  return registry;
}

std::vector<const ShortcutCommand*> commandsForScope(ShortcutScope scope) {
  return commandsWhere(
      [scope](const ShortcutCommand& command) { return command.appliesIn(scope); });
}

std::vector<const ShortcutCommand*> globalShortcutCommands() {
  return commandsWhere([](const ShortcutCommand& command) {
    // In the present table this holds for app.palette and app.shortcuts. Adding a scope to
    // kShortcutScopes without extending their scope lists would leave the result empty.
    return std::all_of(kShortcutScopes.begin(), kShortcutScopes.end(),
                       [&](ShortcutScope scope) { return command.appliesIn(scope); });
  });
}

const ShortcutCommand* shortcutCommandById(std::string_view id) {
  // A linear, case-sensitive search in which the first match wins, so a second row with the same
  // id could not be reached from here.
  for (const auto& command : shortcutCommands()) {
    if (command.id == id) return &command;
  }
  return nullptr;
}

const std::string& shortcutGroupLabel(ShortcutGroup group, const AppLocalizations& texts) {
  // The last group leaves through break to the return after the switch, so a value outside the
  // enum also gets a label. Having no default lets the compiler warn about an enumerator without a
  // case.
  switch (group) {
    case ShortcutGroup::general:
      return texts.shortcutGroupGeneral();
    case ShortcutGroup::edit:
      return texts.shortcutGroupEdit();
    case ShortcutGroup::cut:
      return texts.shortcutGroupCut();
    case ShortcutGroup::playback:
      return texts.shortcutGroupPlayback();
    case ShortcutGroup::timeline:
      return texts.shortcutGroupTimeline();
    case ShortcutGroup::view:
      return texts.shortcutGroupView();
    case ShortcutGroup::tools:
      break;
  }
  return texts.shortcutGroupTools();
}

const std::string& shortcutScopeLabel(ShortcutScope scope, const AppLocalizations& texts) {
  // Built like shortcutGroupLabel, with projects as the scope that falls to the final return.
  switch (scope) {
    case ShortcutScope::editor:
      return texts.shortcutScopeEditor();
    case ShortcutScope::clipper:
      return texts.shortcutScopeClipper();
    case ShortcutScope::transcript:
      return texts.shortcutScopeTranscript();
    case ShortcutScope::projects:
      break;
  }
  return texts.shortcutScopeProjects();
}

bool commandMatchesQuery(const ShortcutCommand& command, std::string_view title,
                         std::string_view query, bool mac) {
  // Must outlive words, whose views point into this string.
  const std::string loweredQuery = lowerCaseText(query);
  std::vector<std::string_view> words;
  const char* text = loweredQuery.c_str();
  const char* end = text + loweredQuery.size();
  const char* wordStart = nullptr;
  // Steps by whole UTF-8 characters, so blanks outside ASCII split words too and no character is
  // cut in half. The text has to be valid UTF-8 for this. A query of "  zoom in" yields "zoom" and
  // "in".
  for (const char* p = text; p < end; p = g_utf8_next_char(p)) {
    const bool blank = g_unichar_isspace(g_utf8_get_char(p));
    if (blank && wordStart) {
      words.emplace_back(wordStart, static_cast<std::size_t>(p - wordStart));
      wordStart = nullptr;
    } else if (!blank && !wordStart) {
      wordStart = p;
    }
  }
  // A word that runs to the end of the query meets no blank in the loop and is added here.
  if (wordStart) words.emplace_back(wordStart, static_cast<std::size_t>(end - wordStart));
  if (words.empty()) return true;

  // The parts are joined by blanks; as query words contain none, a word cannot match across the
  // border between two parts.
  std::string haystack(title);
  std::string id = command.id;
  std::replace(id.begin(), id.end(), '.', ' ');
  haystack += ' ';
  haystack += id;
  for (const auto& label : command.keyLabels(mac)) {
    haystack += ' ';
    haystack += label;
  }
  // Lowered after joining so that key labels are covered as well: "Ctrl+Z" is found by "ctrl+z".
  const std::string lowered = lowerCaseText(haystack);
  // Words match as substrings and in any order, so "z und" finds edit.undo through its key label
  // and its id.
  return std::all_of(words.begin(), words.end(), [&](std::string_view word) {
    return lowered.find(word) != std::string::npos;
  });
}

}  // namespace tandrel
