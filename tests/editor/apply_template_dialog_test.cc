/*
 * Drives the dialog that applies an overlay template, from the choice of a tile through its slots
 * to the answer. The fixture plays the caller: its callbacks record deleted ids, supply the picked
 * image and store the answer. Selecting a template creates its text fields and image lines, and
 * the confirm button works only while something is selected. Key presses and answers arrive
 * through the main loop, so the tests wait for them.
 */
#include "editor/ui/templates/apply_template_dialog.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <optional>
#include <string>
#include <vector>

#include "controls/ui/material_icon.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "timeline/built_in_templates.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// Makes a template with one text layer; placeholders in braces within the text become the slots of
// the dialog.
OverlayTemplate savedTemplate(const std::string& id, const std::string& text) {
  OverlayTemplate t;
  t.id = id;
  t.name = "Saved " + id;
  TextOverlay layer;
  layer.id = "tpl-a";
  layer.text = text;
  t.look.texts = std::vector<TextOverlay>{layer};
  return t;
}

// Members are built in the order they are declared, so ready_ comes before the label and the
// window, which need GTK.
class ApplyTemplateDialogTest : public ::testing::Test {
 protected:
  ApplyTemplateDialogTest() {
    testing::ensureThemedGtk();
    window_.show(label_);
  }
  ~ApplyTemplateDialogTest() override {
    // Only a dialog still waiting for its answer is dismissed; once it has answered, the pointer
    // is not used again.
    if (dialog_ != nullptr && !answer_) dialog_->dismiss();
  }

  // Shows the dialog and returns once it is placed, so that a test can measure it and send keys to
  // it at once.
  ApplyTemplateDialog& open(std::vector<OverlayTemplate> saved = {}) {
    ApplyTemplateDialog::Inputs inputs{
        std::move(saved), "Reel title",
        [this](const OverlayTemplate& t) { deleted_.push_back(t.id); }, [this] { return picked_; }};
    dialog_ = new ApplyTemplateDialog(label_, std::move(inputs),
                                      [this](std::optional<ChosenOverlayTemplate> chosen) {
                                        // emplace fills the outer optional even when chosen is
                                        // empty, so a cancelled dialog counts as answered.
                                        answer_.emplace(std::move(chosen));
                                      });
    dialog_->show_all();
    dialog_->present();
    EXPECT_TRUE(testing::waitUntilPlaced(*dialog_));
    return *dialog_;
  }

  // Looks the tile up anew on each call, as deleting a template changes the list. An unknown id
  // throws and so ends the test with the id in its message.
  TemplateTile& tile(const std::string& id) {
    for (TemplateTile* t : dialog_->tiles()) {
      if (t->templateId() == id) return *t;
    }
    throw std::runtime_error("no tile " + id);
  }

  testing::GtkReady ready_;
  Gtk::Label label_{"context"};
  testing::TestWindow window_;
  ApplyTemplateDialog* dialog_ = nullptr;
  std::vector<std::string> deleted_;
  // What the image picker returns. It is read at each click, so a test can change it in between;
  // empty stands for a cancelled pick.
  std::optional<std::string> picked_;
  // The outer optional is empty until the dialog answers, the inner one when the answer was to
  // cancel.
  std::optional<std::optional<ChosenOverlayTemplate>> answer_;
};

TEST_F(ApplyTemplateDialogTest, BuiltInsComeFirstWithoutDeleteAndApplyWaitsForASelection) {
  ApplyTemplateDialog& dialog = open({savedTemplate("s1", "{x}")});
  std::vector<std::string> ids;
  for (TemplateTile* t : dialog.tiles()) ids.push_back(t->templateId());
  EXPECT_EQ(ids, (std::vector<std::string>{"podcast", "energik", "edukasi", "sinematik", "minimal",
                                           "s1"}));
  // The five built-ins fill the first places, so index 5 is the saved template.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(dialog.tiles()[i]->deleteButton(), nullptr);
  ASSERT_NE(tile("s1").deleteButton(), nullptr);
  EXPECT_EQ(tile("s1").deleteButton()->get_tooltip_text(), currentTexts().deleteTemplate());
  EXPECT_NE(testing::findWidgetByName(dialog, "saved-templates-heading"), nullptr);
  EXPECT_FALSE(dialog.confirmButton().get_sensitive());
  EXPECT_GE(dialog.get_allocated_width(), 520);

  // Keyboard: a focused tile chooses on Enter.
  testing::activateWindow(dialog);
  // The key is sent to the dialog, and the focus decides which tile receives it.
  tile("edukasi").grab_focus();
  testing::pressKey(dialog, GDK_KEY_Return);
  ASSERT_TRUE(testing::waitUntil([&] { return tile("edukasi").selected(); }));
  EXPECT_EQ(tile("edukasi").radio().name(), "radio_button_checked");
  EXPECT_EQ(tile("podcast").radio().name(), "radio_button_unchecked");
  EXPECT_TRUE(dialog.confirmButton().get_sensitive());
}

TEST_F(ApplyTemplateDialogTest, PodcastFillsTheTitleAndShowsTheLogoAsNone) {
  ApplyTemplateDialog& dialog = open();
  EXPECT_EQ(testing::findWidgetByName(dialog, "saved-templates-heading"), nullptr);
  dialog.select(builtInOverlayTemplates(currentTexts())[0]);
  ASSERT_TRUE(tile("podcast").selected());
  // The title passed in by open fills this slot without any typing.
  EXPECT_EQ(dialog.values().at("judul"), "Reel title");
  EXPECT_EQ(dialog.values().at("logo"), "");
  ASSERT_NE(dialog.slotField("judul"), nullptr);
  EXPECT_EQ(dialog.slotField("judul")->get_text(), "Reel title");
  EXPECT_EQ(dialog.slotField("judul")->get_name(), "slot-judul");
  // The logo is an image slot: it has a line and a button in place of a text field, which leaves
  // the title as the only entry.
  EXPECT_EQ(dialog.slotField("logo"), nullptr);
  EXPECT_EQ(testing::findWidgets<Gtk::Entry>(dialog).size(), 1u);
  ASSERT_NE(dialog.imageSlotLine("logo"), nullptr);
  const auto& texts = currentTexts();
  EXPECT_EQ(dialog.imageSlotLine("logo")->get_text(),
            texts.templateSlotLogo() + ": " + texts.none());

  // A cancelled pick leaves the slot; a picked file shows its name.
  dialog.imageSlotButton("logo")->clicked();
  EXPECT_EQ(dialog.values().at("logo"), "");
  picked_ = "/brand/logos/mark.png";
  dialog.imageSlotButton("logo")->clicked();
  EXPECT_EQ(dialog.values().at("logo"), "/brand/logos/mark.png");
  // The line shows only the file name, while the value above keeps the whole path.
  EXPECT_EQ(dialog.imageSlotLine("logo")->get_text(), texts.templateSlotLogo() + ": mark.png");

  dialog.confirmButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return answer_.has_value(); }));
  ASSERT_TRUE(answer_->has_value());
  EXPECT_EQ((*answer_)->chosen.id, "podcast");
  EXPECT_EQ((*answer_)->values.at("logo"), "/brand/logos/mark.png");
  EXPECT_EQ((*answer_)->values.at("judul"), "Reel title");
}

TEST_F(ApplyTemplateDialogTest, TypedValuesSurviveSwitchingTemplatesAndKeepTheSelection) {
  ApplyTemplateDialog& dialog = open();
  // In the order of the tiles: podcast, energik, edukasi, sinematik, minimal.
  const auto builtIns = builtInOverlayTemplates(currentTexts());
  dialog.select(builtIns[1]);  // energik
  EXPECT_EQ(dialog.values().at("ajakan"), currentTexts().templateCtaDefaultText());
  // Typing changes the values, but must not drop the selected tile.
  dialog.slotField("judul")->set_text("Typed title");
  dialog.slotField("ajakan")->set_text("Typed call");
  EXPECT_TRUE(tile("energik").selected());
  EXPECT_EQ(dialog.values().at("judul"), "Typed title");

  dialog.select(builtIns[2]);  // edukasi
  EXPECT_TRUE(tile("edukasi").selected());
  EXPECT_FALSE(tile("energik").selected());
  // Both templates have these two slots, and typed text is kept by slot name, so it carries over
  // to the newly chosen one.
  EXPECT_EQ(dialog.slotField("judul")->get_text(), "Typed title");
  EXPECT_EQ(dialog.slotField("ajakan")->get_text(), "Typed call");
  dialog.slotField("ajakan")->set_text("Again");
  EXPECT_TRUE(tile("edukasi").selected());

  // Values of a template chosen before come back as well.
  dialog.select(builtIns[4]);  // minimal: nama only
  // This template has no title slot, so its field is gone.
  EXPECT_EQ(dialog.slotField("judul"), nullptr);
  dialog.cancelButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return answer_.has_value(); }));
  // Answered, but without a chosen template.
  EXPECT_FALSE(answer_->has_value());
}

TEST_F(ApplyTemplateDialogTest, SavedPlaceholdersGetTheirLabelsAndDeletingClearsTheSelection) {
  ApplyTemplateDialog& dialog =
      open({savedTemplate("s1", "{Produk} costs {harga}"), savedTemplate("s2", "plain")});
  testing::activateWindow(dialog);
  tile("s1").grab_focus();
  testing::pressKey(dialog, GDK_KEY_space);
  ASSERT_TRUE(testing::waitUntil([&] { return tile("s1").selected(); }));
  // A label is the placeholder's name with a capital first letter, so {harga} becomes Harga. The
  // plain text between the braces adds no slot.
  EXPECT_EQ(dialog.slotLabels(), (std::vector<std::string>{"Produk", "Harga"}));
  EXPECT_TRUE(dialog.confirmButton().get_sensitive());

  // The callback only notes the id; the dialog itself clears the selection and takes the tile
  // away.
  tile("s1").deleteButton()->clicked();
  EXPECT_EQ(deleted_, std::vector<std::string>{"s1"});
  EXPECT_FALSE(dialog.selected().has_value());
  EXPECT_FALSE(dialog.confirmButton().get_sensitive());
  // The tile goes a little later than the selection: five built-ins and two saved make seven, and
  // six remain.
  ASSERT_TRUE(testing::waitUntil([&] { return dialog.tiles().size() == 6; }));
  EXPECT_EQ(dialog.tiles().back()->templateId(), "s2");
  EXPECT_TRUE(dialog.slotLabels().empty());
}

}  // namespace
}  // namespace tandrel
