/*
 * Keeps overlay templates as rows of the templates table. Inserting packs a template into a row
 * with its JSON text, and watching turns rows back into templates through
 * OverlayTemplate::fromRow. Writes are handed to the database with runAsync and report their
 * outcome to an optional callback.
 */
#include "timeline/overlay_template_store.h"

#include <utility>

#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/date_time.h"
#include "core/db/db_session.h"
#include "core/db/schema.h"
#include "core/logging.h"

namespace tandrel {

OverlayTemplateStore::OverlayTemplateStore(std::shared_ptr<AppDatabase> db) : db_(std::move(db)) {}

std::vector<OverlayTemplate> readTemplateRows(const std::vector<TemplateRow>& rows) {
  std::vector<OverlayTemplate> templates;
  templates.reserve(rows.size());
  for (const TemplateRow& row : rows) {
    // Caught per row, so one unreadable template is logged and left out while the rest still load
    // in their order.
    try {
      templates.push_back(OverlayTemplate::fromRow(row));
    } catch (...) {
      logger("OverlayTemplateStore")
          .warning("skipping the unreadable template " + row.id, std::current_exception());
    }
  }
  return templates;
}

std::shared_ptr<QueryStream<std::vector<OverlayTemplate>>> OverlayTemplateStore::watchTemplates()
    const {
  return db_->watch<std::vector<OverlayTemplate>>(
      {templatesTable().tableName()}, [](DbSession& session) {
        // Newest first; rowid settles the order of rows with the same creation time.
        return readTemplateRows(
            session.selectRows<TemplateRow>({}, {}, "\"created_at\" DESC, rowid DESC"));
      });
}

void OverlayTemplateStore::insertTemplate(const OverlayTemplate& overlayTemplate,
                                          std::function<void(Result<void>)> done) const {
  TemplateRow row;
  row.id = overlayTemplate.id;
  row.name = overlayTemplate.name;
  row.data = overlayTemplate.toJson();
  // The time of this call, which decides the template's place in the watched list.
  row.createdAt = DateTime::now();
  // The row is captured by value because the work may run after this function has returned.
  db_->runAsync([row](DbSession& session) { session.insert(row); },
                [done = std::move(done)](Result<void> result) {
                  // Calling an empty std::function would throw, so a caller may pass none.
                  if (done) done(std::move(result));
                });
}

void OverlayTemplateStore::deleteTemplate(const std::string& id,
                                          std::function<void(Result<void>)> done) const {
  db_->runAsync(
      [id](DbSession& session) { session.deleteWhere(templatesTable(), "\"id\" = ?", {id}); },
      [done = std::move(done)](Result<void> result) {
        if (done) done(std::move(result));
      });
}

const Provider<std::shared_ptr<OverlayTemplateStore>> overlayTemplateStoreProvider{
    "overlayTemplateStoreProvider", [](ProviderRef& ref) {
      return std::make_shared<OverlayTemplateStore>(ref.read(databaseProvider));
    }};

}  // namespace tandrel
