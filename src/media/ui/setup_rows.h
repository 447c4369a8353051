#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/brand_colors.h"
#include "core/async_value.h"
#include "core/job.h"
#include "core/setting_enums.h"
#include "core/video_encoder.h"

// The blocks of the set-up page and the storage settings. They keep no state
// of their own: the screen passes every value and updates them in place
// through their setters, so a progress report touches only its own row.

namespace tandrel {

// Found, installed, ready, up to date.
inline constexpr Rgba kSuccessGreen = rgbHex(0x34C759);
// Missing or not working, but fixable.
inline constexpr Rgba kWarningOrange = rgbHex(0xFF9F0A);
inline constexpr Rgba kSetupCardFill = rgbHex(0x18181D);

class LinearProgress;
class MaterialIcon;

// The progress of one download job: a thin bar (indeterminate while the job
// has no fraction) and "…", or the rounded percentage and " · " with the
// status text when there is one.
class DownloadProgressRow : public Gtk::Box {
 public:
  explicit DownloadProgressRow(const Job& job);

  void setJob(const Job& job);
  std::string text() const { return label_.get_text(); }
  const LinearProgress& bar() const { return *bar_; }

 private:
  LinearProgress* bar_;
  Gtk::Label label_;
};

// A titled card of the set-up page: an icon badge, the title, an optional
// subtitle and the rows, each stretched to the card's width.
class SetupSectionCard : public Gtk::Box {
 public:
  SetupSectionCard(const std::string& icon, const std::string& title,
                   const std::optional<std::string>& subtitle = std::nullopt);

  // Adds a row (managed) at the end.
  void addRow(Gtk::Widget& row);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL};
};

// One speech model to choose: the whole row selects it; at its end the
// installed mark, a Download button, or nothing while its download is
// queued or running, whose progress shows under the row.
class ModelChoiceRow : public Gtk::EventBox {
 public:
  ModelChoiceRow(WhisperModel model, bool recommended, std::function<void()> onSelect,
                 std::function<void()> onDownload);

  // download: a queued or running job of this model.
  void setState(bool selected, bool installed, const std::optional<Job>& download);

  WhisperModel model() const { return model_; }
  bool selected() const { return selected_; }
  bool installedShown() const { return installed_.get_visible(); }
  bool downloadButtonShown() const { return downloadButton_.get_visible(); }
  // The progress row of the download, or null.
  const DownloadProgressRow* progressRow() const { return progress_; }
  std::string labelText() const { return label_.get_text(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  WhisperModel model_;
  std::function<void()> onSelect_;
  bool selected_ = false;
  MaterialIcon* radioOn_;
  MaterialIcon* radioOff_;
  Gtk::Label label_;
  Gtk::Box installed_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button downloadButton_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  DownloadProgressRow* progress_ = nullptr;
};

// One external program: found or missing, its detail or missing text, an
// optional trailing control and the progress of its download under it.
class ToolStatusRow : public Gtk::Box {
 public:
  explicit ToolStatusRow(const std::string& name);

  // missingText: none shows the default hint about the settings.
  void setState(bool found, const std::string& detail,
                const std::optional<std::string>& missingText = std::nullopt);
  // The trailing control (managed), or null for none.
  void setTrailing(Gtk::Widget* trailing);
  void setDownload(const std::optional<Job>& download);

  bool found() const { return found_; }
  bool readyShown() const { return ready_.get_visible(); }
  std::string lineText() const { return line_.get_text(); }
  const DownloadProgressRow* progressRow() const { return progress_; }

 private:
  void updateReady();

  bool found_ = false;
  bool styled_ = false;
  MaterialIcon* foundIcon_;
  MaterialIcon* missingIcon_;
  Gtk::Box top_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Label line_;
  Gtk::Label ready_;
  Gtk::Widget* trailing_ = nullptr;
  DownloadProgressRow* progress_ = nullptr;
};

// The status of the video encoder under FFmpeg: checking, the encoder in
// use, or none working with a retry.
class EncoderStatusRow : public Gtk::Box {
 public:
  explicit EncoderStatusRow(std::function<void()> onRetry);

  void setEncoders(const AsyncValue<std::vector<VideoEncoder>>& encoders);

  bool ready() const { return ready_.get_visible(); }
  bool checking() const { return spinner_.get_visible(); }
  bool retryShown() const { return retry_.get_visible(); }
  std::string lineText() const { return line_.get_text(); }

 private:
  std::function<void()> onRetry_;
  Gtk::Spinner spinner_;
  MaterialIcon* readyIcon_;
  MaterialIcon* failedIcon_;
  Gtk::Label line_;
  Gtk::Label ready_;
  Gtk::Button retry_;
};

// A folder setting: label, path (or placeholder), the free space of the
// folder's file system, an optional reset and a change button. The free
// space is asked for on a worker only when the path is set or changes, or
// through refreshFreeSpace; nothing shows while it is pending or absent.
class FolderRow : public Gtk::Box {
 public:
  using FreeSpace = std::function<std::optional<int64_t>(const std::string& path)>;

  FolderRow(const std::string& label, std::optional<std::string> placeholder,
            std::function<void()> onChange, FreeSpace freeSpace = {});
  ~FolderRow() override;

  void setPath(const std::optional<std::string>& path);
  // Without onReset the reset button is hidden.
  void setOnReset(std::function<void()> onReset);
  // Asks for the free space of the current path again.
  void refreshFreeSpace();

  std::string pathText() const { return path_.get_text(); }
  bool freeSpaceShown() const { return freeSpace_.get_visible(); }
  std::string freeSpaceText() const { return freeSpace_.get_text(); }
  bool resetShown() const { return reset_.get_visible(); }
  const Gtk::Label& pathLabel() const { return path_; }

 private:
  std::optional<std::string> pathValue_;
  std::optional<std::string> placeholder_;
  std::function<void()> onChange_;
  std::function<void()> onReset_;
  FreeSpace askFreeSpace_;
  // Answers for an older path or a destroyed row are dropped.
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
  Gtk::Label path_;
  Gtk::Label freeSpace_;
  Gtk::Button reset_;
  Gtk::Button change_;
};

}  // namespace tandrel
