/*
 * Checks how TandrelView starts its application entry, hands out plug-in registrars, paints, and
 * passes on exit requests, inside a real GTK window. makeView puts a view into the fixture's
 * window without showing that window, so a test decides when the view is realized. Realizing only
 * schedules the entry; settle() then lets the main loop run it. Tests that don't need an entry
 * pass nullptr.
 */
#include "platform/ui/tandrel_view.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include "core/logging.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"

namespace tandrel {
namespace {

using testing::settle;

class TandrelViewTest : public ::testing::Test {
 protected:
  // Showing the view doesn't realize it while its window stays hidden, which the start test relies
  // on.
  TandrelView* makeView(std::vector<std::string> arguments, AppEntry entry) {
    TandrelProject project;
    project.entryArguments = std::move(arguments);
    TandrelView* view = TandrelView::create(std::move(project), std::move(entry));
    window.add(*view);
    view->show();
    return view;
  }

  // Must precede window: members are built in order, and GTK has to be ready before a Gtk::Window
  // is created.
  testing::GtkReady gtk;
  Gtk::Window window;
};

TEST_F(TandrelViewTest, StartsTheEntryOnceFromTheMainLoopAfterRealize) {
  std::vector<std::vector<std::string>> calls;
  TandrelView* started = nullptr;
  TandrelView* view = makeView({"--hidden", "b"}, [&](TandrelView& v, std::vector<std::string> a) {
    started = &v;
    calls.push_back(std::move(a));
  });
  settle();
  EXPECT_TRUE(calls.empty()) << "started before the view was realized";

  gtk_widget_realize(GTK_WIDGET(view->gobj()));
  EXPECT_TRUE(calls.empty()) << "started inside realize, before the plug-ins could register";
  settle();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"--hidden", "b"}));
  EXPECT_EQ(started, view);

  // A widget can be unrealized and realized again during its life, so the start has to be tied to
  // the first time only.
  gtk_widget_unrealize(GTK_WIDGET(view->gobj()));
  gtk_widget_realize(GTK_WIDGET(view->gobj()));
  settle();
  EXPECT_EQ(calls.size(), 1u) << "a second realize restarted the entry";
}

TEST_F(TandrelViewTest, AnEntryErrorIsLoggedAndTheLoopGoesOn) {
  std::vector<std::string> uncaught;
  const int listener = addLogListener([&](const LogRecord& r) {
    if (r.loggerName == "Uncaught") uncaught.push_back(r.message);
  });
  TandrelView* view = makeView(
      {}, [](TandrelView&, std::vector<std::string>) { throw std::runtime_error("boom"); });
  gtk_widget_realize(GTK_WIDGET(view->gobj()));
  settle();
  // The listener writes to a local vector, so it is removed before the ASSERT, which could
  // otherwise leave the function with it still registered.
  removeLogListener(listener);
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("boom"), std::string::npos);
}

TEST_F(TandrelViewTest, RegistrarsCarryTheMessengerAndWindowInOrder) {
  TandrelView* view = makeView({}, nullptr);
  PluginRegistrar first = view->pluginRegistry().registrarForPlugin("First");
  PluginRegistrar second = view->pluginRegistry().registrarForPlugin("Second");
  EXPECT_EQ(first.window, window.gobj());
  EXPECT_EQ(&second.messenger, &view->messenger());
  EXPECT_EQ(view->pluginRegistry().pluginNames(), (std::vector<std::string>{"First", "Second"}));

  // A handler installed through a registrar answers the application's end.
  first.channel("test/echo")
      .setMethodCallHandler([](const std::string& method, const nlohmann::json&) -> nlohmann::json {
        return method;
      });
  EXPECT_EQ(MethodChannel(view->messenger(), "test/echo").invoke("ping"), "ping");
}

TEST_F(TandrelViewTest, PaintsItsBackgroundAndHostsOneRootWidget) {
  testing::TempDir dir;
  TandrelView* view = makeView({}, nullptr);
  window.set_default_size(200, 120);
  window.show();
  // The screenshots need a mapped view, and mapping may complete only after show() has returned.
  ASSERT_TRUE(testing::waitUntil([&] { return view->get_mapped(); }));

  auto centrePixel = [&](const std::string& name) {
    testing::saveScreenshot(window, dir / name);
    auto image = Gdk::Pixbuf::create_from_file((dir / name).string());
    // Rows can be padded, so the offset uses the rowstride: in a 200 by 120 image the centre is at
    // 60 × rowstride + 100 × channels.
    const std::ptrdiff_t row = image->get_height() / 2;
    const std::ptrdiff_t column = image->get_width() / 2;
    const guint8* p =
        image->get_pixels() + row * image->get_rowstride() + column * image->get_n_channels();
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(centrePixel("black.png"), (std::vector<int>{0, 0, 0}));
  view->setBackgroundColor(Gdk::RGBA("#FF4D6D"));
  EXPECT_EQ(centrePixel("accent.png"), (std::vector<int>{0xFF, 0x4D, 0x6D}));

  Gtk::Label first("first");
  Gtk::Label second("second");
  // The second call replaces the first label, which must end up without a parent.
  view->setRootWidget(first);
  view->setRootWidget(second);
  EXPECT_EQ(view->get_child(), &second);
  EXPECT_EQ(first.get_parent(), nullptr);
}

TEST_F(TandrelViewTest, ExitRequestsGoToTheRunnersHandler) {
  TandrelView* view = makeView({}, nullptr);
  view->requestExit(3);  // no handler yet: nothing happens
  // -1 is neither of the requested codes, so a final 1 shows that the handler ran with the second
  // request's status.
  int status = -1;
  view->setExitHandler([&](int s) { status = s; });
  view->requestExit(1);
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace tandrel
