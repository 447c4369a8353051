/*
 * Writes overlay templates to the database and reads them back. Both paths go through runAsync, so
 * the outcome arrives in `done`, not as a return value.
 */
#include "editor/overlay_template_functions.h"

#include <utility>

#include "core/db/app_database.h"
#include "core/db/date_time.h"
#include "core/db/db_session.h"
#include "core/uuid.h"

namespace tandrel {

void storeOverlayTemplate(const std::shared_ptr<AppDatabase>& db,
                          const OverlayTemplateFunctions& functions, const std::string& name,
                          const ReelComposition& composition, const Reel& reel,
                          std::function<void(Result<TemplateRow>)> done) {
  TemplateRow row;
  row.id = newUuidV4();
  row.name = name;
  // Made before the job is queued, as the job captures only the finished row and none of the
  // references. templateText must be set.
  row.data = functions.templateText(row.id, name, composition, reel);
  row.createdAt = DateTime::now();
  db->runAsync(
      [row](DbSession& session) {
        session.insert(row);
        return row;
      },
      std::move(done));
}

void loadSavedTemplates(const std::shared_ptr<AppDatabase>& db,
                        std::function<void(Result<std::vector<TemplateRow>>)> done) {
  db->runAsync(
      [](DbSession& session) {
        // Of rows with equal times, the higher rowid comes first.
        return session.selectRows<TemplateRow>({}, {}, "\"created_at\" DESC, rowid DESC");
      },
      std::move(done));
}

}  // namespace tandrel
