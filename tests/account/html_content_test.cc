/*
 * Shows HtmlContent in a GTK window and checks the labels, links and pictures that come out of a
 * body. The fixture resolves addresses that start with "/" to a fake HTTP server and records
 * opened links instead of opening them, so its link list and the server's request list tell what a
 * body set off. Layout and picture loading depend on the main loop, so tests run it through
 * settle, pumpFor or waitUntil before looking. The last test covers picture formats, sizes and
 * addresses without a widget.
 */
#include "account/ui/html_content.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <mutex>

#include "account/ui/network_picture.h"
#include "core/http_client.h"
#include "support/fake_http_server.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::FakeHttpServer;

std::string pngBytes(int width, int height) {
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, width, height);
  pixbuf->fill(0x3DA5F4FF);
  // save_to_buffer allocates the buffer and leaves it to the caller, so the bytes are copied into
  // the string before g_free.
  gchar* buffer = nullptr;
  gsize size = 0;
  pixbuf->save_to_buffer(buffer, size, "png");
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

std::string labelTexts(Gtk::Widget& root) {
  std::string out;
  // The bar after each text keeps a search from matching across two neighbouring labels.
  for (auto* label : testing::findWidgets<Gtk::Label>(root)) out += label->get_text() + "|";
  return out;
}

class HtmlContentView : public ::testing::Test {
 protected:
  HtmlContentView() {
    testing::ensureThemedGtk();
    loader_ = std::make_shared<NetworkPictureLoader>(std::make_shared<const HttpClient>());
  }

  HtmlContent& show(const std::string& html) {
    // Replaces any earlier window together with its content, so a reference from a previous show()
    // must not be used after this.
    window_.emplace(600, 400);
    auto* content = Gtk::make_managed<HtmlContent>(
        html,
        [this](const std::string& url) { return url.starts_with('/') ? server_.url(url) : url; },
        [this](const std::string& url) {
          std::lock_guard lock(mutex_);
          opened_.push_back(url);
          return true;
        },
        loader_);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // Without horizontal scrolling the content is held to the window's width, so long text has to
    // wrap.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*content);
    window_->show(*scroller);
    return *content;
  }

  std::vector<std::string> opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }

  FakeHttpServer server_;
  std::shared_ptr<NetworkPictureLoader> loader_;
  std::optional<testing::TestWindow> window_;
  std::mutex mutex_;
  std::vector<std::string> opened_;
};

TEST_F(HtmlContentView, HostileBodiesDrawAsTextAndReachNothing) {
  // The quotes are nested 100,000 deep and never closed, so handling that used one stack frame per
  // level could run out of stack.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<blockquote>";
  std::string wide = "<p";
  for (int i = 0; i < 10000; ++i) wide += " title=\"x\"";
  wide += ">wide</p>";
  std::string huge;
  while (huge.size() < (std::size_t{1} << 20)) huge += "<p>Lorem <b>ipsum</b> dolor</p>\n";
  struct Case {
    std::string name;
    std::string html;
    std::string shows;
  };
  // An empty "shows" matches whatever is drawn, so those rows only require that the body is
  // handled and reaches nothing. The look-alike row shows that entities are decoded once:
  // "&amp;amp;" gives "&amp;", not "&". The NUL row passes a length because the literal would
  // otherwise end at its second byte; the NUL is drawn as U+FFFD.
  const std::vector<Case> cases{
      {"deep quotes", deep + "end", ""},
      {"many attributes", wide, "wide"},
      {"one MiB", huge, "Lorem ipsum dolor"},
      {"single quotes", "<a href='https://x.test'>quoted</a>", "<a href='https://x.test'>quoted"},
      {"script link", "<a href=\"javascript:alert(1)\">run</a>", "run"},
      {"local file link", "<a href=\"file:///etc/passwd\">file</a>", "file"},
      {"custom scheme", "<a href=\"smb://host/share\">share</a><a href=\"\">empty</a>", "share"},
      {"local picture", "<img src=\"file:///etc/hosts\"><img src=\"http://10.0.0.1/p.png\">", ""},
      {"markup look-alike", "a &lt;b&gt;x&lt;/b&gt; <span foreground='red'>&amp;amp;",
       "a <b>x</b> <span foreground='red'>&amp;"},
      {"nul and bad bytes", std::string("n\0l \xFF\xFE <b>\xC3</b>", 14), "n\xEF\xBF\xBDl"},
      {"script tag",
       "<script>alert(1)</script><style>p{}</style><iframe src=\"https://x\"></iframe>",
       "alert(1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& content = show(c.html);
    // Activates the links a body produced, as clicks would; none of them may reach the recording
    // opener.
    for (std::size_t i = 0; i < content.links().size(); ++i) content.activateLink(i);
    testing::settle();
    EXPECT_NE(labelTexts(content).find(c.shows), std::string::npos)
        << labelTexts(content).substr(0, 200);
  }
  // Keeps the loop running a little longer, so that a late fetch or link would still be caught.
  // The front() below is evaluated only when the check fails, so it is not called on an empty
  // list.
  testing::pumpFor(200);
  EXPECT_TRUE(opened().empty()) << opened().front();
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(HtmlContentView, LinksOpenResolvedAndPicturesLoadFromTheService) {
  server_.serveFile("/p.png", pngBytes(80, 40));
  // One byte over the limit, so this picture must fail. The next one has a .png path but SVG
  // content, and its failure shows that the name does not decide the format.
  server_.serveFile("/big.png", std::string(kNetworkPictureMaxBytes + 1, 'x'));
  server_.serveFile("/not.png", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  auto& content = show(
      "<p>Read <a href=\"/docs\">the <b>docs</b></a> or <a href=\"mailto:a@b.test\">mail</a>.</p>"
      "<img src=\"/p.png\" alt=\"Chart\"><img src=\"/big.png\"><img src=\"/not.png\">");
  auto labels = testing::findWidgets<Gtk::Label>(content);
  ASSERT_FALSE(labels.empty());
  gboolean handled = false;
  // Takes the way of a click: the label's link address is the link's index as text, here "0". A
  // handled result of true stops GTK from trying to open "0" itself.
  g_signal_emit_by_name(labels[0]->gobj(), "activate-link", "0", &handled);
  EXPECT_TRUE(handled);
  content.activateLink(1);
  EXPECT_EQ(opened(), (std::vector<std::string>{server_.url("/docs"), "mailto:a@b.test"}));

  auto pictures = testing::findWidgets<NetworkPicture>(content);
  ASSERT_EQ(pictures.size(), 3u);
  ASSERT_TRUE(testing::waitUntil(
      [&] { return pictures[0]->hasPicture() && pictures[1]->failed() && pictures[2]->failed(); }));
  EXPECT_EQ(pictures[0]->get_accessible()->get_name(), "Chart");
  // The picture is 80 by 40 and is shown at its own height, while a failed one takes up next to no
  // room.
  ASSERT_TRUE(testing::waitUntil([&] { return pictures[0]->get_allocated_height() == 40; }));
  EXPECT_LE(pictures[1]->get_allocated_height(), 1);
  window_->screenshot("html_content");
}

TEST_F(HtmlContentView, ALongBodyArrivesWholeAndInOrderAfterItsFirstScreen) {
  std::string body;
  for (int i = 0; i < 600; ++i) body += "<p>Paragraph " + std::to_string(i) + " of the body</p>";
  body += "<ul><li>last item</li></ul>";
  auto& content = show(body);
  // A long body is filled in over several turns of the main loop, so counting labels before
  // complete() could find only the first ones.
  ASSERT_TRUE(testing::waitUntil([&] { return content.complete(); }));
  testing::settle();
  const auto labels = testing::findWidgets<Gtk::Label>(content);
  ASSERT_EQ(labels.size(), 602u);  // 600 paragraphs, the item's marker and its text
  for (int i : {0, 1, 299, 599})
    EXPECT_EQ(labels[i]->get_text(), fmt::format("Paragraph {} of the body", i));
  EXPECT_EQ(labels[601]->get_text(), "last item");
  // Every paragraph is laid out at the column's width, not at its small request.
  ASSERT_TRUE(testing::waitUntil([&] { return labels[599]->get_allocated_width() > 500; }));
  EXPECT_EQ(labels[599]->get_allocated_height(), labels[0]->get_allocated_height());
}

TEST(NetworkPictureDecoding, KnowsItsFormatsAndSizes) {
  testing::ensureThemedGtk();
  EXPECT_EQ(sniffPictureFormat("GIF89a..."), NetworkPictureFormat::gif);
  // The four bytes after RIFF hold a size in this format; "1234" shows that they play no part in
  // recognising it.
  EXPECT_EQ(sniffPictureFormat("RIFF1234WEBPVP8 "), NetworkPictureFormat::webp);
  EXPECT_EQ(sniffPictureFormat("\xFF\xD8\xFF\xE0"), NetworkPictureFormat::jpeg);
  EXPECT_EQ(sniffPictureFormat("<svg"), std::nullopt);
  EXPECT_EQ(sniffPictureFormat("BM"), std::nullopt);
  const std::string png = pngBytes(400, 200);
  // The flag asks for a picture that covers the box. For 400 by 200 in 100 by 100 the larger
  // ratio, 100/200, wins and gives 200 by 100. Without the flag the smaller ratio, 100/400, gives
  // a width of 100.
  const auto covered = decodeNetworkPicture(png, {100, 100, true});
  ASSERT_TRUE(covered);
  EXPECT_EQ(covered->get_width(), 200);
  EXPECT_EQ(covered->get_height(), 100);
  const auto fitted = decodeNetworkPicture(png, {100, 100, false});
  EXPECT_EQ(fitted->get_width(), 100);
  // Never larger than the picture itself.
  EXPECT_EQ(decodeNetworkPicture(png, {4000, 4000, true})->get_width(), 400);
  // A PNG's signature and header chunk take 33 bytes, so 30 bytes are recognisable as PNG but
  // cannot be decoded, and the result is empty.
  EXPECT_FALSE(decodeNetworkPicture(png.substr(0, 30), {10, 10, false}));
  for (const char* url : {"http://127.0.0.1:8/p.png", "https://cdn.test/p.png"}) {
    EXPECT_TRUE(isFetchablePictureUrl(url)) << url;
  }
  for (const char* url : {"file:///x.png", "http://cdn.test/p.png", "http://192.168.1.2/p.png",
                          "https://user@cdn.test/p.png", "data:image/png;base64,AA", "/p.png"}) {
    EXPECT_FALSE(isFetchablePictureUrl(url)) << url;
  }
}

}  // namespace
}  // namespace tandrel
