#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/db/query_stream.h"
#include "core/main_loop.h"
#include "core/provider.h"
#include "timeline/overlay_template.h"

namespace tandrel {

class AppDatabase;

// The saved overlay templates in the templates table. Main thread only.
class OverlayTemplateStore {
 public:
  explicit OverlayTemplateStore(std::shared_ptr<AppDatabase> db);

  // Every saved template, newest first, again after every change of the
  // table. A row that does not read is left out with a warning naming its
  // id, so one bad row hides nothing else.
  std::shared_ptr<QueryStream<std::vector<OverlayTemplate>>> watchTemplates() const;
  // Stores a template as a new row (id, name, its text, created now).
  void insertTemplate(const OverlayTemplate& overlayTemplate,
                      std::function<void(Result<void>)> done = {}) const;
  void deleteTemplate(const std::string& id, std::function<void(Result<void>)> done = {}) const;

 private:
  std::shared_ptr<AppDatabase> db_;
};

// The rows read as templates, newest first as given; unreadable ones are
// skipped with a warning.
std::vector<OverlayTemplate> readTemplateRows(const std::vector<TemplateRow>& rows);

extern const Provider<std::shared_ptr<OverlayTemplateStore>> overlayTemplateStoreProvider;

}  // namespace tandrel
