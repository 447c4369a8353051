/*
 * Shows one stored asset and keeps the page in step with it. Each result of the asset's provider
 * leads either to the error view or to assetChanged(), which opens the media when its path differs
 * and then builds the page or updates it in place. panel_ doubles as the sign that a page stands:
 * while it is null, the next asset builds a new one. title_ and panel_ point into widgets the
 * frame holds, so both are cleared before the frame shows an error or the empty state.
 */
#include "app/ui/asset_screen.h"

#include <gtkmm.h>

#include <map>
#include <string>
#include <utility>

#include "app/routes.h"
#include "app/ui/transcript_panel.h"
#include "controls/shortcut_commands.h"
#include "controls/ui/app_shortcuts_scope.h"
#include "controls/ui/async_value_view.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/proportional_row.h"
#include "core/container.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "media/project_providers.h"
#include "preview/playback_shortcuts.h"
#include "preview/preview_player.h"
#include "preview/ui/player_video_view.h"

namespace tandrel {

namespace {

constexpr double kDefaultFrameRate = 30;

}  // namespace

// A given player is shared with the caller; without one the screen makes its own.
AssetScreen::AssetScreen(tandrel::Container& container, std::string projectId, std::string assetId,
                         NavigateTo navigate, std::shared_ptr<PreviewPlayer> player)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      projectId_(std::move(projectId)),
      assetId_(std::move(assetId)),
      navigate_(std::move(navigate)),
      player_(player ? std::move(player) : std::make_shared<PreviewPlayer>()) {
  set_name("asset-screen");
  frame_ = Gtk::make_managed<AsyncValueFrame>();
  pack_start(*frame_, Gtk::PACK_EXPAND_WIDGET);
  // Set before subscribing, so a result delivered during listen() is not covered by the loading
  // view.
  frame_->showLoading();
  asset_ = container_.read(assetProvider(assetId_))
               ->listen([this](const Result<std::optional<MediaAsset>>& asset) {
                 if (!asset.ok()) {
                   panel_ = nullptr;
                   title_ = nullptr;
                   frame_->showError(asset.error());
                   return;
                 }
                 assetChanged(asset.value());
               });
}

// The subscription ends before any member or child widget goes, so its callback, which captures
// this, cannot run on a half-destroyed screen.
AssetScreen::~AssetScreen() { asset_ = {}; }

void AssetScreen::assetChanged(const std::optional<MediaAsset>& asset) {
  if (!asset) {
    panel_ = nullptr;
    title_ = nullptr;
    auto* empty = Gtk::make_managed<EmptyStateView>(
        "movie", AppLocalizations::of(*this).mediaNotFound(), std::string());
    empty->set_name("asset-not-found");
    frame_->showData(empty);
    return;
  }
  // An empty proxy path counts as none: with proxyPath "" the player gets localPath.
  const std::string path =
      asset->proxyPath && !asset->proxyPath->empty() ? *asset->proxyPath : asset->localPath;
  // A change of the title alone leaves the path equal and playback undisturbed; a proxy that
  // appears later changes the path and is opened in place of the original.
  if (path != loadedPath_) {
    loadedPath_ = path;
    // A missing, zero or negative rate becomes 30, while 25 stays 25. The rate is set before the
    // source opens.
    player_->setFrameRate(asset->fps && *asset->fps > 0 ? *asset->fps : kDefaultFrameRate);
    detach(player_->openSource(path));
  }
  // Also reached after an error or a missing asset: the page is built anew, but a path that is
  // still the same is not opened again.
  if (!panel_) {
    frame_->showData(buildPage(*asset));
    return;
  }
  title_->set_text(asset->title);
  panel_->setAsset(*asset);
}

// Returns a page that has no parent yet, for the frame to take. It sets title_ and panel_ on the
// way, so later assets update these widgets instead of building others.
Gtk::Widget* AssetScreen::buildPage(const MediaAsset& asset) {
  const auto texts = AppLocalizations::of(*this);
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  bar->set_border_width(8);
  auto* back = Gtk::make_managed<Gtk::Button>();
  back->set_name("asset-back");
  back->add(*Gtk::make_managed<MaterialIcon>("arrow_back", 22));
  back->get_style_context()->add_class("flat");
  nameIconButton(*back, texts.onboardingBack());
  // The page goes away with the navigation, so it runs after the click.
  back->signal_clicked().connect([navigate = navigate_, projectId = projectId_] {
    if (!navigate) return;
    Glib::signal_idle().connect_once(
        [navigate, projectId] { navigate(projectRoutePath(projectId)); });
  });
  bar->pack_start(*back, Gtk::PACK_SHRINK);
  title_ = Gtk::make_managed<Gtk::Label>(asset.title);
  title_->set_name("asset-title");
  title_->get_style_context()->add_class("title-medium");
  title_->set_ellipsize(Pango::ELLIPSIZE_END);
  title_->set_xalign(0);
  bar->pack_start(*title_, Gtk::PACK_EXPAND_WIDGET);
  page->pack_start(*bar, Gtk::PACK_SHRINK);

  panel_ = Gtk::make_managed<TranscriptPanel>(container_, asset, player_);
  const ShortcutActionList playback = playbackShortcutActions(*player_);
  // Copied into a map so the search action can join the playback ones; an entry with the same key
  // would be replaced.
  std::map<std::string, AppShortcutsScope::Action> actions(playback.begin(), playback.end());
  actions["transcript.search"] = [this] {
    // Read when the key is pressed, since panel_ is null once an error or the empty state has
    // replaced the page.
    if (panel_) panel_->focusSearch();
  };
  auto* scope = Gtk::make_managed<AppShortcutsScope>(ShortcutScope::transcript, std::move(actions));
  // The player takes 5 parts of the width and the transcript 4; the
  // transcript's own minimum width never widens the window.
  auto* row = Gtk::make_managed<ProportionalRow>();
  auto* video = Gtk::make_managed<PlayerVideoView>(player_);
  video->set_hexpand(true);
  video->set_vexpand(true);
  row->append(*video, 5);
  auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL);
  divider->set_halign(Gtk::ALIGN_START);
  panel_->set_hexpand(true);
  auto* side = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  side->pack_start(*divider, Gtk::PACK_SHRINK);
  side->pack_start(*panel_, Gtk::PACK_EXPAND_WIDGET);
  row->append(*side, 4);
  scope->add(*row);
  page->pack_start(*scope, Gtk::PACK_EXPAND_WIDGET);
  page->show_all();
  return page;
}

}  // namespace tandrel
