#pragma once

#include "core/subscription.h"
#include "media/ui/setup_rows.h"

namespace tandrel {

class Container;
class Messenger;

// The folders card: the work folder and the export folder with their free
// space, a change button each and a reset for a set export folder. Follows
// the settings while it lives.
class StorageCard : public SetupSectionCard {
 public:
  StorageCard(tandrel::Container& container, Messenger& messenger,
              FolderRow::FreeSpace freeSpace = {});
  ~StorageCard() override;

  // Asks for the free space of both folders again (after a download).
  void refreshFreeSpace();

  FolderRow& workRow() { return *work_; }
  FolderRow& exportRow() { return *export_; }

 private:
  void update();

  tandrel::Container& container_;
  FolderRow* work_;
  FolderRow* export_;
  Subscription watching_;
};

}  // namespace tandrel
