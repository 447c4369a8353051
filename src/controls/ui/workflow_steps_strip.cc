/*
 * Builds a fixed row of four steps, each a drawn circle above a wrapping label, with a chevron
 * before every step but the first. The constructor does all the work; afterwards only the label
 * pointers are kept, for labels() to read back.
 */
#include "controls/ui/workflow_steps_strip.h"

#include <gtkmm.h>

#include <cmath>

#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

constexpr int kCircle = 34;
constexpr int kIcon = 18;

// One step's circle with its icon.
Gtk::DrawingArea* stepCircle(const std::string& icon) {
  auto* area = Gtk::make_managed<Gtk::DrawingArea>();
  area->set_size_request(kCircle, kCircle);
  area->set_halign(Gtk::ALIGN_CENTER);
  area->signal_draw().connect(
      [area, icon](const Cairo::RefPtr<Cairo::Context>& cr) {
        const double radius = kCircle / 2.0;
        const Rgba fill = kWhite.withOpacity(0.03);
        const Rgba border = kWhite.withOpacity(0.08);
        // The radius of 17 is cut to 16.5 so that the 1 px stroke covers 16 to 17 and stays within
        // the 34 px square.
        cr->arc(radius, radius, radius - 0.5, 0, 2 * M_PI);
        cr->set_source_rgba(fill.r, fill.g, fill.b, fill.a);
        // Keeps the path, which the stroke below draws as the border.
        cr->fill_preserve();
        cr->set_source_rgba(border.r, border.g, border.b, border.a);
        cr->set_line_width(1);
        cr->stroke();
        drawMaterialIcon(cr, *area, icon, kIcon, radius - kIcon / 2.0, radius - kIcon / 2.0,
                         kWhite.withOpacity(0.70));
        return true;
      },
      false);
  return area;
}

}  // namespace

WorkflowStepsStrip::WorkflowStepsStrip(const AppLocalizations& texts)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
  const std::pair<std::string, std::string> steps[] = {
      {"file_download", texts.workflowStepDownload()},
      {"auto_awesome", texts.workflowStepAi()},
      {"crop_portrait", texts.workflowStepCrop()},
      {"share", texts.workflowStepShare()},
  };
  // Gives the steps one common width whatever their label lengths. The widgets in a size group
  // keep it alive, so this local reference may go.
  auto equal = Gtk::SizeGroup::create(Gtk::SIZE_GROUP_HORIZONTAL);
  bool first = true;
  for (const auto& [icon, text] : steps) {
    if (!first) {
      auto* chevron =
          Gtk::make_managed<MaterialIcon>("chevron_right", 18, kSecondaryColor.withOpacity(0.6));
      chevron->set_valign(Gtk::ALIGN_START);
      // Aligned to the top with a margin of (34 - 18) / 2 = 8, the chevron is centred on the
      // circles and not on the taller steps.
      chevron->set_margin_top((kCircle - 18) / 2);
      pack_start(*chevron, Gtk::PACK_SHRINK);
    }
    first = false;
    auto* step = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    step->pack_start(*stepCircle(icon), Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    label->set_max_width_chars(12);
    styleLabel(*label, {.size = 12, .weight = 500, .color = kWhite.withOpacity(0.70)});
    step->pack_start(*label, Gtk::PACK_SHRINK);
    // The label belongs to its step box; this pointer is valid as long as that box keeps it.
    labels_.push_back(label);
    equal->add_widget(*step);
    pack_start(*step, Gtk::PACK_EXPAND_WIDGET);
  }
}

std::vector<std::string> WorkflowStepsStrip::labels() const {
  std::vector<std::string> out;
  for (const Gtk::Label* label : labels_) out.push_back(label->get_text());
  return out;
}

}  // namespace tandrel
