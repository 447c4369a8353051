/*
 * Drives the bulk reel dialog through its GTK widgets and checks both what it shows and what its
 * caller gets back. The fixture opens the dialog with a callback that stores the answer, so a test
 * edits rows, submits or dismisses, and waits for answered_ before it reads plan_. The first test
 * takes one dialog through typing, refused submits and row removal, so its steps depend on the
 * state left by the earlier ones.
 */
#include "clipper/ui/bulk_reel_dialog.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "controls/ui/labeled_dropdown.h"
#include "dialog_context_test.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

MediaAsset analysed(const std::string& id, const std::string& title) {
  MediaAsset a;
  a.id = id;
  a.projectId = "p1";
  a.title = title;
  a.durationMs = 60'000;
  return a;
}

class BulkReelDialogTest : public testing::DialogContextTest {
 protected:
  void SetUp() override {
    DialogContextTest::SetUp();
    // Row errors come from the validation, in the current language.
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }
  BulkReelDialog& open(std::vector<MediaAsset> sources) {
    dialog_ = showBulkReelDialog(
        *context_, std::move(sources), 3, [](int n) { return "Reel " + std::to_string(n); },
        [this](std::optional<BulkReelPlan> plan) {
          // A dismissal answers too, with no plan, so this flag is what tells "cancelled" from
          // "not answered yet".
          answered_ = true;
          plan_ = std::move(plan);
        });
    // Row heights and drawn pixels mean something only once the window is mapped.
    EXPECT_TRUE(testing::waitUntil([&] { return dialog_->get_mapped(); }));
    return *dialog_;
  }
  std::string createLabel() { return dialog_->confirmButton().get_label(); }
  void type(BulkReelRow& row, const std::string& text) {
    row.textField().get_buffer()->set_text(text);
  }
  // The row's border at the middle of its left edge, as the dialog draws it.
  guint8 borderRedMinusGreen(BulkReelRow& row) {
    testing::settle();
    int x = 0;
    int y = 0;
    row.translate_coordinates(*dialog_, 0, row.get_allocated_height() / 2, x, y);
    const auto pixels = testing::drawnPixels(*dialog_);
    // Pixel rows can be padded, so the offset uses the rowstride and not width times channels.
    const guint8* p = pixels->get_pixels() + std::ptrdiff_t{y} * pixels->get_rowstride() +
                      std::ptrdiff_t{x} * pixels->get_n_channels();
    // Clamped at 0 because the result is unsigned: red 100 and green 110 would wrap from -10 to
    // 246 and pass for a red border.
    return p[0] > p[1] ? p[0] - p[1] : 0;
  }

  BulkReelDialog* dialog_ = nullptr;
  bool answered_ = false;
  std::optional<BulkReelPlan> plan_;
};

TEST_F(BulkReelDialogTest, CountFollowsTypingAndErrorsShowOnlyOnSubmit) {
  auto& dialog = open({analysed("a1", "Talk")});
  const auto texts = AppLocalizations::forLocale("en");
  ASSERT_EQ(dialog.rows().size(), 2u);
  EXPECT_EQ(testing::findWidgetByName(dialog, "bulk-default-source"), nullptr);
  EXPECT_EQ(createLabel(), "Create 0 reels");
  // The 3 passed to the dialog + row index 1 + 1 = 5.
  EXPECT_EQ(dialog.rows()[1]->titleField().get_placeholder_text(), "Reel 5");

  type(*dialog.rows()[0], "Hook 1 - 2\n3 - 5");
  EXPECT_EQ(createLabel(), "Create 1 reel");
  // A title alone makes no reel, so the count stays at 1.
  dialog.rows()[1]->titleField().set_text("Second");
  EXPECT_EQ(createLabel(), "Create 1 reel");
  EXPECT_TRUE(dialog.rows()[1]->shownErrors().empty()) << "typing shows no errors";

  // A faulty row keeps the dialog open with the error under that row.
  dialog.confirmButton().clicked();
  testing::pumpFor(20);
  EXPECT_FALSE(answered_);
  EXPECT_TRUE(dialog.get_visible());
  EXPECT_TRUE(dialog.rows()[0]->shownErrors().empty());
  EXPECT_EQ(dialog.rows()[1]->shownErrors(), std::vector<std::string>{texts.reelHasNoClips()});
  EXPECT_GT(borderRedMinusGreen(*dialog.rows()[1]), 60);
  EXPECT_LT(borderRedMinusGreen(*dialog.rows()[0]), 10);

  // Removing a row clears every row's errors and renames the rest.
  dialog.addButton().clicked();
  ASSERT_EQ(dialog.rows().size(), 3u);
  type(*dialog.rows()[2], "@2 1 - 2");
  dialog.confirmButton().clicked();
  testing::pumpFor(20);
  EXPECT_EQ(dialog.rows()[2]->shownErrors(),
            std::vector<std::string>{texts.bulkLineUnknownSource(1, 2, 1)});
  dialog.rows()[0]->removeButton().clicked();
  testing::pumpFor(20);
  ASSERT_EQ(dialog.rows().size(), 2u);
  for (auto* row : dialog.rows()) EXPECT_TRUE(row->shownErrors().empty());
  // The former rows 1 and 2 are now 0 and 1. Both are still faulty, so the button counts 0
  // although no error is shown.
  EXPECT_EQ(dialog.rows()[0]->titleField().get_name(), "bulk-title-0");
  EXPECT_EQ(dialog.rows()[1]->textField().get_name(), "bulk-text-1");
  EXPECT_EQ(createLabel(), "Create 0 reels");

  dialog.rows()[1]->removeButton().clicked();
  testing::pumpFor(20);
  ASSERT_EQ(dialog.rows().size(), 1u);
  EXPECT_FALSE(dialog.rows()[0]->removeButton().get_sensitive());

  type(*dialog.rows()[0], "2 - 4 middle");
  dialog.confirmButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return answered_; }));
  ASSERT_TRUE(plan_);
  ASSERT_EQ(plan_->entries.size(), 1u);
  // The row that survived the removals kept the title typed at the start.
  EXPECT_EQ(plan_->entries[0].title, "Second");
  EXPECT_EQ(plan_->entries[0].segments.at(0).label, "middle");
}

TEST_F(BulkReelDialogTest, SeveralSourcesOfferTheDefaultSource) {
  auto& dialog = open({analysed("a1", "Talk"), analysed("a2", "Panel")});
  auto* dropdown = dynamic_cast<LabeledDropdown<std::string>*>(
      testing::findWidgetByName(dialog, "bulk-default-source"));
  ASSERT_NE(dropdown, nullptr);
  EXPECT_EQ(dropdown->combo().get_active_text(), "[1] Talk");
  dropdown->combo().set_active(1);
  EXPECT_EQ(dialog.model().defaultSource(), "a2");
  type(*dialog.rows()[0], "1 - 2\n@1 3 - 4");
  // The row holds usable text, yet dismissing hands back no plan.
  dialog.dismiss();
  ASSERT_TRUE(testing::waitUntil([&] { return answered_; }));
  EXPECT_FALSE(plan_);
}

}  // namespace
}  // namespace tandrel
