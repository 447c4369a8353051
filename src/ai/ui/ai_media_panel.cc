/*
 * Shows a spinner until the project is loaded, then replaces it with the tabbed tools. The
 * constructor only sets up the spinner and a subscription; the first result that holds a project
 * triggers the build, which needs that project for its pages. From then on the notebook pointer
 * marks the panel as built.
 */
#include "ai/ui/ai_media_panel.h"

#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/spinner.h>

#include "ai/ui/generations_history_tab.h"
#include "ai/ui/image_generation_page.h"
#include "ai/ui/post_text_page.h"
#include "core/container.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/project_providers.h"

namespace tandrel {

AiMediaPanel::AiMediaPanel(tandrel::Container& container, const std::string& projectId,
                           PageBuilder videoPage)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      videoPage_(std::move(videoPage)) {
  get_style_context()->add_class("ai-media-panel");
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->set_size_request(32, 32);
  spinner->set_halign(Gtk::ALIGN_CENTER);
  spinner->set_valign(Gtk::ALIGN_CENTER);
  spinner->start();
  spinner_ = spinner;
  pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
  projectSub_ = container_.read(projectProvider(projectId))
                    ->listen([this](const Result<std::optional<Project>>& project) {
                      // An error or a missing project leaves the spinner turning. Later changes to
                      // the row are ignored once the tabs exist, so the pages and what was entered
                      // in them are not rebuilt.
                      if (tabs_ == nullptr && project.ok() && project.value()) {
                        build(*project.value());
                      }
                    });
}

AiMediaPanel::~AiMediaPanel() = default;

void AiMediaPanel::build(const Project& project) {
  const auto& texts = currentTexts();
  if (spinner_ != nullptr) {
    // Destroying the widget also takes it out of the box; the pointer is cleared because it would
    // dangle.
    gtk_widget_destroy(spinner_->gobj());
    spinner_ = nullptr;
  }
  tabs_ = Gtk::make_managed<Gtk::Notebook>();
  tabs_->set_scrollable(true);
  tabs_->get_style_context()->add_class("ai-media-tabs");
  Gtk::Widget* video = videoPage_ ? videoPage_(project) : nullptr;
  // An empty box stands in when there is no builder or it returns null, so the later history tab
  // keeps its position.
  if (video == nullptr) video = Gtk::make_managed<Gtk::Box>();
  const std::pair<Gtk::Widget*, std::string> pages[] = {
      {Gtk::make_managed<PostTextPage>(container_, project), texts.aiStudioCopywritingTab()},
      {Gtk::make_managed<ImageGenerationPage>(container_, project), texts.image()},
      {video, texts.aiStudioBrollVideoTab()},
      {Gtk::make_managed<GenerationsHistoryTab>(container_, project.id),
       texts.aiStudioHistoryTab()},
  };
  for (const auto& [page, title] : pages) {
    tabs_->append_page(*page, *Gtk::make_managed<Gtk::Label>(title));
  }
  pack_start(*tabs_, Gtk::PACK_EXPAND_WIDGET);
  // The pages must be visible before one is selected, since GTK does not switch to a page whose
  // child is hidden.
  tabs_->show_all();
  tabs_->set_current_page(0);
}

}  // namespace tandrel
