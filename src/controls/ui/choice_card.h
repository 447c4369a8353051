#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class DrawingArea;
}  // namespace Gtk

namespace tandrel {

class FrameTween;
class MaterialIcon;

// A large option card: the icon in its box, the title over the subtitle, an
// optional amber note, and a chevron while the card can be chosen. Without
// a tap action the card is disabled: drawn at 55 %, without the click
// cursor, ignoring clicks. Enabled and hovered or highlighted, it is tinted
// and outlined in the accent colour; changes ease over 150 ms.
class ChoiceCard : public Gtk::Button {
 public:
  ChoiceCard(const std::string& icon, const std::string& title, const std::string& subtitle,
             bool highlighted, std::function<void()> onTap,
             std::optional<std::string> note = std::nullopt);
  ~ChoiceCard() override;

  void setHighlighted(bool highlighted);
  bool highlighted() const { return highlighted_; }
  bool enabled() const { return static_cast<bool>(onTap_); }
  bool hovered() const { return hovered_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;

 private:
  bool active() const { return enabled() && (hovered_ || highlighted_); }
  void showState();
  bool drawIconBox(const Cairo::RefPtr<Cairo::Context>& cr);

  std::function<void()> onTap_;
  bool highlighted_;
  bool hovered_ = false;
  MaterialIcon* icon_;
  Gtk::DrawingArea* iconBox_;
  std::unique_ptr<FrameTween> activeTween_;
  std::unique_ptr<FrameTween> hoverTween_;
};

}  // namespace tandrel
