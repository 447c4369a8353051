#include "account/ui/html_content.h"

#include <fmt/format.h>
#include <glib.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include <glibmm/main.h>
#include <charconv>

#include "account/ui/network_picture.h"
#include "controls/brand_colors.h"
#include "core/container.h"

namespace tandrel {
namespace {

std::string escaped(const std::string& text) {
  gchar* escapedText = g_markup_escape_text(text.data(), gssize(text.size()));
  std::string out = escapedText;
  g_free(escapedText);
  return out;
}

// The large title is 22 px; the medium title and the large body 16 px.
const char* sizeOf(HtmlTextStyle::Size size) {
  return size == HtmlTextStyle::Size::titleLarge ? "22px" : "16px";
}

Gtk::Box* vbox() { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL); }

// A wrapped paragraph. GTK asks a wrapping label for its smallest width by
// laying it out at width 0, where Pango breaks after every character and
// shapes each line again, and for its height at that width: by far the
// largest cost of a body. The body's column gives every paragraph its width,
// so fixed width requests do the same.
class HtmlParagraphLabel : public Gtk::Label {
 public:
  static constexpr int kMinimumWidth = 80;
  static constexpr int kNaturalWidth = 860;

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = kMinimumWidth;
    natural = kNaturalWidth;
  }
  void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
    get_preferred_width_vfunc(minimum, natural);
  }
  // The height without a width is the one at the natural width, not the
  // far taller one at the smallest.
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    Gtk::Label::get_preferred_height_for_width_vfunc(kNaturalWidth, minimum, natural);
  }
};

// Text a block shows, in bytes: what its widgets cost to lay out.
std::size_t htmlBlockTextBytes(const HtmlBlock& block) {
  std::size_t bytes = block.text.size() + 1;
  for (const auto& span : block.spans) bytes += span.text.size();
  for (const auto& child : block.children) bytes += htmlBlockTextBytes(child);
  return bytes;
}

// Wrapped labels are measured and laid out with Pango several times each, so
// a long body gets the widgets of its first screens before the first frame
// and the rest in batches after it.
constexpr std::size_t kHtmlFirstTextBytes = 3000;
constexpr std::size_t kHtmlBatchTextBytes = 4000;

// The accent bar at the start of a quote.
class QuoteBar : public Gtk::DrawingArea {
 public:
  QuoteBar() { set_size_request(3, -1); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source_rgb(kBrandAccent.r, kBrandAccent.g, kBrandAccent.b);
    cr->paint();
    return true;
  }
};

}  // namespace

std::string htmlSpanMarkup(const std::vector<HtmlSpan>& spans) {
  std::string out;
  for (const auto& span : spans) {
    std::string open;
    std::string close;
    auto wrap = [&](std::string_view begin, std::string_view end) {
      open += begin;
      close.insert(0, end);
    };
    if (span.style.link) wrap(fmt::format("<a href=\"{}\">", *span.style.link), "</a>");
    std::string attributes;
    if (span.style.bold) attributes += " weight=\"bold\"";
    if (span.style.italic) attributes += " style=\"italic\"";
    if (span.style.strike) attributes += " strikethrough=\"true\"";
    if (span.style.code) attributes += " font_family=\"monospace\" background=\"#1D1D22\"";
    if (span.style.link) {
      attributes += " foreground=\"#FF4D6D\" underline=\"single\" underline_color=\"#FF4D6D\"";
    } else {
      if (span.style.underline) attributes += " underline=\"single\"";
      if (span.style.secondary) attributes += " foreground=\"#A0A0AB\"";
    }
    if (!attributes.empty()) wrap("<span" + attributes + ">", "</span>");
    out += open + escaped(span.text) + close;
  }
  return out;
}

HtmlContent::HtmlContent(const std::string& html, HtmlUrlResolver resolve, OpenLink openLink,
                         std::shared_ptr<NetworkPictureLoader> pictures)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      openLink_(std::move(openLink)),
      pictures_(std::move(pictures)) {
  get_style_context()->add_class("html-content");
  auto built = buildHtmlBlocks(html, resolve);
  links_ = std::move(built.links);
  blocks_ = std::move(built.blocks);
  addBlocks(kHtmlFirstTextBytes);
  show();
  if (complete()) return;
  // The rest after the first frame has been drawn (waiting for the window to
  // map leaves the main loop idle, so an idle source alone would run first).
  firstDraw_ = signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        firstDraw_.disconnect();
        Glib::signal_idle().connect(
            [this] {
              addBlocks(kHtmlBatchTextBytes);
              return !complete();
            },
            Glib::PRIORITY_DEFAULT_IDLE);
        return false;
      },
      false);
}

void HtmlContent::addBlocks(std::size_t textBytes) {
  std::size_t added = 0;
  while (nextBlock_ < blocks_.size() && added < textBytes) {
    const auto& block = blocks_[nextBlock_++];
    added += htmlBlockTextBytes(block);
    auto* widget = blockWidget(block);
    pack_start(*widget, Gtk::PACK_SHRINK);
    widget->show_all();
  }
  if (complete()) {
    blocks_.clear();
    blocks_.shrink_to_fit();
    nextBlock_ = 0;
  }
}

void HtmlContent::activateLink(std::size_t index) {
  if (index >= links_.size()) return;
  const std::string& target = links_[index];
  // Only web and mail addresses leave the program.
  if (target.empty() || !isOpenableLink(target) || !openLink_) return;
  openLink_(target);
}

Gtk::Label* HtmlContent::paragraph(const HtmlBlock& block) {
  const auto size = block.spans.empty() ? HtmlTextStyle::Size::body : block.spans[0].style.size;
  auto* label = Gtk::make_managed<HtmlParagraphLabel>();
  label->set_markup(fmt::format("<span font=\"{}\" line_height=\"1.6\">{}</span>", sizeOf(size),
                                htmlSpanMarkup(block.spans)));
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_xalign(0);
  label->set_halign(Gtk::ALIGN_FILL);
  label->set_margin_top(block.topGap);
  label->set_margin_bottom(block.bottomGap);
  label->get_style_context()->add_class("html-paragraph");
  label->signal_activate_link().connect(
      [this](const Glib::ustring& uri) {
        std::size_t index = 0;
        const std::string text = uri;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
        if (error == std::errc() && end == text.data() + text.size()) activateLink(index);
        return true;
      },
      false);
  return label;
}

Gtk::Widget* HtmlContent::blockColumn(const std::vector<HtmlBlock>& blocks) {
  auto* column = vbox();
  for (const auto& block : blocks) column->pack_start(*blockWidget(block), Gtk::PACK_SHRINK);
  return column;
}

Gtk::Widget* HtmlContent::blockWidget(const HtmlBlock& block) {
  using Kind = HtmlBlock::Kind;
  switch (block.kind) {
    case Kind::paragraph:
      return paragraph(block);
    case Kind::column:
    case Kind::listItem:
      return blockColumn(block.children);
    case Kind::list: {
      auto* list = vbox();
      list->set_margin_bottom(block.bottomGap);
      for (const auto& item : block.children) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
        row->set_margin_bottom(item.bottomGap);
        auto* marker = Gtk::make_managed<Gtk::Label>();
        marker->set_markup("<span font=\"16px\" line_height=\"1.6\" foreground=\"#FF4D6D\">" +
                           escaped(item.text) + "</span>");
        marker->set_size_request(kHtmlMarkerWidth, -1);
        marker->set_xalign(0);
        marker->set_valign(Gtk::ALIGN_START);
        marker->get_style_context()->add_class("html-marker");
        row->pack_start(*marker, Gtk::PACK_SHRINK);
        row->pack_start(*blockColumn(item.children), Gtk::PACK_EXPAND_WIDGET);
        list->pack_start(*row, Gtk::PACK_SHRINK);
      }
      return list;
    }
    case Kind::quote: {
      auto* quote = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
      quote->set_margin_bottom(block.bottomGap);
      quote->get_style_context()->add_class("html-quote");
      quote->pack_start(*Gtk::make_managed<QuoteBar>(), Gtk::PACK_SHRINK);
      auto* inner = blockColumn(block.children);
      inner->set_margin_start(14);
      inner->set_margin_top(4);
      inner->set_margin_bottom(4);
      quote->pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);
      return quote;
    }
    case Kind::pre: {
      auto* box = vbox();
      box->get_style_context()->add_class("html-pre");
      box->set_margin_bottom(block.bottomGap);
      auto* text = Gtk::make_managed<Gtk::Label>(block.text);
      text->set_selectable(true);
      text->set_xalign(0);
      text->set_line_wrap(true);
      text->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
      text->get_style_context()->add_class("html-pre-text");
      box->pack_start(*text, Gtk::PACK_SHRINK);
      return box;
    }
    case Kind::rule: {
      auto* rule = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
      rule->set_margin_top(block.topGap);
      rule->set_margin_bottom(block.bottomGap);
      return rule;
    }
    case Kind::image: {
      auto* picture = Gtk::make_managed<NetworkPicture>(pictures_, block.source,
                                                        NetworkPicture::Mode::fitWidth, 10);
      picture->set_margin_bottom(block.bottomGap);
      picture->get_accessible()->set_name(block.alt);
      return picture;
    }
  }
  return vbox();
}

}  // namespace tandrel
