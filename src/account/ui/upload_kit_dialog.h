#pragma once

#include <gtkmm/dialog.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/schedule_platform.h"
#include "core/schedule_repository.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class Container;
class MessageBarHost;

// What the Upload Kit shows of one schedule.
struct UploadKitData {
  ScheduleEntry entry;
  std::optional<ExportRow> latestExport;
  // The newest export's file or the reel's last render, whichever exists
  // first; none when neither does.
  std::optional<std::string> videoFile;
};

// The file to upload: the first of the export's local path and the render
// path that is set and names an existing file. Touches the disk.
std::optional<std::string> uploadKitVideoFile(const std::optional<ExportRow>& latestExport,
                                              const ReelRow& reel);

// Everything one manual upload needs, and the four ways of closing the
// schedule: delete, skip, snooze, uploaded. Each action writes, then closes
// the dialog while it is still shown; a failed write shows its error in the
// dialog, which stays open. Deletes itself once hidden.
class UploadKitDialog : public Gtk::Dialog {
 public:
  UploadKitDialog(Gtk::Widget& context, tandrel::Container& container, UploadKitData data);
  ~UploadKitDialog() override;

  const UploadKitData& data() const { return data_; }
  MessageBarHost& messageHost() { return *host_; }
  Gtk::Button* revealButton() { return reveal_; }
  Gtk::Button* uploadPageButton() { return uploadPage_; }
  Gtk::Button& copyButton(int row) { return *copy_[row]; }
  Gtk::Button& deleteButton() { return *delete_; }
  Gtk::Button& skipButton() { return *skip_; }
  Gtk::Button& uploadedButton() { return *uploaded_; }
  // Snoozes by the n-th length of the menu (15 minutes, 1 hour, a day).
  void chooseSnooze(int index);
  // Copies the n-th row's value: title, caption, hashtags.
  void copyRow(int row);

 private:
  void buildContent(Gtk::Box& column);
  Gtk::Widget* copyRowWidget(int row, const std::string& icon, const std::string& name,
                             const std::string& value, const std::string& placeholder);
  // Runs a write through the dialog's message bar; closes on success.
  void writeThenClose(std::function<void(std::function<void(Result<void>)>)> write);

  tandrel::Container& container_;
  UploadKitData data_;
  SchedulePlatform platform_;
  std::shared_ptr<ScheduleRepository> repository_;
  MessageBarHost* host_ = nullptr;
  Gtk::Button* reveal_ = nullptr;
  Gtk::Button* uploadPage_ = nullptr;
  Gtk::Button* copy_[3] = {nullptr, nullptr, nullptr};
  std::string copyValue_[3];
  std::string copyName_[3];
  Gtk::Button* delete_ = nullptr;
  Gtk::Button* skip_ = nullptr;
  Gtk::Button* uploaded_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Reads the schedule with its reel and the reel's newest export, finds the
// video file on a worker and shows the Upload Kit over the context's window.
// Nothing is shown when the schedule no longer exists or the context is no
// longer mounted at any step. shown gets the dialog when there is one.
void openUploadKit(Gtk::Widget& context, tandrel::Container& container,
                   const std::string& scheduleId,
                   std::function<void(UploadKitDialog*)> shown = nullptr);

}  // namespace tandrel
