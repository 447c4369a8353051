/*
 * Plugs the schedule dialog and the uploads card into two providers, so that screens reading those
 * providers need not include the account UI.
 */
#include "app/ui/schedule_seams.h"

#include <gtkmm/widget.h>

#include "account/ui/schedule_post_dialog.h"
#include "account/ui/today_uploads_card.h"
#include "app/project_list_providers.h"
#include "media/project_providers.h"

namespace tandrel {

std::vector<ProviderOverride> scheduleSeamOverrides() {
  return {
      schedulePostDialogProvider.overrideWithValue(
          [](Gtk::Widget& context, Container& container, const ReelRow& reel) {
            showSchedulePostDialog(context, container, reel);
          }),
      scheduleSummaryProvider.overrideWithValue([](Container& container) -> Gtk::Widget* {
        // The card is managed, so the parent it is added to owns it.
        return Gtk::make_managed<TodayUploadsCard>(container);
      }),
  };
}

}  // namespace tandrel
