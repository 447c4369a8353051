#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "core/main_loop.h"

namespace tandrel {

class AppDatabase;
struct Reel;
struct ReelComposition;

// A saved template chosen in the template dialog, its placeholders filled.
struct ChosenTemplate {
  std::string name;
  // The reel's composition with the template applied.
  std::function<ReelComposition(const ReelComposition&, const Reel&)> apply;
};

// What the editor's templates menu needs of the overlay templates. An empty
// field leaves its menu entry disabled.
struct OverlayTemplateFunctions {
  // The stored text of a new template made from the open reel's dressing.
  std::function<std::string(const std::string& id, const std::string& name,
                            const ReelComposition& composition, const Reel& reel)>
      templateText;
  // The template dialog over the saved templates (newest first) for the
  // reel; answers the chosen one, or none when dismissed.
  std::function<void(std::vector<TemplateRow> saved, const Reel& reel,
                     std::function<void(std::optional<ChosenTemplate>)> done)>
      chooseTemplate;
};

// Stores a new template of the reel: one `templates` row with a new id, the
// name, the template's text and the current time. `done` gets the row on the
// main loop. The text is made on the main thread.
void storeOverlayTemplate(const std::shared_ptr<AppDatabase>& db,
                          const OverlayTemplateFunctions& functions, const std::string& name,
                          const ReelComposition& composition, const Reel& reel,
                          std::function<void(Result<TemplateRow>)> done);

// The saved templates, newest first; `done` runs on the main loop.
void loadSavedTemplates(const std::shared_ptr<AppDatabase>& db,
                        std::function<void(Result<std::vector<TemplateRow>>)> done);

}  // namespace tandrel
