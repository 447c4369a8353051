/*
 * Fetches a Whisper model file over HTTP and has it checked against a SHA-256 digest. The digest
 * is looked up first, in a header of the host's answer to a HEAD request, and the one among the
 * model's built-in facts stands in when that header yields none. Address, target path and digest
 * then go to ResumableDownloader, which does the transfer.
 */
#include "media/whisper_model_download.h"

#include <algorithm>

#include "core/app_failure.h"
#include "core/ascii_text.h"
#include "core/http_client.h"
#include "l10n/current_texts.h"
#include "media/resumable_downloader.h"
#include "transcribe/whisper_model_facts.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {
namespace {

bool isLowerHexDigest(std::string_view text) {
  return text.size() == 64 && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

std::string whisperModelUrl(const WhisperModelStore& store, WhisperModel model) {
  return store.modelRepositoryUrl() + "/resolve/main/" + whisperModelFileName(model);
}

std::optional<std::string> normalizeEtag(const std::optional<std::string>& header) {
  if (!header) return std::nullopt;
  std::string text;
  std::ranges::copy_if(*header, std::back_inserter(text), [](char c) { return c != '"'; });
  // The quotes are gone by now, so W/"ab..." has become W/ab... and loses its first two characters
  // here.
  if (auto weak = text.find("W/"); weak != std::string::npos) text.erase(weak, 2);
  auto value = trimAsciiWhiteSpace(text);
  // Upper-case digits or another length, such as a 40-digit hash, count as no digest, which makes
  // downloadWhisperModel use the built-in one.
  if (!isLowerHexDigest(value)) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> modelChecksumFromHost(const WhisperModelStore& store, WhisperModel model,
                                                 const CancelToken& cancel) {
  HttpResponse response;
  try {
    response = store.client()->send(
        HttpRequest{.method = "HEAD", .url = whisperModelUrl(store, model)}, cancel);
  } catch (const HttpTransferFailure& failure) {
    throw NetworkFailure(currentTexts().huggingFaceUnreachable(),
                         failure.details().value_or(failure.message()));
  }
  return normalizeEtag(response.headers.get("x-linked-etag"));
}

std::filesystem::path downloadWhisperModel(const WhisperModelStore& store, WhisperModel model,
                                           const CancelToken& cancel,
                                           const TransferProgressCallback& onProgress) {
  // An unreachable host throws here, before any transfer; the built-in digest covers only an
  // answer without a usable header.
  auto expected = modelChecksumFromHost(store, model, cancel)
                      .value_or(std::string(whisperModelFacts(model).sha256));
  auto target = store.userModelsDir() / whisperModelFileName(model);
  return ResumableDownloader(store.client())
      .download(whisperModelUrl(store, model), target, cancel, onProgress, expected);
}

}  // namespace tandrel
