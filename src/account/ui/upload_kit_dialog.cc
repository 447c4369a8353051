/*
 * Opens and runs the dialog for one manual upload. openUploadKit reads the schedule with its reel,
 * then the reel's newest export, then looks for the video file on a worker, and hands the
 * collected data to a new UploadKitDialog. The constructor lays out the data and wires the
 * buttons; delete, skip, snooze and uploaded all pass through writeThenClose, which hides the
 * dialog after a successful write. Hiding ends the dialog's life: it clears the shared alive flag
 * and schedules the deletion, and late write callbacks check that flag before touching the dialog.
 */
#include "account/ui/upload_kit_dialog.h"

#include <gtkmm.h>

#include <chrono>
#include <filesystem>

#include "account/reminder_scheduler.h"
#include "account/schedule_calendar.h"
#include "account/schedule_providers.h"
#include "account/ui/schedule_widgets.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/text_style.h"
#include "controls/ui/weak_widget.h"
#include "core/container.h"
#include "core/export_repository.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/open_link_provider.h"
#include "core/reveal_in_file_manager.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

// Indexed by chooseSnooze and matched by position with the menu labels in the constructor, so both
// lists must change together.
constexpr std::chrono::minutes kSnoozeLengths[] = {std::chrono::minutes(15), std::chrono::hours(1),
                                                   std::chrono::hours(24)};

bool isExistingFile(const std::optional<std::string>& path) {
  if (!path || path->empty()) return false;
  // The error_code overload reports failure without throwing: a path that cannot be examined
  // counts as no file, as does a directory.
  std::error_code error;
  return std::filesystem::is_regular_file(*path, error);
}

Result<void> voidResult(const Result<int64_t>& result) {
  return result.ok() ? Result<void>::success() : Result<void>::failure(result.error());
}

Gtk::Label* wrappedLabel(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  return label;
}

}  // namespace

// An export whose file was deleted or moved falls through to the last render. The checks can block
// on the disk, so openUploadKit runs this on a worker.
std::optional<std::string> uploadKitVideoFile(const std::optional<ExportRow>& latestExport,
                                              const ReelRow& reel) {
  if (latestExport && isExistingFile(latestExport->localPath)) return latestExport->localPath;
  if (isExistingFile(reel.lastRenderPath)) return reel.lastRenderPath;
  return std::nullopt;
}

// The dialog must be created with new, because it deletes itself after hiding. platform_ is
// derived from data_, not from the moved-from parameter, and so relies on data_ being declared
// before it.
UploadKitDialog::UploadKitDialog(Gtk::Widget& context, tandrel::Container& container,
                                 UploadKitData data)
    : Gtk::Dialog(std::string(), true),
      container_(container),
      data_(std::move(data)),
      platform_(schedulePlatformByName(data_.entry.schedule.platform)),
      repository_(container.read(scheduleRepositoryProvider)) {
  set_name("upload-kit-dialog");
  get_style_context()->add_class("shared-dialog");
  if (auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel())) set_transient_for(*window);
  property_destroy_with_parent() = true;
  set_resizable(false);
  const auto texts = AppLocalizations::of(context);
  set_title("Upload Kit • " + data_.entry.reel.title);

  host_ = Gtk::make_managed<MessageBarHost>();
  auto* outer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  outer->set_border_width(20);

  auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  titleRow->pack_start(*Gtk::make_managed<ColorDot>(schedulePlatformRgba(platform_), 10),
                       Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>("Upload Kit • " + data_.entry.reel.title);
  title->get_style_context()->add_class("dialog-title");
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->set_xalign(0);
  titleRow->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  outer->pack_start(*titleRow, Gtk::PACK_SHRINK);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  column->set_size_request(520, -1);
  buildContent(*column);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // The area grows with its content up to 520 pixels and scrolls beyond that: content 300 pixels
  // high asks for 300, content 900 pixels high gets at most 520 and a scroll bar.
  scroller->set_propagate_natural_height(true);
  scroller->set_max_content_height(520);
  scroller->add(*column);
  outer->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  host_->add(*outer);
  get_content_area()->pack_start(*host_, Gtk::PACK_EXPAND_WIDGET);

  // The actions.
  const std::string id = data_.entry.schedule.id;
  delete_ = Gtk::make_managed<Gtk::Button>(texts.deleteSchedule());
  delete_->get_style_context()->add_class("flat");
  delete_->signal_clicked().connect([this, id] {
    // The write holds its own reference to the repository and a copy of the id, so it does not
    // need the dialog while it runs. Skip and uploaded do the same.
    writeThenClose([repository = repository_, id](auto done) {
      repository->remove(id).then([done](Result<int64_t> r) { done(voidResult(r)); });
    });
  });
  skip_ = Gtk::make_managed<Gtk::Button>(texts.skip());
  skip_->signal_clicked().connect([this, id] {
    writeThenClose([repository = repository_, id](auto done) {
      repository->setStatus(id, "skipped", std::nullopt, true).then([done](Result<int64_t> r) {
        done(voidResult(r));
      });
    });
  });
  auto* snooze = Gtk::make_managed<Gtk::MenuButton>();
  snooze->set_name("upload-kit-snooze");
  snooze->set_label(texts.snooze() + " ▾");
  auto* menu = Gtk::make_managed<Gtk::Menu>();
  const std::string lengths[] = {texts.minutesCount(15), texts.oneHour(), texts.scheduleTomorrow()};
  for (int i = 0; i < 3; ++i) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>(lengths[i]);
    item->signal_activate().connect([this, i] { runGuarded([&] { chooseSnooze(i); }); });
    menu->append(*item);
  }
  menu->show_all();
  snooze->set_popup(*menu);
  uploaded_ = Gtk::make_managed<Gtk::Button>();
  {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->pack_start(*Gtk::make_managed<MaterialIcon>("check", 16), Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Label>(texts.scheduleStatusUploaded()),
                    Gtk::PACK_SHRINK);
    uploaded_->add(*row);
  }
  uploaded_->get_style_context()->add_class("suggested-action");
  uploaded_->signal_clicked().connect([this, id] {
    writeThenClose([repository = repository_, id](auto done) {
      repository->setStatus(id, "done", std::nullopt, true).then([done](Result<int64_t> r) {
        done(voidResult(r));
      });
    });
  });
  auto* actions = get_action_area();
  for (Gtk::Widget* button :
       {static_cast<Gtk::Widget*>(delete_), static_cast<Gtk::Widget*>(skip_),
        static_cast<Gtk::Widget*>(snooze), static_cast<Gtk::Widget*>(uploaded_)}) {
    actions->pack_start(*button, Gtk::PACK_SHRINK);
  }
  actions->set_border_width(12);
  if (auto* box = dynamic_cast<Gtk::Box*>(actions)) box->set_spacing(8);

  // Closed by Escape or the window: gone once hidden.
  signal_hide().connect([this] {
    *alive_ = false;
    // Deletion waits for an idle turn because the hide signal is still being emitted on this
    // object. The flag is cleared before that, so a write that finishes in between leaves the
    // dialog alone.
    Glib::signal_idle().connect_once([this] { delete this; });
  });
}

UploadKitDialog::~UploadKitDialog() { *alive_ = false; }

// Fills the column from top to bottom and leaves out parts without data. reveal_ stays null
// without a video file, and uploadPage_ for a platform without an upload page, so users of their
// accessors must check for null.
void UploadKitDialog::buildContent(Gtk::Box& column) {
  const auto texts = AppLocalizations::of(*this);
  const ScheduleRow& schedule = data_.entry.schedule;
  const ReelRow& reel = data_.entry.reel;
  auto* summary = wrappedLabel(schedulePlatformLabel(platform_) + " • " +
                               formatScheduleTime(schedule.scheduledAt) + " • " +
                               scheduleStatusLabel(texts, schedule.status));
  summary->set_name("upload-kit-summary");
  column.pack_start(*summary, Gtk::PACK_SHRINK);
  if (!schedule.note.empty()) {
    column.pack_start(*wrappedLabel(texts.scheduleNote(schedule.note)), Gtk::PACK_SHRINK);
  }
  column.pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

  auto* videoRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  videoRow->pack_start(*Gtk::make_managed<MaterialIcon>("movie", 18), Gtk::PACK_SHRINK);
  auto* video = wrappedLabel(data_.videoFile.value_or(texts.noRenderedFileYet()));
  video->set_name("upload-kit-video");
  video->set_selectable(true);
  videoRow->pack_start(*video, Gtk::PACK_EXPAND_WIDGET);
  if (data_.videoFile) {
    reveal_ = Gtk::make_managed<Gtk::Button>(texts.showInFileManager());
    reveal_->signal_clicked().connect([path = *data_.videoFile] {
      runInBackground([path] { revealInFileManager(path); },
                      [](const Result<void>& result) {
                        if (!result.ok())
                          logger("Schedule").warning("cannot show the file", result.error());
                      });
    });
    videoRow->pack_start(*reveal_, Gtk::PACK_SHRINK);
  }
  column.pack_start(*videoRow, Gtk::PACK_SHRINK);

  // The two arms differ in type, so the result is a temporary optional, which the const reference
  // keeps alive until the function ends. The click handler therefore takes its own copy of the
  // link.
  const auto& driveLink = data_.latestExport ? data_.latestExport->driveLink : std::nullopt;
  if (driveLink && !driveLink->empty()) {
    auto* driveRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    driveRow->pack_start(*Gtk::make_managed<MaterialIcon>("add_to_drive", 18), Gtk::PACK_SHRINK);
    driveRow->pack_start(*wrappedLabel(texts.fileOnGoogleDrive()), Gtk::PACK_EXPAND_WIDGET);
    auto* open = Gtk::make_managed<Gtk::Button>(texts.open());
    open->signal_clicked().connect([this, link = *driveLink] {
      // The provider can hold an empty function; the click then does nothing.
      if (const auto& openLink = container_.read(openLinkProvider)) openLink(link);
    });
    driveRow->pack_start(*open, Gtk::PACK_SHRINK);
    column.pack_start(*driveRow, Gtk::PACK_SHRINK);
  }

  // The row numbers 0, 1 and 2 index the copy arrays and are what copyRow and copyButton expect. A
  // text that was never set becomes empty and shows its placeholder.
  column.pack_start(
      *copyRowWidget(0, "title", texts.title(), reel.postTitle.value_or(""), texts.noTitleYet()),
      Gtk::PACK_SHRINK);
  column.pack_start(*copyRowWidget(1, "notes", texts.postCaption(), reel.postCaption.value_or(""),
                                   texts.noCaptionYet()),
                    Gtk::PACK_SHRINK);
  column.pack_start(
      *copyRowWidget(2, "tag", texts.hashtags(), reel.hashtags.value_or(""), texts.noHashtagsYet()),
      Gtk::PACK_SHRINK);

  if (const auto page = schedulePlatformUploadPage(platform_)) {
    uploadPage_ = iconLabelButton("open_in_browser",
                                  texts.openPlatformUploadPage(schedulePlatformLabel(platform_)));
    uploadPage_->set_name("upload-kit-upload-page");
    uploadPage_->signal_clicked().connect([this, url = *page] {
      if (const auto& openLink = container_.read(openLinkProvider)) openLink(url);
    });
    column.pack_start(*uploadPage_, Gtk::PACK_SHRINK);
  }
  auto* hint = wrappedLabel(texts.manualUploadNotice());
  styleLabel(*hint, {.size = 11, .weight = 400, .color = kSecondaryColor});
  column.pack_start(*hint, Gtk::PACK_SHRINK);
}

// Stores the raw value apart from the label, so that copying gives the real text and never the
// placeholder. The row must be 0 to 2, the range of the arrays.
Gtk::Widget* UploadKitDialog::copyRowWidget(int row, const std::string& icon,
                                            const std::string& name, const std::string& value,
                                            const std::string& placeholder) {
  copyValue_[row] = value;
  copyName_[row] = name;
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  box->pack_start(*Gtk::make_managed<MaterialIcon>(icon, 18), Gtk::PACK_SHRINK);
  auto* text = wrappedLabel(value.empty() ? placeholder : value);
  // The caption can be long: ten lines of it show as four with an ellipsis, while the copy button
  // still copies all ten.
  if (row == 1) {
    text->set_lines(4);
    text->set_ellipsize(Pango::ELLIPSIZE_END);
  }
  if (value.empty()) styleLabel(*text, {.size = 13, .weight = 400, .color = kSecondaryColor});
  box->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
  auto* copy = Gtk::make_managed<Gtk::Button>();
  copy->add(*Gtk::make_managed<MaterialIcon>("content_copy", 16));
  copy->get_style_context()->add_class("flat");
  copy->set_valign(Gtk::ALIGN_START);
  nameIconButton(*copy, AppLocalizations::of(*this).copy() + " · " + name);
  copy->signal_clicked().connect([this, row] { copyRow(row); });
  copy_[row] = copy;
  box->pack_start(*copy, Gtk::PACK_SHRINK);
  return box;
}

void UploadKitDialog::copyRow(int row) {
  // Without a value the clipboard keeps what it holds and no notice appears.
  if (copyValue_[row].empty()) return;
  Gtk::Clipboard::get()->set_text(copyValue_[row]);
  showMessageSnackBar(*host_, AppLocalizations::of(*this).copiedItem(copyName_[row]));
}

// The index must be 0 to 2; 1 picks one hour. The snooze goes through the reminder scheduler
// instead of the repository, but closes the dialog by the same path as the other actions.
void UploadKitDialog::chooseSnooze(int index) {
  const auto length = kSnoozeLengths[index];
  writeThenClose([&container = container_, id = data_.entry.schedule.id, length](auto done) {
    container.read(reminderSchedulerProvider)->snooze(id, length, done);
  });
}

// write receives a callback and must call it with the outcome; runWithErrorSnackBar stands between
// the two and passes on whether the write succeeded.
void UploadKitDialog::writeThenClose(std::function<void(std::function<void(Result<void>)>)> write) {
  runWithErrorSnackBar(*host_, write, [this, alive = std::weak_ptr<bool>(alive_)](bool ok) {
    // The write can finish after the dialog was closed. If the dialog is already deleted, lock
    // gives null; if it is hidden and waiting for deletion, the flag is false. Both are tested
    // before get_visible, which needs a living dialog.
    const auto live = alive.lock();
    if (ok && live && *live && get_visible()) hide();
  });
}

// Each step starts the next from its own callback, and a failed read of the schedule or the export
// is logged and ends the chain. The container is captured by reference and must outlive the steps.
void openUploadKit(Gtk::Widget& context, tandrel::Container& container,
                   const std::string& scheduleId, std::function<void(UploadKitDialog*)> shown) {
  // The context may go away during the reads, so the callbacks hold this weak handle and test it
  // again before going on.
  const WeakWidget weak(context);
  auto exports = container.read(exportRepositoryProvider);
  container.read(scheduleRepositoryProvider)
      ->findWithReel(scheduleId)
      .then([weak, &container, exports, shown](Result<std::optional<ScheduleEntry>> found) {
        if (!found.ok()) {
          logger("Schedule").warning("cannot read the schedule", found.error());
          return;
        }
        if (!found.value() || !weak.mounted()) return;
        ScheduleEntry entry = *found.value();
        exports->latestForReel(entry.reel.id)
            .then([weak, &container, entry, shown](Result<std::optional<ExportRow>> latest) {
              if (!latest.ok()) {
                logger("Schedule").warning("cannot read the reel's export", latest.error());
                return;
              }
              if (!weak.mounted()) return;
              // Shared by the worker and the callback after it: the worker only reads it, and the
              // callback then fills in the file and moves the data into the dialog.
              auto data = std::make_shared<UploadKitData>(UploadKitData{entry, latest.value(), {}});
              runInBackground(
                  [data] { return uploadKitVideoFile(data->latestExport, data->entry.reel); },
                  [weak, &container, data, shown](Result<std::optional<std::string>> file) {
                    Gtk::Widget* context = weak.get();
                    if (!context || !weak.mounted()) return;
                    // A failed search still opens the dialog, with the text for a missing file in
                    // place of a path.
                    if (file.ok()) data->videoFile = file.value();
                    // No owner is kept here: the dialog deletes itself after it is hidden, so
                    // whoever receives the pointer through shown must not use it beyond that.
                    auto* dialog = new UploadKitDialog(*context, container, std::move(*data));
                    dialog->show_all();
                    dialog->present();
                    if (shown) shown(dialog);
                  });
            });
      });
}

}  // namespace tandrel
