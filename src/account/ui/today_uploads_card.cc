/*
 * Builds the card once with a fixed set of rows and figures, then refills them whenever schedule
 * entries arrive. The constructor creates the widgets and subscribes last. entriesArrived turns
 * the entries into a summary, which decides the rows shown, the figures and whether the card is
 * visible. A click on a row uses the schedule id that the latest update stored in it, so rows can
 * change their schedule without being reconnected.
 */
#include "account/ui/today_uploads_card.h"

#include <gtkmm.h>

#include "account/schedule_providers.h"
#include "account/ui/schedule_widgets.h"
#include "account/ui/upload_kit_dialog.h"
#include "controls/ui/text_style.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/date_format.h"

namespace tandrel {

TodayUploadsCard::TodayUploadsCard(tandrel::Container& container)
    : container_(container),
      calendar_(Gtk::make_managed<Gtk::Button>()),
      nothing_(Gtk::make_managed<Gtk::Label>()) {
  set_name("today-uploads-card");
  get_style_context()->add_class("card");
  // Keeps a parent's show_all from revealing the card before there are entries; entriesArrived
  // shows and hides it itself.
  set_no_show_all(true);
  const auto texts = currentTexts();

  auto* grid = Gtk::make_managed<Gtk::Grid>();
  // Gives five equal columns, of which the uploads take three and the figures two.
  grid->set_column_homogeneous(true);
  grid->set_border_width(14);
  grid->set_column_spacing(12);

  auto* left = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* title = Gtk::make_managed<Gtk::Label>(texts.todaysUploads());
  title->set_xalign(0);
  styleLabel(*title, {.size = 15, .weight = 700, .color = std::nullopt});
  header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  calendar_->set_label(texts.scheduleCalendar());
  calendar_->get_style_context()->add_class("flat");
  calendar_->signal_clicked().connect(
      [this] { container_.read(pendingRouteProvider)->set(std::string()); });
  header->pack_start(*calendar_, Gtk::PACK_SHRINK);
  left->pack_start(*header, Gtk::PACK_SHRINK);
  for (auto& row : rows_) {
    row.button = Gtk::make_managed<Gtk::Button>();
    row.button->get_style_context()->add_class("flat");
    row.button->set_name("today-upload-row");
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row.dot = Gtk::make_managed<ColorDot>(kSecondaryColor, 8);
    row.title = Gtk::make_managed<Gtk::Label>();
    row.title->set_xalign(0);
    row.title->set_ellipsize(Pango::ELLIPSIZE_END);
    row.time = Gtk::make_managed<Gtk::Label>();
    styleLabel(*row.time,
               {.size = 12, .weight = 400, .color = kSecondaryColor, .tabularDigits = true});
    box->pack_start(*row.dot, Gtk::PACK_SHRINK);
    box->pack_start(*row.title, Gtk::PACK_EXPAND_WIDGET);
    box->pack_start(*row.time, Gtk::PACK_SHRINK);
    row.button->add(*box);
    // The button is left out of the grid's show_all, which skips its children too, so its contents
    // are shown here. Later it is enough to show or hide the button.
    box->show_all();
    row.button->set_no_show_all(true);
    // The row can be captured by reference because rows_ is an array inside the card, so its
    // elements do not move. The id is read at click time, after updates may have changed it.
    row.button->signal_clicked().connect([this, &row] {
      if (!row.scheduleId.empty()) openUploadKit(*this, container_, row.scheduleId);
    });
    left->pack_start(*row.button, Gtk::PACK_SHRINK);
  }
  nothing_->set_text(texts.nothingScheduledToday());
  nothing_->set_xalign(0);
  nothing_->set_no_show_all(true);
  styleLabel(*nothing_, {.size = 13, .weight = 400, .color = kSecondaryColor});
  left->pack_start(*nothing_, Gtk::PACK_SHRINK);
  grid->attach(*left, 0, 0, 3, 1);

  auto* right = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  right->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL),
                    Gtk::PACK_SHRINK);
  // This order is shared with values and colors in entriesArrived and with the figure accessors: 0
  // is this week, 1 uploaded, 2 missed.
  const std::string names[] = {texts.scheduleThisWeek(), texts.scheduleFilterUploaded(),
                               texts.scheduleFilterMissed()};
  for (std::size_t i = 0; i < 3; ++i) {
    auto* figure = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    figure->set_valign(Gtk::ALIGN_CENTER);
    figures_[i] = Gtk::make_managed<Gtk::Label>("0");
    auto* name = Gtk::make_managed<Gtk::Label>(names[i]);
    styleLabel(*name, {.size = 11, .weight = 400, .color = kSecondaryColor});
    figure->pack_start(*figures_[i], Gtk::PACK_SHRINK);
    figure->pack_start(*name, Gtk::PACK_SHRINK);
    right->pack_start(*figure, Gtk::PACK_EXPAND_WIDGET);
  }
  grid->attach(*right, 3, 0, 2, 1);
  add(*grid);
  grid->show_all();

  // Subscribed last, so that the rows and figures exist by the time entries arrive. A failed
  // result counts as an empty list and hides the card.
  subscription_ = container.read(scheduleEntriesProvider)
                      ->listen([this](const Result<std::vector<ScheduleEntry>>& result) {
                        entriesArrived(result.ok() ? result.value() : std::vector<ScheduleEntry>{});
                      });
}

std::vector<Gtk::Button*> TodayUploadsCard::shownRows() const {
  std::vector<Gtk::Button*> shown;
  for (const auto& row : rows_) {
    if (row.button->get_visible()) shown.push_back(row.button);
  }
  return shown;
}

void TodayUploadsCard::entriesArrived(const std::vector<ScheduleEntry>& entries) {
  if (entries.empty()) {
    // Reset as well, so that summary() does not keep the previous counts while the card is hidden.
    summary_ = {};
    hide();
    return;
  }
  summary_ = summarizeTodayUploads(entries, container_.read(scheduleClockProvider)());
  const std::string dateLocale = scheduleDateLocale();
  const bool h24 = use24HourClock(dateLocale);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    // With two uploads today, rows 0 and 1 are filled, while rows 2 and 3 lose their id and hide.
    if (i >= summary_.today.size()) {
      row.scheduleId.clear();
      row.button->hide();
      continue;
    }
    const ScheduleEntry& entry = summary_.today[i];
    row.scheduleId = entry.schedule.id;
    row.dot->setColor(schedulePlatformRgba(schedulePlatformByName(entry.schedule.platform)));
    if (row.title->get_text() != entry.reel.title) row.title->set_text(entry.reel.title);
    const std::string time =
        formatTimeOfDay(localTimeOfDayOf(entry.schedule.scheduledAt), h24, dateLocale);
    if (row.time->get_text() != time) row.time->set_text(time);
    row.button->show();
  }
  nothing_->set_visible(summary_.today.empty());
  const int values[] = {summary_.thisWeek, summary_.uploaded, summary_.attention};
  // A missed count of 0 keeps the default text colour and 1 or more takes the due colour, so the
  // style is applied again on each update.
  const std::optional<Rgba> colors[] = {
      std::nullopt, kScheduleDoneColor,
      summary_.attention >= 1 ? std::optional<Rgba>(kScheduleDueColor) : std::nullopt};
  for (std::size_t i = 0; i < 3; ++i) {
    figures_[i]->set_text(std::to_string(values[i]));
    styleLabel(*figures_[i], {.size = 22, .weight = 700, .color = colors[i]});
  }
  show();
}

}  // namespace tandrel
