/*
 * Lets the user pick an overlay template for a reel, fill in its slots, and get the pick back as a
 * function that applies it. overlayTemplateFunctions() opens the dialog; a tile calls select(),
 * which stores the template, gives its slots default values and rebuilds the form under the list.
 * Text fields and the image picker write into values_, keyed by slot name, and answered() passes
 * selected_ with values_ to the callback. Tiles, labels and buttons are GTK-managed and made anew
 * on a rebuild, while the text fields belong to the dialog and keep their text.
 */
#include "editor/ui/templates/apply_template_dialog.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <utility>

#include "captions/sticker_library.h"
#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "controls/ui/weak_widget.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline/built_in_templates.h"
#include "timeline/overlay_template_store.h"

namespace tandrel {
namespace {

// A minimum width, while the height below is a cap past which the content scrolls.
constexpr int kTemplateDialogWidth = 520;
constexpr int kTemplateDialogMaxHeight = 560;

// The label is managed: the container it is packed into owns it and destroys it on removal, so
// callers must pack it and must not keep the pointer past a rebuild.
Gtk::Label* templateDialogLabel(const std::string& text, const TextStyle& style) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  styleLabel(*label, style);
  return label;
}

Gtk::Label* templateDialogHeading(const std::string& text) {
  auto* label = templateDialogLabel(text, {.size = 13, .weight = 600});
  label->set_margin_top(4);
  return label;
}

Gtk::Separator* templateDialogDivider() {
  auto* line = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
  line->set_margin_top(8);
  line->set_margin_bottom(8);
  return line;
}

// The last component of a path split on "/" or "\".
std::string templateSlotFileName(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  // A path without a separator is returned whole, and one that ends in a separator gives an empty
  // string. With mixed separators the last one counts: "a/b\c.png" gives "c.png".
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ---- TemplateTile

TemplateTile::TemplateTile(const OverlayTemplate& overlayTemplate, std::function<void()> onSelect,
                           std::function<void()> onDelete)
    : id_(overlayTemplate.id), onSelect_(std::move(onSelect)) {
  set_name("template-tile-" + overlayTemplate.id);
  get_style_context()->add_class("template-tile");
  // An EventBox takes no focus by default; without this, grab_focus() and the key handler below
  // would have no effect.
  set_can_focus(true);
  add_events(Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->set_margin_start(8);
  row->set_margin_end(8);
  row->set_margin_top(6);
  row->set_margin_bottom(6);
  // Starts unchecked to match selected_ being false; setSelected() changes both together.
  radio_ = Gtk::make_managed<MaterialIcon>("radio_button_unchecked", 22);
  radio_->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*radio_, Gtk::PACK_SHRINK);
  auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  words->set_valign(Gtk::ALIGN_CENTER);
  words->pack_start(*templateDialogLabel(overlayTemplate.name, {.size = 14, .weight = 500}),
                    Gtk::PACK_SHRINK);
  if (!overlayTemplate.desc.empty()) {
    words->pack_start(
        *templateDialogLabel(overlayTemplate.desc, {.size = 12, .color = kSecondaryColor}),
        Gtk::PACK_SHRINK);
  }
  row->pack_start(*words, Gtk::PACK_EXPAND_WIDGET);
  // An empty onDelete is what marks a tile as not deletable: delete_ then stays null and no button
  // is packed.
  if (onDelete) {
    delete_ = Gtk::make_managed<Gtk::Button>();
    delete_->set_name("template-delete");
    delete_->set_relief(Gtk::RELIEF_NONE);
    delete_->set_valign(Gtk::ALIGN_CENTER);
    auto* bin = Gtk::make_managed<MaterialIcon>("delete", 20);
    bin->setOutlined(true);
    delete_->add(*bin);
    delete_->set_tooltip_text(currentTexts().deleteTemplate());
    delete_->signal_clicked().connect([onDelete = std::move(onDelete)] { runGuarded(onDelete); });
    row->pack_start(*delete_, Gtk::PACK_SHRINK);
  }
  add(*row);
}

// Changes the look and the flag but does not call onSelect_, so showSelection() can run it over
// the tiles without starting another selection.
void TemplateTile::setSelected(bool selected) {
  selected_ = selected;
  radio_->setName(selected ? "radio_button_checked" : "radio_button_unchecked");
  radio_->setColor(selected ? std::optional<Rgba>(kBrandAccent) : std::nullopt);
  if (selected) {
    // Passing false adds the flag to those already set, so states such as focus or hover are kept.
    set_state_flags(Gtk::STATE_FLAG_SELECTED, false);
    get_style_context()->add_class("selected");
  } else {
    unset_state_flags(Gtk::STATE_FLAG_SELECTED);
    get_style_context()->remove_class("selected");
  }
}

bool TemplateTile::on_button_release_event(GdkEventButton* event) {
  // Other buttons return false, which lets the event go on to the parent widgets.
  if (event == nullptr || event->button != 1) return false;
  // The clicked tile takes the focus, so that Enter and Space then act on it. Selecting restyles
  // the tiles without remaking them, so this one still exists when the handler returns.
  grab_focus();
  if (onSelect_) runGuarded(onSelect_);
  return true;
}

bool TemplateTile::on_key_press_event(GdkEventKey* event) {
  if (event != nullptr && (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                           event->keyval == GDK_KEY_space)) {
    if (onSelect_) runGuarded(onSelect_);
    // Reported as handled even without an onSelect_, so that the key does not travel on to the
    // dialog. Other keys go to the base class, which keeps focus movement working.
    return true;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

// ---- ApplyTemplateDialog

ApplyTemplateDialog::ApplyTemplateDialog(
    Gtk::Widget& context, Inputs inputs,
    std::function<void(std::optional<ChosenOverlayTemplate>)> onResult)
    : SharedDialog(context, AppLocalizations::of(context).reelTemplatesTitle(),
                   AppLocalizations::of(context).apply(), false),
      inputs_(std::move(inputs)),
      onResult_(std::move(onResult)),
      builtIns_(builtInOverlayTemplates(AppLocalizations::of(context))),
      saved_(inputs_.saved) {
  // saved_ is a working copy of inputs_.saved: deleteSaved() shrinks the copy and leaves the input
  // list as it was given.
  set_name("apply-template-dialog");
  const auto texts = AppLocalizations::of(context);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_size_request(kTemplateDialogWidth, -1);
  // The dialog takes the height its content asks for, so it can grow when a form appears, until
  // the maximum below makes it scroll.
  scroller->set_propagate_natural_height(true);
  scroller->set_max_content_height(kTemplateDialogMaxHeight);
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  content->pack_start(
      *templateDialogLabel(texts.reelTemplateApplyHint(), {.size = 12, .color = kSecondaryColor}),
      Gtk::PACK_SHRINK);
  list_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  list_->set_margin_top(8);
  content->pack_start(*list_, Gtk::PACK_SHRINK);
  // The list and the form sit in separate boxes, so select() can replace the form and leave the
  // tiles in place.
  form_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  content->pack_start(*form_, Gtk::PACK_SHRINK);
  scroller->add(*content);
  body().pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  // Both builders begin by emptying their box, so list_ and form_ must exist by now. With nothing
  // selected the form stays empty.
  buildList();
  buildForm();
  confirmButton().set_sensitive(false);
}

// Done in this destructor and not left to the base class: while this body runs, a virtual call
// still reaches answered() here, and onResult_ and the values are still alive.
ApplyTemplateDialog::~ApplyTemplateDialog() { answerIfOpen(); }

// Remakes the tiles, the built-in templates first and then the saved ones. showSelection() turns a
// tile's index back into its template by that order, so both methods must change together.
void ApplyTemplateDialog::buildList() {
  for (Gtk::Widget* child : list_->get_children()) list_->remove(*child);
  tiles_.clear();
  const auto addTile = [this](const OverlayTemplate& t, bool saved) {
    std::function<void()> onDelete;
    // The template is captured by value. The loop's reference points into saved_, whose elements
    // deleteSaved() moves and erases while it still reads the template it was given.
    if (saved) onDelete = [this, t] { deleteSaved(t); };
    auto* tile = Gtk::make_managed<TemplateTile>(
        t, [this, t] { select(t); }, std::move(onDelete));
    list_->pack_start(*tile, Gtk::PACK_SHRINK);
    tiles_.push_back(tile);
  };
  for (const OverlayTemplate& t : builtIns_) addTile(t, false);
  // With no saved templates the divider and the heading are left out too, so deleting the last one
  // also takes them away on the rebuild.
  if (!saved_.empty()) {
    list_->pack_start(*templateDialogDivider(), Gtk::PACK_SHRINK);
    auto* heading = templateDialogHeading(currentTexts().savedTemplates());
    heading->set_name("saved-templates-heading");
    list_->pack_start(*heading, Gtk::PACK_SHRINK);
    for (const OverlayTemplate& t : saved_) addTile(t, true);
  }
  // Widgets added after the dialog was shown start hidden in GTK 3. The new tiles also start
  // unselected, so the mark is set again right after.
  list_->show_all();
  showSelection();
}

void ApplyTemplateDialog::showSelection() {
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    // Indexes run through the built-in templates first: with three of them, tile 1 is builtIns_[1]
    // and tile 4 is saved_[1].
    const OverlayTemplate& t = i < builtIns_.size() ? builtIns_[i] : saved_[i - builtIns_.size()];
    // The id alone is not enough: a saved template may have the same id as a built-in one, and
    // just one of the two should be marked.
    tiles_[i]->setSelected(selected_ && selected_->id == t.id && selected_->builtIn == t.builtIn);
  }
  confirmButton().set_sensitive(selected_.has_value());
}

void ApplyTemplateDialog::buildForm() {
  // The slot fields are kept for the dialog's life; the rest goes.
  for (Gtk::Widget* child : form_->get_children()) form_->remove(*child);
  // These hold plain pointers to the managed widgets that were just removed, so they are emptied
  // before the early returns below. The text fields are owned by controllers_; removing them
  // merely takes them out of the box.
  imageLines_.clear();
  imageButtons_.clear();
  slotLabels_.clear();
  if (!selected_) return;
  const std::vector<TemplateSlot> slots = selected_->slots();
  if (slots.empty()) return;
  const auto& texts = currentTexts();
  form_->pack_start(*templateDialogDivider(), Gtk::PACK_SHRINK);
  auto* heading = templateDialogHeading(texts.fillInTemplate());
  heading->set_margin_bottom(8);
  form_->pack_start(*heading, Gtk::PACK_SHRINK);
  for (const TemplateSlot& slot : slots) {
    const std::string label = templateSlotLabel(texts, slot.name);
    if (slot.image) {
      // select() has already put an entry here for each slot of the selected template, so the
      // lookup finds one and does not add it.
      const std::string& value = values_[slot.name];
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      auto* line = templateDialogLabel(
          label + ": " + (value.empty() ? texts.none() : templateSlotFileName(value)), {});
      // A single line shortened in the middle keeps both the slot's label and the end of the file
      // name readable.
      line->set_line_wrap(false);
      line->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
      line->set_name("slot-" + slot.name);
      row->pack_start(*line, Gtk::PACK_EXPAND_WIDGET);
      auto* choose = Gtk::make_managed<Gtk::Button>(texts.chooseImage());
      choose->set_relief(Gtk::RELIEF_NONE);
      choose->signal_clicked().connect([this, name = slot.name] {
        if (!inputs_.pickImage) return;
        // The dialog may be destroyed while the picker is open. life_ goes with it, so the local
        // weak pointer tells whether `this` may still be touched.
        const std::weak_ptr<bool> alive = life_;
        const auto path = inputs_.pickImage();
        // A cancelled pick keeps the image chosen before.
        if (alive.expired() || !path) return;
        values_[name] = *path;
        // Comes last because it removes the button whose handler is running; the captures must not
        // be used after it.
        buildForm();
      });
      row->pack_start(*choose, Gtk::PACK_SHRINK);
      row->set_margin_bottom(8);
      form_->pack_start(*row, Gtk::PACK_SHRINK);
      imageLines_[slot.name] = line;
      imageButtons_[slot.name] = choose;
      slotLabels_.push_back(line);
      continue;
    }
    auto* caption = templateDialogLabel(label, {.size = 12, .color = kSecondaryColor});
    form_->pack_start(*caption, Gtk::PACK_SHRINK);
    slotLabels_.push_back(caption);
    // at() throws for an unknown name, so select() must have made the text fields before the form
    // is built.
    Gtk::Entry& field = *controllers_.at(slot.name);
    // Ties the caption to its field for assistive technology as well as for mnemonics.
    caption->set_mnemonic_widget(field);
    field.set_margin_bottom(8);
    form_->pack_start(field, Gtk::PACK_SHRINK);
  }
  form_->show_all();
}

// Takes a copy of the template, fills in what its slots still lack and shows the form. Values and
// fields must be in place before buildForm(), which reads both.
void ApplyTemplateDialog::select(const OverlayTemplate& overlayTemplate) {
  selected_ = overlayTemplate;
  const std::string title = inputs_.defaultTitle;
  for (const TemplateSlot& slot : overlayTemplate.slots()) {
    // The default goes in just once per slot name. If two templates both have a slot "title", the
    // text typed for the first is still there after switching to the second.
    if (!values_.contains(slot.name)) {
      values_[slot.name] = defaultSlotValue(currentTexts(), slot.name, title);
    }
    // Image slots have no text field, and a field made for an earlier template with the same slot
    // name is used again.
    if (slot.image || controllers_.contains(slot.name)) continue;
    auto field = std::make_unique<Gtk::Entry>();
    field->set_name("slot-" + slot.name);
    field->set_text(values_[slot.name]);
    field->set_placeholder_text(currentTexts().templateFieldSkipHint());
    // Connected after set_text(), so the handler reports edits and not the first filling. The
    // handler belongs to the entry, so its plain pointer lives as long as it is needed.
    field->signal_changed().connect(
        [this, name = slot.name, entry = field.get()] { values_[name] = entry->get_text(); });
    controllers_[slot.name] = std::move(field);
  }
  showSelection();
  buildForm();
}

void ApplyTemplateDialog::deleteSaved(const OverlayTemplate& overlayTemplate) {
  // Runs before the list changes: if the action throws, saved_ and the selection stay as they
  // were.
  if (inputs_.deleteTemplate) inputs_.deleteTemplate(overlayTemplate);
  std::erase_if(saved_, [&](const OverlayTemplate& t) { return t.id == overlayTemplate.id; });
  // A selected built-in template with the same id stays selected. The values typed so far are kept
  // in either case.
  if (selected_ && !selected_->builtIn && selected_->id == overlayTemplate.id) {
    selected_.reset();
    buildForm();
  }
  // The tile asked: rebuild once its handler has returned.
  const std::weak_ptr<bool> alive = life_;
  // If the dialog is closed before the main loop gets here, life_ has expired and the call does
  // nothing.
  Glib::signal_idle().connect_once([this, alive] {
    if (!alive.expired()) buildList();
  });
  showSelection();
}

Gtk::Entry* ApplyTemplateDialog::slotField(const std::string& name) const {
  const auto found = controllers_.find(name);
  // controllers_ also keeps the fields of templates selected earlier; having a parent is what
  // tells that a field is in the form now.
  if (found == controllers_.end() || found->second->get_parent() == nullptr) return nullptr;
  return found->second.get();
}

Gtk::Label* ApplyTemplateDialog::imageSlotLine(const std::string& name) const {
  const auto found = imageLines_.find(name);
  return found == imageLines_.end() ? nullptr : found->second;
}

Gtk::Button* ApplyTemplateDialog::imageSlotButton(const std::string& name) const {
  const auto found = imageButtons_.find(name);
  return found == imageButtons_.end() ? nullptr : found->second;
}

std::vector<std::string> ApplyTemplateDialog::slotLabels() const {
  std::vector<std::string> labels;
  // An image slot's label also carries its file name, as in "label: photo.png", while a text slot
  // gives its caption alone.
  for (const Gtk::Label* label : slotLabels_) labels.push_back(label->get_text());
  return labels;
}

void ApplyTemplateDialog::answered(bool confirmed) {
  if (!onResult_) return;
  // A confirmation without a selection is answered like a dismissal. The template and values are
  // copied, so the receiver does not depend on the dialog.
  if (confirmed && selected_) {
    onResult_(ChosenOverlayTemplate{*selected_, values_});
  } else {
    onResult_(std::nullopt);
  }
}

ApplyTemplateDialog* showApplyTemplateDialog(
    Gtk::Widget& context, tandrel::Container& container,
    std::function<void(const OverlayTemplate&)> deleteTemplate, const std::string& reelTitle,
    std::vector<OverlayTemplate> saved,
    std::function<void(std::optional<ChosenOverlayTemplate>)> done) {
  Messenger* messenger = container.read(messengerProvider);
  ApplyTemplateDialog::Inputs inputs{
      std::move(saved), reelTitle, std::move(deleteTemplate),
      [messenger]() -> std::optional<std::string> { return pickImageFile(*messenger); }};
  // No owner is kept here: the caller must not delete the dialog, and the pointer must not be used
  // once it has been answered. The messenger is captured as a plain pointer and must outlive the
  // dialog.
  auto* dialog = new ApplyTemplateDialog(context, std::move(inputs), std::move(done));
  dialog->show_all();
  dialog->present();
  return dialog;
}

OverlayTemplateFunctions overlayTemplateFunctions(tandrel::Container& container,
                                                  std::function<Gtk::Widget*()> context) {
  // The functions keep a reference to the container, so it must outlive them.
  OverlayTemplateFunctions functions;
  functions.templateText = [](const std::string& id, const std::string& name,
                              const ReelComposition& composition, const Reel& reel) {
    return createOverlayTemplate(id, name, composition, reel).toJson();
  };
  functions.chooseTemplate = [&container, context = std::move(context)](
                                 std::vector<TemplateRow> rows, const Reel& reel,
                                 std::function<void(std::optional<ChosenTemplate>)> done) {
    // Asked on each call, so the chooser opens over the widget that is current then. Without one,
    // `done` is answered at once and the caller is not left waiting.
    Gtk::Widget* shown = context ? context() : nullptr;
    if (shown == nullptr) {
      done(std::nullopt);
      return;
    }
    // The delete action shares ownership of the store, which keeps it alive for as long as the
    // dialog can still delete.
    std::shared_ptr<OverlayTemplateStore> store = container.read(overlayTemplateStoreProvider);
    showApplyTemplateDialog(
        *shown, container, [store](const OverlayTemplate& t) { store->deleteTemplate(t.id); },
        reel.title, readTemplateRows(rows),
        [done = std::move(done)](std::optional<ChosenOverlayTemplate> c) {
          if (!c) {
            done(std::nullopt);
            return;
          }
          ChosenTemplate chosen;
          // Copied before the next statement moves the template away, after which its name could
          // no longer be relied on.
          chosen.name = c->chosen.name;
          // The function owns the template and the values, so it can run after the dialog is gone,
          // more than once, and on the reel it is given then.
          chosen.apply = [t = std::move(c->chosen), values = std::move(c->values)](
                             const ReelComposition& composition, const Reel& target) {
            return applyOverlayTemplate(t, composition, target, values);
          };
          done(std::move(chosen));
        });
  };
  return functions;
}

}  // namespace tandrel
