#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <string>
#include <vector>

#include "controls/shortcut_commands.h"
#include "controls/ui/app_shortcuts_scope.h"
#include "controls/ui/command_palette.h"
#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

// The queries a user types on the way to "zoom in", one keystroke each.
const std::vector<std::string> kKeystrokes{"z",    "zo",  "zoo", "zoom", "zoom ", "zoom i",
                                           "zoom", "zoo", "zo",  "z",    ""};

// The filter alone: every editor command against the query, haystacks
// built afresh as the palette does at each keystroke.
void BM_FilterEditorCommands(benchmark::State& state) {
  const auto texts = AppLocalizations::forLocale("en");
  const auto commands = commandsForScope(ShortcutScope::editor);
  std::size_t stroke = 0;
  for (auto _ : state) {
    const std::string& query = kKeystrokes[stroke++ % kKeystrokes.size()];
    int matched = 0;
    for (const auto* command : commands) {
      matched += commandMatchesQuery(*command, command->titleIn(texts), query, false) ? 1 : 0;
    }
    benchmark::DoNotOptimize(matched);
  }
}
BENCHMARK(BM_FilterEditorCommands)->Unit(benchmark::kMicrosecond);

// One keystroke in an open palette of the editor scope: the filter, the
// enabled predicates and the list's filter pass over the rows built once.
void BM_PaletteKeystroke(benchmark::State& state) {
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("no display");
    return;
  }
  Gtk::Main::init_gtkmm_internals();
  Gtk::Window window;
  window.set_default_size(1280, 800);
  std::map<std::string, AppShortcutsScope::Action> actions;
  for (const auto* command : commandsForScope(ShortcutScope::editor)) {
    actions[command->id] = [] {};
  }
  auto* scope = Gtk::make_managed<AppShortcutsScope>(ShortcutScope::editor, actions);
  scope->add(*Gtk::make_managed<Gtk::Label>("editor"));
  window.add(*scope);
  window.show_all();
  auto* palette = showCommandPalette(*scope, *scope, [](std::function<void()>) {});
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
  std::size_t stroke = 0;
  for (auto _ : state) {
    palette->searchField().set_text(kKeystrokes[stroke++ % kKeystrokes.size()]);
    benchmark::DoNotOptimize(palette->results().size());
  }
  palette->response(Gtk::RESPONSE_DELETE_EVENT);
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}
BENCHMARK(BM_PaletteKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
