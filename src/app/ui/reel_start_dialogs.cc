/*
 * Builds the dialog that asks for the kind, title and aspect of a new reel and hands the choice to
 * a callback. Clicks on the cards and aspect buttons are written to kind_ and aspect_ at once,
 * while the title is read from its entry only when the dialog is answered. answered() takes the
 * callback out of its member before using it, so a dialog gives one answer at most.
 */
#include "app/ui/reel_start_dialogs.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>

#include <utility>

#include "controls/ui/choice_card.h"
#include "core/trim_white_space.h"
#include "l10n/app_localizations.h"

namespace tandrel {

namespace {

std::string confirmLabelFor(const AppLocalizations& texts, ReelKind kind) {
  return kind == ReelKind::video ? texts.openEditor() : texts.openClipper();
}

}  // namespace

// The base class is built before kind_ gets its value, so the first confirm label is made from a
// literal kind. That literal has to agree with the initial value of kind_ in the header.
NewReelDialog::NewReelDialog(Gtk::Widget& context, const std::string& defaultTitle,
                             std::function<void(std::optional<NewReelChoice>)> onResult)
    : SharedDialog(context, AppLocalizations::of(context).newReelsVideo(),
                   confirmLabelFor(AppLocalizations::of(context), ReelKind::reel), false),
      defaultTitle_(defaultTitle),
      onResult_(std::move(onResult)) {
  set_name("new-reel-dialog");
  set_size_request(520, -1);
  const auto texts = AppLocalizations::of(context);
  auto* kinds = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  kinds->set_homogeneous(true);
  reelCard_ = Gtk::make_managed<ChoiceCard>("content_cut", texts.reelsOption(),
                                            texts.openClipperDescription(), true,
                                            [this] { chooseKind(ReelKind::reel); });
  videoCard_ =
      Gtk::make_managed<ChoiceCard>("video_library", texts.video(), texts.openEditorDescription(),
                                    false, [this] { chooseKind(ReelKind::video); });
  kinds->pack_start(*reelCard_);
  kinds->pack_start(*videoCard_);
  body().pack_start(*kinds, Gtk::PACK_SHRINK);

  auto* titleLabel = Gtk::make_managed<Gtk::Label>(texts.reelTitle());
  titleLabel->set_xalign(0);
  body().pack_start(*titleLabel, Gtk::PACK_SHRINK);
  title_ = Gtk::make_managed<Gtk::Entry>();
  title_->set_name("new-title");
  title_->set_placeholder_text(defaultTitle);
  title_->signal_activate().connect([this] { accept(); });
  body().pack_start(*title_, Gtk::PACK_SHRINK);

  auto* aspectLabel = Gtk::make_managed<Gtk::Label>(texts.aspectRatio());
  aspectLabel->set_xalign(0);
  body().pack_start(*aspectLabel, Gtk::PACK_SHRINK);
  auto* segmented = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  segmented->get_style_context()->add_class("linked");
  Gtk::RadioButton::Group group;
  for (ReelAspect aspect : {ReelAspect::portrait9x16, ReelAspect::square1x1,
                            ReelAspect::portrait4x5, ReelAspect::landscape16x9}) {
    auto* button = Gtk::make_managed<Gtk::RadioButton>(group, std::string(reelAspectLabel(aspect)));
    // Without its indicator the radio button is drawn as a plain toggle button, which the "linked"
    // style joins to its neighbours.
    button->set_mode(false);
    button->set_active(aspect == aspect_);
    button->signal_toggled().connect([this, button, aspect] {
      // Changing the choice toggles two buttons, the one switched off and the one switched on.
      // Going from 9:16 to 1:1 runs this handler for both, and only the 1:1 button, now active,
      // stores its aspect.
      if (button->get_active()) aspect_ = aspect;
    });
    aspects_[aspect] = button;
    segmented->pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
  }
  body().pack_start(*segmented, Gtk::PACK_SHRINK);
  body().show_all();
}

// This has to happen here and not in the base destructor: by then onResult_ and title_ are
// destroyed and a virtual call no longer reaches this class's answered().
NewReelDialog::~NewReelDialog() { answerIfOpen(); }

// Keeps the stored kind, the two highlights and the confirm label in step; a change of kind that
// bypasses it would leave them disagreeing.
void NewReelDialog::chooseKind(ReelKind kind) {
  kind_ = kind;
  reelCard_->setHighlighted(kind == ReelKind::reel);
  videoCard_->setHighlighted(kind == ReelKind::video);
  confirmButton().set_label(confirmLabelFor(AppLocalizations::of(*this), kind));
}

// Goes through the button, whose toggled handler then sets aspect_. An aspect without a button
// makes at() throw.
void NewReelDialog::chooseAspect(ReelAspect aspect) { aspects_.at(aspect)->set_active(true); }

void NewReelDialog::answered(bool confirmed) {
  // The member is emptied before the callback runs, so a second answer, even one made from inside
  // the callback, finds nothing to call.
  auto done = std::exchange(onResult_, nullptr);
  if (!done) return;
  if (!confirmed) return done(std::nullopt);
  std::string title = trimWhiteSpace(title_->get_text().raw());
  if (title.empty()) title = defaultTitle_;
  done(NewReelChoice{.title = title, .kind = kind_, .aspect = aspect_});
}

void showNewReelDialog(Gtk::Widget& context, const std::string& defaultTitle,
                       std::function<void(std::optional<NewReelChoice>)> onResult) {
  (new NewReelDialog(context, defaultTitle, std::move(onResult)))->show();
}

}  // namespace tandrel
