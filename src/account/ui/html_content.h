#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <string>
#include <vector>

#include "account/html_blocks.h"
#include "core/open_link.h"

namespace Gtk {
class Label;
}

namespace tandrel {

class NetworkPictureLoader;

// An announcement body shown with GTK widgets: paragraphs are labels whose
// Pango markup is made only of our own tags around escaped text (a body
// cannot add markup), lists, quotes, code blocks, rules and pictures. Links
// are drawn in the accent colour; activating one opens its resolved target
// through `openLink` when it is an http, https or mailto address (an empty
// target does nothing). Nothing runs and nothing else is fetched.
class HtmlContent : public Gtk::Box {
 public:
  HtmlContent(const std::string& html, HtmlUrlResolver resolve, OpenLink openLink,
              std::shared_ptr<NetworkPictureLoader> pictures);

  // The resolved link targets of the body, in order (tests).
  const std::vector<std::string>& links() const { return links_; }
  // Opens the link with that index as a click on it would.
  void activateLink(std::size_t index);
  // True once every block has its widget (long bodies add theirs after the
  // first frame, a batch per idle turn of the main loop).
  bool complete() const { return nextBlock_ >= blocks_.size(); }

 private:
  Gtk::Widget* blockWidget(const HtmlBlock& block);
  Gtk::Widget* blockColumn(const std::vector<HtmlBlock>& blocks);
  Gtk::Label* paragraph(const HtmlBlock& block);
  // Adds blocks from `nextBlock_` until about `textBytes` of text are in.
  void addBlocks(std::size_t textBytes);

  OpenLink openLink_;
  std::shared_ptr<NetworkPictureLoader> pictures_;
  std::vector<std::string> links_;
  std::vector<HtmlBlock> blocks_;
  std::size_t nextBlock_ = 0;
  sigc::connection firstDraw_;
};

// The Pango markup of spans: each text escaped, wrapped only in our own
// tags; links carry their index as address.
std::string htmlSpanMarkup(const std::vector<HtmlSpan>& spans);

}  // namespace tandrel
