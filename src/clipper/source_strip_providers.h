#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/waveform_data.h"
#include "core/provider.h"
#include "preview/picture_decoding.h"

// The waveform and the filmstrip of the clipping screen's source strip.

namespace tandrel {

// Decodes a filmstrip picture at its natural size; the application sets
// it to the preview's picture file decoder. None: no filmstrip is shown.
extern const Provider<PictureDecoder> filmstripDecoderProvider;

// The ".wave" file at a path read on a worker; null when no regular file is
// there. Unlike the editor's waveforms nothing is extracted: no file, no
// bars.
extern const ProviderFamily<std::string, FutureProvider<std::shared_ptr<const WaveformData>>>
    waveformFileProvider;

// The filmstrip picture at a path decoded on a worker (premultiplied RGBA);
// null when there is no decoder or no readable picture there. The pixels go
// with the provider's value.
extern const ProviderFamily<std::string, FutureProvider<std::shared_ptr<const ScenePixels>>>
    stripImageProvider;

// The provider's work. Blocking; never throws. A FIFO, a device or a folder
// at the path reads as no file, at once.
std::shared_ptr<const WaveformData> readWaveformFile(const std::string& path);
std::shared_ptr<const ScenePixels> decodeStripImage(const PictureDecoder& decoder,
                                                    const std::string& path);

}  // namespace tandrel
