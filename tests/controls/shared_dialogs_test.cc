/*
 * Runs the message bar, the confirm and text dialogs and the error-reporting wrapper against a
 * test window and checks what the user sees and what the callbacks receive. The base fixture
 * supplies the window, the message host and the context widget from which most calls start. Dialog
 * answers arrive through callbacks, so a test closes the dialog, lets the main loop run briefly
 * and then compares. Where answers are collected in a list, the comparison also proves that
 * exactly one came.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "controls/ui/confirm_dialog.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/text_input_dialog.h"
#include "core/app_failure.h"
#include "core/main_loop.h"
#include "dialog_context_test.h"
#include "l10n/app_localizations.h"
#include "l10n/ui/texts_scope.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// Leaving out confirmLabel makes the dialog use its own button text, Save.
TextInputOptions options(std::string label, std::string initialText,
                         std::optional<std::string> confirmLabel = std::nullopt) {
  TextInputOptions result;
  result.label = std::move(label);
  result.initialText = std::move(initialText);
  result.confirmLabel = std::move(confirmLabel);
  return result;
}

class SharedDialogsTest : public testing::DialogContextTest {};

TEST_F(SharedDialogsTest, SecondMessageReplacesFirstAtOnce) {
  showMessageSnackBar(*context_, "Project saved");
  showMessageSnackBar(*context_, "Export failed", true);
  ASSERT_TRUE(host_->shownMessage().has_value());
  EXPECT_EQ(host_->shownMessage()->text, "Export failed");
  auto labels = testing::findWidgets<Gtk::Label>(host_->bar());
  // A single label in the bar means the first message is gone, not stacked beside the second.
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0]->get_text(), "Export failed");
  EXPECT_TRUE(host_->bar().get_visible());
  EXPECT_TRUE(static_cast<Gtk::Revealer&>(host_->bar()).get_reveal_child());
  auto bar = static_cast<Gtk::Revealer&>(host_->bar()).get_child();
  EXPECT_TRUE(bar->get_style_context()->has_class("error"));
  window_->screenshot("message_bar_error");

  // The same bar child serves the next message, so the error class has to come off again, or a
  // plain message would look like an error.
  showMessageSnackBar(*context_, "Copied");
  EXPECT_FALSE(bar->get_style_context()->has_class("error"));
}

TEST_F(SharedDialogsTest, MessageWithoutHostIsIgnored) {
  Gtk::Label loose("not in a window");
  // The label has no message host among its parents, so there is nowhere to show the text and the
  // fixture's host stays empty.
  showMessageSnackBar(loose, "nobody sees this");
  EXPECT_FALSE(host_->shownMessage().has_value());
}

TEST_F(SharedDialogsTest, ConfirmYieldsTrueOnlyForTheConfirmButton) {
  struct Case {
    const char* name;
    std::function<void(ConfirmDialog&)> close;
    bool expected;
  };
  // Escape is played by emitting GtkDialog's close signal, which GTK binds to that key.
  const std::vector<Case> cases{
      {"confirm button", [](ConfirmDialog& d) { d.confirmButton().clicked(); }, true},
      {"cancel button", [](ConfirmDialog& d) { d.cancelButton().clicked(); }, false},
      {"escape", [](ConfirmDialog& d) { g_signal_emit_by_name(d.gobj(), "close"); }, false},
      {"window closed", [](ConfirmDialog& d) { d.close(); }, false},
      {"popWithTrue", [](ConfirmDialog& d) { d.popWithTrue(); }, true},
      {"popWithFalse", [](ConfirmDialog& d) { d.popWithFalse(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> results;
    auto* dialog = showConfirmDialog(*context_, "Delete reel?", "This cannot be undone.", "Delete",
                                     [&](bool ok) { results.push_back(ok); });
    EXPECT_EQ(dialog->get_transient_for(), &window_->window());
    EXPECT_EQ(dialog->cancelButton().get_label(), "Cancel");
    c.close(*dialog);
    // GTK only queues the closing of a window, so the main loop has to run before the answer can
    // be compared.
    testing::pumpFor(20);
    EXPECT_EQ(results, std::vector<bool>{c.expected});
  }
}

TEST_F(SharedDialogsTest, DestructiveConfirmUsesTheErrorColour) {
  // Starts as true so that the false at the end can only come from the callback.
  bool result = true;
  auto* dialog = showConfirmDialog(
      *context_, "Delete project?", "All reels of the project are removed.", "Delete",
      [&](bool ok) { result = ok; }, true);
  testing::pumpFor(100);
  auto style = dialog->confirmButton().get_style_context();
  EXPECT_TRUE(style->has_class("destructive-action"));
  EXPECT_FALSE(style->has_class("suggested-action"));
  const auto background = style->get_background_color(Gtk::STATE_FLAG_NORMAL);
  EXPECT_NEAR(background.get_red(), 0xE5 / 255.0, 0.01);
  EXPECT_NEAR(background.get_green(), 0x48 / 255.0, 0.01);
  dialog->cancelButton().clicked();
  testing::pumpFor(20);
  EXPECT_FALSE(result);
}

TEST_F(SharedDialogsTest, TextDialogAnswersTrimmedTextOrNothing) {
  struct Case {
    const char* name;
    TextInputOptions options;
    std::optional<std::string> typed;
    std::function<void(TextInputDialog&)> close;
    std::optional<std::string> expected;
  };
  const auto enter = [](TextInputDialog& d) { d.field().activate(); };
  const auto confirm = [](TextInputDialog& d) { d.confirmButton().clicked(); };
  // An empty string and no value differ: confirming a blank field answers an empty string,
  // cancelling answers nothing. Untouched initial text is trimmed as well, so the spaces around
  // Draft 1 are dropped.
  const std::vector<Case> cases{
      {"typed between spaces, Enter", {}, "  Summer trip  ", enter, "Summer trip"},
      {"untouched, confirm", options("", " Draft 1 "), std::nullopt, confirm, "Draft 1"},
      {"blank entry is not refused", {}, "   ", confirm, ""},
      {"cancel", options("", "x"), "typed", [](TextInputDialog& d) { d.cancelButton().clicked(); },
       std::nullopt},
      {"escape",
       {},
       "typed",
       [](TextInputDialog& d) { g_signal_emit_by_name(d.gobj(), "close"); },
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::optional<std::string>> results;
    auto* dialog = showTextInputDialog(
        *context_, "Rename", [&](std::optional<std::string> text) { results.push_back(text); },
        c.options);
    // Focus arrives only after the dialog is on screen, hence a wait instead of a single check.
    EXPECT_TRUE(runMainLoopUntil([&] { return dialog->field().is_focus(); }, 2000));
    if (c.typed) dialog->field().set_text(*c.typed);
    c.close(*dialog);
    testing::pumpFor(20);
    EXPECT_EQ(results, std::vector<std::optional<std::string>>{c.expected});
  }
}

TEST_F(SharedDialogsTest, TextDialogLabelsAndScreenshot) {
  auto* dialog = showTextInputDialog(
      *context_, "New project", [](auto) {}, options("Project name", "Reels March"));
  testing::pumpFor(100);
  EXPECT_EQ(dialog->confirmButton().get_label(), "Save");
  EXPECT_EQ(dialog->field().get_allocated_width(), 420);
  auto* custom = showTextInputDialog(
      *context_, "New project", [](auto) {}, options("", "", "Create"));
  EXPECT_EQ(custom->confirmButton().get_label(), "Create");
  custom->dismiss();

  // Copies the pixels from the first dialog's window, so that dialog has to be still open. The
  // folder is made before saving because save does not create it.
  auto pixbuf = Gdk::Pixbuf::create(dialog->get_window(), 0, 0, dialog->get_allocated_width(),
                                    dialog->get_allocated_height());
  std::filesystem::create_directories("artifacts");
  pixbuf->save("artifacts/text_input_dialog.png", "png");
  dialog->dismiss();
  testing::pumpFor(20);
}

TEST_F(SharedDialogsTest, ErrorOfAnActionBecomesAnErrorMessage) {
  std::optional<bool> result;
  // The action throws before it ever calls its callback. The wrapper must turn that into the
  // answer false and an error message with the failure's text, and it does so before returning, as
  // no main loop runs in between.
  runWithErrorSnackBar(
      *context_,
      [](const std::function<void(Result<void>)>&) { throw ValidationFailure("Name is taken"); },
      [&](bool ok) { result = ok; });
  EXPECT_EQ(result, false);
  ASSERT_TRUE(host_->shownMessage().has_value());
  EXPECT_EQ(*host_->shownMessage(), (BarMessage{"Name is taken", true}));
}

TEST_F(SharedDialogsTest, ActionEndingAfterItsScreenClosedShowsNothing) {
  // Keeps the completion callback so that the test can end the action after the page is gone.
  std::function<void(Result<void>)> finish;
  std::optional<bool> result;
  auto* page = Gtk::manage(new Gtk::Label("page"));
  context_->get_parent()->remove(*context_);
  host_->add(*page);
  runWithErrorSnackBar(
      *page, [&](std::function<void(Result<void>)> done) { finish = std::move(done); },
      [&](bool ok) { result = ok; });
  // Destroying the managed page leaves its pointer unusable, so the late failure has to be handled
  // without it: the answer false still arrives, but no message is shown.
  gtk_widget_destroy(GTK_WIDGET(page->gobj()));
  finish(Result<void>::failure(std::make_exception_ptr(std::runtime_error("late"))));
  EXPECT_EQ(result, false);
  EXPECT_FALSE(host_->shownMessage().has_value());
}

}  // namespace
}  // namespace tandrel
