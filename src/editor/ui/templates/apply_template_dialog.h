#pragma once

#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ui/shared_dialog.h"
#include "editor/overlay_template_functions.h"
#include "timeline/overlay_template.h"

namespace Gtk {
class Box;
class Button;
}  // namespace Gtk

namespace tandrel {

class Container;
class MaterialIcon;

// A template picked in the chooser with its filled placeholder values.
struct ChosenOverlayTemplate {
  OverlayTemplate chosen;
  std::map<std::string, std::string> values;
};

// One template in the chooser: a row with a radio mark, the name over the
// description (when there is one) and, for a saved template, a delete
// button. A click, Enter or Space selects it.
class TemplateTile : public Gtk::EventBox {
 public:
  TemplateTile(const OverlayTemplate& overlayTemplate, std::function<void()> onSelect,
               std::function<void()> onDelete);

  void setSelected(bool selected);
  bool selected() const { return selected_; }
  // Null for a built-in template.
  Gtk::Button* deleteButton() { return delete_; }
  const std::string& templateId() const { return id_; }
  const MaterialIcon& radio() const { return *radio_; }

 protected:
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  std::string id_;
  std::function<void()> onSelect_;
  MaterialIcon* radio_;
  Gtk::Button* delete_ = nullptr;
  bool selected_ = false;
};

// The chooser of an overlay template for the open reel: the built-in
// templates, then the saved ones, and, once one is selected, a field per
// placeholder. Apply is enabled only with a selection and answers the
// template with the values typed (also those of templates selected before).
// Deleting a saved template runs the delete action and takes it out of the
// list. Deletes itself once answered.
class ApplyTemplateDialog : public SharedDialog {
 public:
  struct Inputs {
    std::vector<OverlayTemplate> saved;
    std::string defaultTitle;
    std::function<void(const OverlayTemplate&)> deleteTemplate;
    // Asks for an image file; none when cancelled.
    std::function<std::optional<std::string>()> pickImage;
  };

  ApplyTemplateDialog(Gtk::Widget& context, Inputs inputs,
                      std::function<void(std::optional<ChosenOverlayTemplate>)> onResult);
  ~ApplyTemplateDialog() override;

  const std::vector<TemplateTile*>& tiles() const { return tiles_; }
  const std::optional<OverlayTemplate>& selected() const { return selected_; }
  const std::map<std::string, std::string>& values() const { return values_; }
  // The text field of a text slot of the shown form, else null.
  Gtk::Entry* slotField(const std::string& name) const;
  // The line and the choose button of an image slot of the shown form.
  Gtk::Label* imageSlotLine(const std::string& name) const;
  Gtk::Button* imageSlotButton(const std::string& name) const;
  // The labels of the shown form's slots, in order.
  std::vector<std::string> slotLabels() const;

  void select(const OverlayTemplate& overlayTemplate);
  void deleteSaved(const OverlayTemplate& overlayTemplate);

 protected:
  void answered(bool confirmed) override;

 private:
  void buildList();
  void buildForm();
  void showSelection();

  Inputs inputs_;
  std::function<void(std::optional<ChosenOverlayTemplate>)> onResult_;
  std::vector<OverlayTemplate> builtIns_;
  std::vector<OverlayTemplate> saved_;
  std::optional<OverlayTemplate> selected_;
  std::map<std::string, std::string> values_;
  std::map<std::string, std::unique_ptr<Gtk::Entry>> controllers_;
  Gtk::Box* list_;
  Gtk::Box* form_;
  std::vector<TemplateTile*> tiles_;
  std::map<std::string, Gtk::Label*> imageLines_;
  std::map<std::string, Gtk::Button*> imageButtons_;
  std::vector<Gtk::Label*> slotLabels_;
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
};

// Shows the chooser as a modal dialog over the saved templates, the reel's
// title as the default title, pickImageFile for image slots and the delete
// action; `done` gets the chosen template and values, or none.
ApplyTemplateDialog* showApplyTemplateDialog(
    Gtk::Widget& context, tandrel::Container& container,
    std::function<void(const OverlayTemplate&)> deleteTemplate, const std::string& reelTitle,
    std::vector<OverlayTemplate> saved,
    std::function<void(std::optional<ChosenOverlayTemplate>)> done);

// The templates menu's functions over the saved templates of the database:
// the stored text of a new template, and the chooser shown over the widget
// `context` gives (none: the choice is dismissed) with deletes going to the
// template store.
OverlayTemplateFunctions overlayTemplateFunctions(tandrel::Container& container,
                                                  std::function<Gtk::Widget*()> context);

}  // namespace tandrel
