#pragma once

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>

#include "controls/ui/message_bar.h"
#include "l10n/app_localizations.h"
#include "l10n/ui/texts_scope.h"
#include "ui_harness.h"

namespace tandrel::testing {

// A window in English with a message bar host around a button that serves as
// the context of dialogs and messages.
class DialogContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureThemedGtk();
    window_ = std::make_unique<TestWindow>(480, 320);
    setScopeTexts(window_->window(), AppLocalizations::forLocale("en"));
    host_ = Gtk::manage(new MessageBarHost());
    context_ = Gtk::manage(new Gtk::Button("context"));
    host_->add(*context_);
    window_->show(*host_);
  }

  std::unique_ptr<TestWindow> window_;
  MessageBarHost* host_ = nullptr;
  Gtk::Button* context_ = nullptr;
};

}  // namespace tandrel::testing
