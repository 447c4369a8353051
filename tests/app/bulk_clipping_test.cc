/*
 * Runs the bulk clipping callback against a test database that holds one project with a 60-second
 * source, and checks what submitting a plan leaves behind. Each test types its plan through
 * createFrom, then waits for the message on the fixture's host, because the outcome arrives while
 * the main loop runs. One test reads the stored reel back; the other makes the database refuse the
 * insert.
 */
#include "app/ui/bulk_clipping.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "../core/db_test_support.h"
#include "clipper/ui/bulk_reel_dialog.h"
#include "core/db/db_session.h"
#include "core/reel_repository.h"
#include "dialog_context_test.h"
#include "l10n/current_texts.h"
#include "timeline/reel_records.h"

namespace tandrel {
namespace {

class BulkClipping : public testing::DialogContextTest {
 protected:
  void SetUp() override {
    DialogContextTest::SetUp();
    setCurrentTexts(AppLocalizations::forLocale("en"));
    db_.db->run([](DbSession& s) {
      s.insert(testing::sampleProject("p1"));
      MediaAsset source = testing::sampleAsset("a1", "p1");
      source.durationMs = 60'000;
      s.insert(source);
    });
  }

  // Opens the dialog as the project screen does and submits one row.
  void createFrom(const std::string& text) {
    MediaAsset source = testing::sampleAsset("a1", "p1");
    source.durationMs = 60'000;
    bulkClippingDialog(repo_)(*context_, "p1", {source}, 2);
    BulkReelDialog* dialog = nullptr;
    // A failed ASSERT returns from this helper only; the test that called it carries on.
    ASSERT_TRUE(testing::waitUntil([&] {
      for (auto* window : Gtk::Window::list_toplevels()) {
        if (auto* d = dynamic_cast<BulkReelDialog*>(window); d && d->get_visible()) dialog = d;
      }
      return dialog != nullptr;
    }));
    dialog->rows()[1]->textField().get_buffer()->set_text(text);
    dialog->confirmButton().clicked();
  }
  std::string shownMessage() {
    const auto& message = host_->shownMessage();
    // Before a message is shown this gives an empty text, so it can be polled from the start.
    return message ? message->text : "";
  }

  testing::TestDatabase db_;
  std::shared_ptr<ReelRepository> repo_ = std::make_shared<ReelRepository>(db_.db);
};

TEST_F(BulkClipping, CreatesThePlanAndTellsTheCount) {
  createFrom("Hook 1 - 2\n3 - 5");
  ASSERT_TRUE(testing::waitUntil([&] { return shownMessage() == "1 reel created"; }));
  EXPECT_FALSE(host_->shownMessage()->error);
  const auto rows = db_.db->run([](DbSession& s) { return s.selectRows<ReelRow>(); });
  ASSERT_EQ(rows.size(), 1u);
  const auto reel = loadReel(*repo_, rows[0].id).get();
  ASSERT_TRUE(reel);
  EXPECT_EQ(reel->title, "Reel 4");
  EXPECT_EQ(reel->reframe, ReframeMode::autoFace);
  ASSERT_EQ(reel->segments.size(), 2u);
  EXPECT_EQ(reel->segments[0].type, SegmentType::hook);
  // Both plan lines form one reel, hence the count of 1: "Hook 1 - 2" gives the hook segment, and
  // "3 - 5" starts at 3 s, stored as 3000 ms.
  EXPECT_EQ(reel->segments[1].startMs, 3000);
}

TEST_F(BulkClipping, AStoreFailureIsShownAsAnError) {
  // The trigger has to exist before the dialog submits. It aborts the insert inside SQLite, so the
  // failure comes from the store and not from the plan's text.
  db_.db->run([](DbSession& s) {
    s.customStatement(
        "CREATE TRIGGER refuse BEFORE INSERT ON reels BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  createFrom("1 - 2");
  ASSERT_TRUE(testing::waitUntil([&] { return host_->shownMessage().has_value(); }));
  EXPECT_TRUE(host_->shownMessage()->error);
  EXPECT_NE(shownMessage(), "1 reel created");
}

}  // namespace
}  // namespace tandrel
