/*
 * Takes one or more video links and queues their download into a project. Each text change splits
 * the text into links; a single one is probed on a worker after a pause, or at once on Ctrl+Enter,
 * and the answer fills the info card. Handlers change the fields, then refresh() brings the
 * widgets in line. Worker and clipboard answers can arrive late, so they check the shared alive_
 * flag before touching the dialog. close() takes effect once and later deletes the dialog, which
 * therefore must be created with new.
 */
#include "media/ui/url_import_dialog.h"

#include <gtkmm.h>

#include <array>
#include <cmath>

#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"
#include "core/app_failure.h"
#include "core/ascii_text.h"
#include "core/container.h"
#include "core/formatting.h"
#include "core/http_client.h"
#include "core/main_loop.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/enum_labels.h"
#include "media/link_text.h"
#include "media/media_import_service.h"
#include "media/media_providers.h"
#include "media/ui/auto_transcribe_toggle.h"
#include "media/ui/link_thumbnail.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {
namespace {

// The display order. The constructor fills platformChips_ from this list and refresh() walks the
// same list, so a platform left out here gets no chip and no count.
constexpr std::array<SocialPlatform, 6> kChipOrder = {
    SocialPlatform::youtube, SocialPlatform::instagram, SocialPlatform::facebook,
    SocialPlatform::tiktok,  SocialPlatform::x,         SocialPlatform::other};

// The other platform yields an empty name, and the constructor leaves the icon out for it instead
// of drawing that.
const char* platformIcon(SocialPlatform platform) {
  switch (platform) {
    case SocialPlatform::youtube:
      return "smart_display";
    case SocialPlatform::instagram:
      return "photo_camera";
    case SocialPlatform::facebook:
      return "facebook";
    case SocialPlatform::tiktok:
      return "music_note";
    case SocialPlatform::x:
      return "tag";
    case SocialPlatform::other:
      break;
  }
  return "";
}

// name is the key for looking up the localized label, not a text to show.
struct QualityChoice {
  DownloadQuality quality;
  const char* name;
  const char* icon;
};

// The position in this table is also the index into qualityChips_ and qualityChecks_, which the
// constructor fills in this order and selectQuality() reads back.
constexpr std::array<QualityChoice, 4> kQualities = {{
    {DownloadQuality::best, "best", "high_quality"},
    {DownloadQuality::p1080, "p1080", "hd"},
    {DownloadQuality::p720, "p720", "sd"},
    {DownloadQuality::audioOnly, "audioOnly", "graphic_eq"},
}};

// A localized label wins. The fallback tells only the two resolutions apart, 1080p for p1080 and
// 720p otherwise, so best and audioOnly must have a localized label.
std::string qualityLabel(const QualityChoice& choice) {
  if (auto label = localizedEnumLabel("DownloadQuality", choice.name)) return *label;
  return choice.quality == DownloadQuality::p1080 ? "1080p" : "720p";
}

std::string qualityDescription(const AppLocalizations& texts, DownloadQuality quality) {
  switch (quality) {
    case DownloadQuality::best:
      return texts.downloadQualityHintHighest();
    case DownloadQuality::p1080:
      return texts.downloadQualityHintRecommended();
    case DownloadQuality::p720:
      return texts.downloadQualityHintSmaller();
    case DownloadQuality::audioOnly:
      break;
  }
  return texts.downloadQualityHintNoVideo();
}

// A wrapping label would otherwise ask for a natural width that grows with its text. Limiting it
// to one character lets the container decide the width, so a long title wraps instead of widening
// the dialog. lines sets a limit with an ellipsis at the end; 0 means no limit.
Gtk::Label* wrappedLabel(const std::string& text, const TextStyle& style, int lines = 0) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_max_width_chars(1);
  if (lines > 0) {
    label->set_lines(lines);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
  }
  styleLabel(*label, style);
  return label;
}

// The box comes back empty and hidden. The caller packs the content, and showNotice() is the way
// to reveal it.
Gtk::Box* notice(const std::string& cssClass) {
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  box->get_style_context()->add_class("url-import-notice");
  box->get_style_context()->add_class(cssClass);
  box->set_no_show_all(true);
  return box;
}

void showNotice(Gtk::Box& notice, bool shown) {
  notice.set_visible(shown);
  if (shown) notice.show_all_children();
}

Gtk::Label* smallChip(Gtk::Box& row, const std::string& text, std::optional<Rgba> color = {}) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->get_style_context()->add_class("url-info-chip");
  styleLabel(*label, {.size = 11, .weight = 600, .color = color});
  row.pack_start(*label, Gtk::PACK_SHRINK);
  return label;
}

}  // namespace

// name stays fixed, while text is what the label shows now. refresh() builds text from name each
// time, so an earlier count never piles up in it.
struct UrlImportDialog::Chip {
  Gtk::Box* box = nullptr;
  Gtk::Label* label = nullptr;
  std::string name;
  std::string text;
  bool active = false;
};

// Makes a timer that calls fire once on the main loop after ms milliseconds and returns a function
// that cancels it. The handler returns false, which removes the timeout after its single run; true
// would repeat it.
OneShotTimer mainLoopOneShotTimer() {
  return [](int ms, std::function<void()> fire) -> std::function<void()> {
    auto connection = Glib::signal_timeout().connect(
        [fire = std::move(fire)] {
          runGuarded(fire);
          return false;
        },
        static_cast<unsigned>(ms));
    return [connection]() mutable { connection.disconnect(); };
  };
}

// context supplies the texts, the parent window and, after closing, the place for the message. An
// empty timer means the main loop one; a caller can pass its own to control when the delayed probe
// runs.
UrlImportDialog::UrlImportDialog(Gtk::Widget& context, tandrel::Container& container,
                                 Project project, std::function<void()> onClosed,
                                 OneShotTimer timer)
    : container_(container),
      project_(std::move(project)),
      onClosed_(std::move(onClosed)),
      timer_(timer ? std::move(timer) : mainLoopOneShotTimer()),
      context_(context) {
  const auto texts = AppLocalizations::of(context);
  set_modal(true);
  set_title(texts.importFromUrlTitle());
  get_style_context()->add_class("shared-dialog");
  get_style_context()->add_class("url-import-dialog");
  // For a widget outside a window get_toplevel() returns the topmost widget it has, so the cast
  // decides whether there is a parent window to attach to.
  if (auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel())) {
    set_transient_for(*window);
  }
  property_destroy_with_parent() = true;
  set_resizable(false);
  set_default_size(560, -1);

  auto* area = get_content_area();
  area->set_spacing(12);
  area->set_border_width(20);
  area->set_size_request(560, -1);

  // 1. Header.
  auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  header->pack_start(*Gtk::manage(new MaterialIcon("link", 28, kBrandAccent)), Gtk::PACK_SHRINK);
  auto* headings = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  auto* title = wrappedLabel(texts.importFromUrlTitle(), {.size = 18, .weight = 700});
  title->get_style_context()->add_class("dialog-title");
  headings->pack_start(*title, Gtk::PACK_SHRINK);
  headings->pack_start(
      *wrappedLabel(texts.pasteVideoLinkHint(), {.size = 12, .color = kSecondaryColor}),
      Gtk::PACK_SHRINK);
  header->pack_start(*headings, Gtk::PACK_EXPAND_WIDGET);
  auto* closeButton = Gtk::manage(new Gtk::Button());
  closeButton->set_relief(Gtk::RELIEF_NONE);
  closeButton->set_valign(Gtk::ALIGN_START);
  closeButton->add(*Gtk::manage(new MaterialIcon("close", 20)));
  nameIconButton(*closeButton, texts.close());
  closeButton->signal_clicked().connect([this] { runGuarded([this] { close(); }); });
  header->pack_start(*closeButton, Gtk::PACK_SHRINK);
  area->pack_start(*header, Gtk::PACK_SHRINK);

  // 2. The link field with its hint and the paste button.
  auto* fieldRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  fieldRow->get_style_context()->add_class("url-import-field");
  auto* linkIcon = Gtk::manage(new MaterialIcon("link", 20, kSecondaryColor));
  linkIcon->set_valign(Gtk::ALIGN_START);
  linkIcon->set_margin_top(6);
  fieldRow->pack_start(*linkIcon, Gtk::PACK_SHRINK);
  auto* overlay = Gtk::manage(new Gtk::Overlay());
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  field_ = Gtk::manage(new Gtk::TextView());
  // A link can be long and have no spaces, and the scroller doesn't scroll sideways, so the text
  // has to break at any character. Tab isn't taken as text and moves the focus on instead.
  field_->set_wrap_mode(Gtk::WRAP_CHAR);
  field_->set_accepts_tab(false);
  field_->set_top_margin(6);
  field_->set_bottom_margin(6);
  scroller->add(*field_);
  // Two to ten lines of text.
  const int lineHeight = 20;
  // The 12 is the top and bottom margin of 6 each. That makes 2 × 20 + 12 = 52 pixels at least and
  // 10 × 20 + 12 = 212 at most; the field grows with its text in between and scrolls beyond.
  scroller->set_min_content_height(2 * lineHeight + 12);
  scroller->set_max_content_height(10 * lineHeight + 12);
  scroller->set_propagate_natural_height(true);
  overlay->add(*scroller);
  // GTK 3 text views have no placeholder of their own, so a label lies over the field, and
  // refresh() hides it as soon as there is text.
  fieldHint_ = Gtk::manage(new Gtk::Label("https://www.youtube.com/watch?v=…"));
  fieldHint_->set_halign(Gtk::ALIGN_START);
  fieldHint_->set_valign(Gtk::ALIGN_START);
  fieldHint_->set_margin_top(6);
  fieldHint_->set_margin_start(4);
  styleLabel(*fieldHint_, {.size = 13, .color = kSecondaryColor});
  overlay->add_overlay(*fieldHint_);
  // Clicks on the hint have to reach the text view beneath it, or the field couldn't be focused
  // there.
  overlay->set_overlay_pass_through(*fieldHint_, true);
  fieldRow->pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);
  paste_ = Gtk::manage(new Gtk::Button());
  auto* pasteContent = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  pasteContent->pack_start(*Gtk::manage(new MaterialIcon("content_paste", 16)), Gtk::PACK_SHRINK);
  pasteContent->pack_start(*Gtk::manage(new Gtk::Label(texts.paste())), Gtk::PACK_SHRINK);
  paste_->add(*pasteContent);
  paste_->set_valign(Gtk::ALIGN_START);
  paste_->signal_clicked().connect([this] { runGuarded([this] { paste(); }); });
  fieldRow->pack_start(*paste_, Gtk::PACK_SHRINK);
  area->pack_start(*fieldRow, Gtk::PACK_SHRINK);
  field_->get_buffer()->signal_changed().connect(
      [this] { runGuarded([this] { onTextChanged(); }); });
  // Ctrl+Enter submits; Enter alone starts a new line for the next link.
  field_->signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
        // False passes the key on, so a plain Enter reaches the text view. The handler is
        // connected ahead of the default one, so true keeps Ctrl+Enter from also inserting a line
        // break.
        if (!enter || (event->state & GDK_CONTROL_MASK) == 0) return false;
        runGuarded([this] { submit(); });
        return true;
      },
      false);

  // 3. Platform chips.
  auto* chips = Gtk::manage(new Gtk::FlowBox());
  chips->set_selection_mode(Gtk::SELECTION_NONE);
  chips->set_max_children_per_line(6);
  chips->set_column_spacing(6);
  chips->set_row_spacing(6);
  chips->set_homogeneous(false);
  for (const SocialPlatform platform : kChipOrder) {
    auto chip = std::make_shared<Chip>();
    chip->name = platform == SocialPlatform::other
                     ? texts.otherLinks()
                     : std::string(socialPlatformDisplayName(platform));
    chip->box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    chip->box->get_style_context()->add_class("url-platform-chip");
    if (platform != SocialPlatform::other) {
      chip->box->pack_start(*Gtk::manage(new MaterialIcon(platformIcon(platform), 16)),
                            Gtk::PACK_SHRINK);
    }
    chip->label = Gtk::manage(new Gtk::Label(chip->name));
    chip->box->pack_start(*chip->label, Gtk::PACK_SHRINK);
    chip->text = chip->name;
    chips->add(*chip->box);
    platformChips_[platform] = chip;
  }
  area->pack_start(*chips, Gtk::PACK_SHRINK);

  // 4.-7. Notices and the info card.
  probingNotice_ = notice("probing");
  auto* spinner = Gtk::manage(new Gtk::Spinner());
  spinner->start();
  probingNotice_->pack_start(*spinner, Gtk::PACK_SHRINK);
  probingNotice_->pack_start(*Gtk::manage(new Gtk::Label(texts.fetchingVideoInfo())),
                             Gtk::PACK_SHRINK);
  area->pack_start(*probingNotice_, Gtk::PACK_SHRINK);
  errorNotice_ = notice("error");
  errorNotice_->pack_start(*Gtk::manage(new MaterialIcon("error_outline", 18, kErrorColor)),
                           Gtk::PACK_SHRINK);
  errorText_ = wrappedLabel("", {.size = 12, .color = kErrorColor});
  errorNotice_->pack_start(*errorText_, Gtk::PACK_EXPAND_WIDGET);
  area->pack_start(*errorNotice_, Gtk::PACK_SHRINK);
  infoSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  infoSlot_->set_no_show_all(true);
  area->pack_start(*infoSlot_, Gtk::PACK_SHRINK);
  linksNotice_ = notice("links");
  linksNotice_->pack_start(*Gtk::manage(new MaterialIcon("playlist_add", 18, kBrandAccent)),
                           Gtk::PACK_SHRINK);
  linksText_ = wrappedLabel("", {.size = 12});
  linksNotice_->pack_start(*linksText_, Gtk::PACK_EXPAND_WIDGET);
  area->pack_start(*linksNotice_, Gtk::PACK_SHRINK);

  // 8. Quality.
  area->pack_start(*wrappedLabel(texts.quality(), {.size = 13, .weight = 700}), Gtk::PACK_SHRINK);
  auto* qualities = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  qualities->set_homogeneous(true);
  for (const auto& choice : kQualities) {
    auto* chip = Gtk::manage(new Gtk::Button());
    chip->get_style_context()->add_class("url-quality-chip");
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    top->pack_start(*Gtk::manage(new MaterialIcon(choice.icon, 18)), Gtk::PACK_SHRINK);
    auto* check = Gtk::manage(new MaterialIcon("check", 16, kBrandAccent));
    // Only selectQuality() shows a check mark; without this flag show_all() would reveal all of
    // them.
    check->set_no_show_all(true);
    top->pack_end(*check, Gtk::PACK_SHRINK);
    column->pack_start(*top, Gtk::PACK_SHRINK);
    column->pack_start(*wrappedLabel(qualityLabel(choice), {.size = 12, .weight = 700}, 2),
                       Gtk::PACK_SHRINK);
    column->pack_start(*wrappedLabel(qualityDescription(texts, choice.quality),
                                     {.size = 11, .color = kSecondaryColor}, 2),
                       Gtk::PACK_SHRINK);
    chip->add(*column);
    chip->signal_clicked().connect(
        [this, quality = choice.quality] { runGuarded([&] { selectQuality(quality); }); });
    qualities->pack_start(*chip, Gtk::PACK_EXPAND_WIDGET);
    qualityChips_.push_back(chip);
    qualityChecks_.push_back(check);
  }
  area->pack_start(*qualities, Gtk::PACK_SHRINK);

  // 9. Auto-transcribe.
  area->pack_start(*Gtk::manage(new AutoTranscribeToggle(
                       true, texts, container_.notifier(settingsProvider)->sharedSettings(),
                       container_.read(whisperModelStoreProvider))),
                   Gtk::PACK_SHRINK);

  // 10. Hint.
  auto* hint = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* infoIcon = Gtk::manage(new MaterialIcon("info_outline", 16, kSecondaryColor));
  infoIcon->set_valign(Gtk::ALIGN_START);
  hint->pack_start(*infoIcon, Gtk::PACK_SHRINK);
  hint->pack_start(*wrappedLabel(texts.linkImportHelp(), {.size = 11, .color = kSecondaryColor}),
                   Gtk::PACK_EXPAND_WIDGET);
  area->pack_start(*hint, Gtk::PACK_SHRINK);

  // 11. Actions.
  auto* cancel = add_button(texts.cancel(), Gtk::RESPONSE_CANCEL);
  cancel->get_style_context()->add_class("flat");
  download_ = Gtk::manage(new Gtk::Button());
  download_->get_style_context()->add_class("suggested-action");
  // The response handler ignores RESPONSE_NONE. With another response a click on Download would
  // also run close() through that handler, besides the clicked handler that starts the downloads.
  add_action_widget(*download_, Gtk::RESPONSE_NONE);
  download_->signal_clicked().connect([this] { runGuarded([this] { startDownloads(); }); });
  if (auto* actions = get_action_area()) {
    actions->set_border_width(12);
    actions->set_spacing(8);
  }
  // Cancel arrives here, and so do Escape and the window's close button, which GTK reports as a
  // delete event response.
  signal_response().connect([this](int response) {
    if (response != Gtk::RESPONSE_NONE) runGuarded([this] { close(); });
  });
  // Covers a dialog hidden by something other than close(). The hide() inside close() leads back
  // here as well, where the cleared open_ ends the second call.
  signal_hide().connect([this] { runGuarded([this] { close(); }); });

  // Both calls touch the widgets built above, so they have to stay at the end. They mark the
  // initial quality and set the state for an empty field.
  selectQuality(quality_);
  refresh();
  // Typing or pasting goes into the link field from the start.
  set_focus(*field_);
}

// Serves a dialog destroyed without close(). Pending answers hold their own share of the flag and
// can outlive the dialog, so they learn from it that this is gone; the timer callback has no such
// check and must be cancelled.
UrlImportDialog::~UrlImportDialog() {
  *alive_ = false;
  cancelTimer();
}

std::string UrlImportDialog::text() const { return field_->get_buffer()->get_text(); }

// Changing the buffer raises its changed signal, so this leads to onTextChanged() just as typing
// does.
void UrlImportDialog::setText(const std::string& text) { field_->get_buffer()->set_text(text); }

std::string UrlImportDialog::platformChipText(SocialPlatform platform) const {
  return platformChips_.at(platform)->text;
}

bool UrlImportDialog::platformChipActive(SocialPlatform platform) const {
  return platformChips_.at(platform)->active;
}

// Does nothing without a pending probe. The member is set to null explicitly, because a moved-from
// std::function may still hold something, and before the call, so that the same timer isn't
// cancelled twice.
void UrlImportDialog::cancelTimer() {
  if (cancelPendingProbe_) {
    auto cancel = std::move(cancelPendingProbe_);
    cancelPendingProbe_ = nullptr;
    cancel();
  }
}

// Drops what was shown for the old text and then decides between a remembered answer, a delayed
// probe and neither. The timer is cancelled on each change, so the delay restarts with each
// keystroke and a probe starts only after a pause in typing.
void UrlImportDialog::onTextChanged() {
  if (!open_) return;
  links_ = linksInText(text());
  counts_ = countLinksByPlatform(links_);
  info_.reset();
  error_.reset();
  // Raising the number makes loadThumbnail() discard an image still on its way for the previous
  // card.
  ++infoGeneration_;
  cancelTimer();
  // A link probed last comes back from memory, and a different single link starts the delay. If
  // the same link is still being probed, neither branch runs, as the running probe fills the card
  // when it answers. No link or several links lead to no probe at all.
  if (links_.size() == 1 && links_.front() == lastProbed_ && !probing_) {
    // The link already probed: its answer comes back without a new probe.
    info_ = probedInfo_;
    error_ = probedError_;
  } else if (links_.size() == 1 && links_.front() != lastProbed_) {
    cancelPendingProbe_ = timer_(kProbeDelayMs, [this] {
      // The timer has fired, so its cancel function is spent and is dropped before the probe
      // begins.
      cancelPendingProbe_ = nullptr;
      probe();
    });
  }
  refresh();
}

// Cancelling first keeps the waiting timer from probing the same link a second time. probe()
// doesn't look at remembered answers, so Ctrl+Enter also asks again after an error.
void UrlImportDialog::submit() {
  cancelTimer();
  probe();
}

// Splits the text again and goes on only with exactly one link, so Ctrl+Enter on an empty field or
// a list of links does nothing.
void UrlImportDialog::probe() {
  if (!open_) return;
  const auto links = linksInText(text());
  if (links.size() != 1) return;
  const std::string link = links.front();
  probing_ = true;
  error_.reset();
  info_.reset();
  ++infoGeneration_;
  // Noted before the answer is there, with the old answer cleared. onTextChanged() can then
  // recognise the link while its probe runs, and can't bring back the result of an earlier one.
  lastProbed_ = link;
  probedInfo_.reset();
  probedError_.reset();
  refresh();
  // The service, the link and the cookies setting are read here on the main thread and captured by
  // value, so the worker touches no member of the dialog.
  const auto service = container_.read(mediaImportServiceProvider);
  const auto cookies = container_.read(settingsProvider).ytdlpCookiesBrowser;
  runInBackground([service, link, cookies] { return service->fetchLinkInfo(link, cookies); },
                  [this, alive = alive_, link](Result<VideoLinkInfo> result) {
                    // The shared flag has to be tested first: once the dialog is deleted, reading
                    // open_ would already be an access to freed memory.
                    if (!*alive || !open_) return;
                    // Remembering and showing are separate decisions. The answer is remembered if
                    // no other link has been probed since.
                    if (link == lastProbed_) {
                      if (result.ok()) {
                        probedInfo_ = result.value();
                      } else {
                        probedError_ = userMessageOf(result.error());
                      }
                    }
                    // It is shown only if the text still holds exactly this link. If a second link
                    // was added meanwhile, the answer stays remembered but hidden, and
                    // onTextChanged() brings it back once the second link is removed.
                    if (linksInText(text()) == std::vector<std::string>{link}) {
                      info_ = probedInfo_;
                      error_ = probedError_;
                    }
                    probing_ = false;
                    refresh();
                  });
}

// The clipboard answers later through a callback, hence the same check of the flag before any
// member is used.
void UrlImportDialog::paste() {
  Gtk::Clipboard::get()->request_text([this, alive = alive_](const Glib::ustring& clip) {
    runGuarded([&] {
      if (!*alive || !open_) return;
      const std::string pasted(trimAsciiWhiteSpace(clip.raw()));
      // A clipboard of white space alone changes nothing. Otherwise the pasted text goes on a line
      // of its own below the present one: "a" in the field and "b" on the clipboard give "a", a
      // line break, "b". The resulting change signal then counts the links and schedules a probe
      // if there is just one.
      if (pasted.empty()) return;
      const std::string current(trimAsciiWhiteSpace(text()));
      setText(current.empty() ? pasted : current + "\n" + pasted);
    });
  });
}

// Marks one chip and clears the others. The probe doesn't take the quality, so a new choice needs
// neither a new probe nor a refresh().
void UrlImportDialog::selectQuality(DownloadQuality quality) {
  quality_ = quality;
  for (size_t i = 0; i < kQualities.size(); ++i) {
    const bool selected = kQualities[i].quality == quality;
    auto style = qualityChips_[i]->get_style_context();
    if (selected) {
      style->add_class("selected");
      qualityChecks_[i]->show();
    } else {
      style->remove_class("selected");
      qualityChecks_[i]->hide();
    }
  }
}

// Derives the widgets from the text, links_, counts_, probing_, error_ and info_, so those have to
// be set before the call. It can be repeated freely, though each call builds the info card anew
// and requests its thumbnail again.
void UrlImportDialog::refresh() {
  const auto texts = AppLocalizations::of(*this);
  fieldHint_->set_visible(text().empty());
  for (const SocialPlatform platform : kChipOrder) {
    auto& chip = *platformChips_[platform];
    const auto found = counts_.find(platform);
    const int count = found == counts_.end() ? 0 : found->second;
    // One link already makes the chip active, but the count appears only from two up: one link
    // shows the plain name, three show the name followed by ×3.
    chip.text = count > 1 ? chip.name + " ×" + std::to_string(count) : chip.name;
    chip.label->set_text(chip.text);
    chip.active = count > 0;
    auto style = chip.box->get_style_context();
    if (chip.active) {
      style->add_class("active");
    } else {
      style->remove_class("active");
    }
  }
  // The notices are kept out of the dialog's show_all (no_show_all), which
  // also keeps show_all from reaching their icon and text: those are shown
  // with the notice.
  showNotice(*probingNotice_, probing_);
  errorText_->set_text(error_.value_or(""));
  showNotice(*errorNotice_, error_.has_value());
  showInfoCard();
  linksText_->set_text(texts.linksDownloadedInTurn(static_cast<int>(links_.size())));
  showNotice(*linksNotice_, links_.size() > 1);
  // No link and one link share the plain label; from two on it carries the count. With no link the
  // button can't be pressed.
  download_->set_label(links_.size() >= 2
                           ? texts.downloadLinksCount(static_cast<int>(links_.size()))
                           : texts.download());
  download_->set_image_from_icon_name("folder-download-symbolic");
  download_->set_always_show_image(true);
  download_->set_sensitive(!links_.empty());
}

void UrlImportDialog::showInfoCard() {
  // The children go first, and the old drawing area goes with its card. thumbnail_ has to be
  // cleared along with it, or it would point to a deleted widget. get_children() returns a list of
  // its own, so deleting inside the loop doesn't disturb it.
  for (auto* child : infoSlot_->get_children()) delete child;
  thumbnail_ = nullptr;
  thumbnailImage_.reset();
  if (!info_) {
    infoSlot_->hide();
    return;
  }
  const auto texts = AppLocalizations::of(*this);
  const VideoLinkInfo& info = *info_;
  auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  card->get_style_context()->add_class("url-info-card");
  thumbnail_ = Gtk::manage(new Gtk::DrawingArea());
  thumbnail_->set_size_request(kLinkThumbnailWidth, kLinkThumbnailHeight);
  thumbnail_->set_valign(Gtk::ALIGN_START);
  thumbnail_->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    // The clip comes before painting, so the image and the plain tile shown until it arrives get
    // the same rounded corners. The image is drawn unscaled from the top left, and whatever
    // exceeds the thumbnail size is cut off.
    roundedRectPath(cr, 0, 0, kLinkThumbnailWidth, kLinkThumbnailHeight, 8);
    cr->clip();
    if (thumbnailImage_) {
      Gdk::Cairo::set_source_pixbuf(cr, thumbnailImage_, 0, 0);
    } else {
      cr->set_source_rgb(kTileBase.r, kTileBase.g, kTileBase.b);
    }
    cr->paint();
    return true;
  });
  card->pack_start(*thumbnail_, Gtk::PACK_SHRINK);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  column->pack_start(*wrappedLabel(info.title, {.size = 13, .weight = 700}, 4), Gtk::PACK_SHRINK);
  if (info.uploader) {
    column->pack_start(*wrappedLabel(*info.uploader, {.size = 12, .color = kSecondaryColor}),
                       Gtk::PACK_SHRINK);
  }
  auto* chips = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  smallChip(*chips, info.extractor);
  // Length and height get a chip only when the probe reported them; a height of 1080 reads
  // "1080p".
  if (info.durationMs) smallChip(*chips, formatTimecode(*info.durationMs, false));
  if (info.maxHeight) smallChip(*chips, std::to_string(*info.maxHeight) + "p");
  // Subtitles and automatic captions share one chip, so either of them is enough to show it.
  if (!info.subtitleLanguages.empty() || !info.automaticCaptionLanguages.empty()) {
    smallChip(*chips, texts.linkSubtitlesAvailable());
  }
  if (info.isLive) smallChip(*chips, "LIVE", kErrorColor);
  column->pack_start(*chips, Gtk::PACK_SHRINK);
  card->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
  infoSlot_->pack_start(*card, Gtk::PACK_SHRINK);
  infoSlot_->show();
  infoSlot_->show_all_children();
  if (info.thumbnailUrl) loadThumbnail(*info.thumbnailUrl);
}

// Fetches the image on a worker and hands it to the draw handler through thumbnailImage_. The card
// is already visible by then, so a slow image doesn't hold it back.
void UrlImportDialog::loadThumbnail(const std::string& url) {
  const auto client = container_.read(webClientProvider);
  runInBackground([client, url] { return fetchLinkThumbnail(*client, url); },
                  [this, alive = alive_,
                   generation = infoGeneration_](Result<Glib::RefPtr<Gdk::Pixbuf>> image) {
                    // The generation is the one from the time of the request. Each text change and
                    // each probe raises it, so an image for an earlier link can't land on the
                    // present card. A failed load is dropped silently and leaves the plain tile.
                    if (!*alive || generation != infoGeneration_ || !image.ok() || !thumbnail_) {
                      return;
                    }
                    thumbnailImage_ = image.value();
                    thumbnail_->queue_draw();
                  });
}

// Splits the text itself and doesn't wait for a probe, so links can be queued before any
// information about them has arrived.
void UrlImportDialog::startDownloads() {
  const auto links = linksInText(text());
  if (links.empty() || !open_) return;
  const auto service = container_.read(mediaImportServiceProvider);
  // The cookies browser and the automatic transcription come from the settings at this moment; of
  // the download options the dialog itself keeps only the quality.
  const auto& settings = container_.read(settingsProvider);
  for (const auto& link : links) {
    // The probed title fits only a single link. With several links, or before the answer is there,
    // each link serves as its own title.
    const std::string title = links.size() == 1 && info_ ? info_->title : link;
    (void)service->importFromUrl(project_, link, settings.ytdlpCookiesBrowser, quality_, title,
                                 settings.autoTranscribe);
  }
  // The text and the weak reference are taken while the dialog is still open, as close() hides it
  // and schedules its deletion.
  const auto message = AppLocalizations::of(*this).downloadsQueued(static_cast<int>(links.size()));
  const WeakWidget context = context_;
  close();
  // Asked only after close(), because onClosed_ runs in there and may have removed the widget.
  // Without a mounted widget the message is skipped, while the downloads stay queued.
  if (Gtk::Widget* shown = context.get(); shown != nullptr && context.mounted()) {
    showMessageSnackBar(*shown, message);
  }
}

// Cancel, the close button, the hide signal and startDownloads() all end here, and only the first
// call does anything. open_ has to be cleared before hide(), whose signal calls this method again.
void UrlImportDialog::close() {
  if (!open_) return;
  open_ = false;
  *alive_ = false;
  // A probe still waiting must not start for a dialog that is already closed.
  cancelTimer();
  hide();
  // The dialog still exists here, hidden, and is deleted in a later turn of the main loop, so the
  // callback must not keep a pointer to it.
  if (onClosed_) onClosed_();
  // Deleted from the main loop, outside the signal that runs now.
  Glib::signal_idle().connect_once([this] { delete this; });
}

}  // namespace tandrel
