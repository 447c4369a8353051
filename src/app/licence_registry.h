#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "account/open_source_notices.h"
#include "core/provider.h"

namespace tandrel {

// Gives entries of the licence page when the page asks for them (main
// thread, in the current language); their texts are read later.
using LicenceProducer = std::function<std::vector<OpenSourceNotice>()>;

// Main thread only.
void addLicenceProducer(LicenceProducer producer);
// The entries of every producer, in the order the producers were added.
std::vector<OpenSourceNotice> licenceNotices();

// Adds the producer of what the application ships or runs (FFmpeg first,
// the caption fonts last) followed by the libraries it links; later calls
// add nothing.
void registerBundledLicences();

// The notices' texts for the run: each asset or copyright file is read once.
extern const Provider<std::shared_ptr<NoticeTextStore>> noticeTextStoreProvider;

}  // namespace tandrel
