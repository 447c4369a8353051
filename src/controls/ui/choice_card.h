#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <memory>
#include <string>

namespace tandrel {

class FrameTween;

// A tappable card with an icon, a title and a subtitle. Selected, it is
// tinted and outlined in the accent colour; the change eases over 200 ms.
class ChoiceCard : public Gtk::Button {
 public:
  ChoiceCard(const std::string& icon, const std::string& title, const std::string& subtitle,
             bool selected, std::function<void()> onTap);
  ~ChoiceCard() override;

  void setSelected(bool selected);
  bool selected() const { return selected_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool selected_;
  class MaterialIcon* icon_;
  std::unique_ptr<FrameTween> emphasis_;
};

}  // namespace tandrel
