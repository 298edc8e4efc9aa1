/*
 * Handles import URLs by checking that the path names an absolute regular file with a known sound
 * extension, copying it into a fresh folder made by mkdtemp and passing the copy's path to the
 * completion. The folder is then deleted. Every failure writes a log line and still answers true,
 * because the URL was an import one; only other URLs give false.
 */
#include "platform/app/AudioImportClient.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/foundation/SystemLog.h"

namespace fs = std::filesystem;

namespace {

bool isSoundFile(const fs::path& path) {
  std::string ext = path.extension().string();
  // Lower-casing the extension lets ".WAV" match ".wav".
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* known : {".wav", ".aif", ".aiff", ".caf", ".flac", ".mp3", ".m4a", ".ogg"})
    if (ext == known) return true;
  return false;
}

}  // namespace

AudioImportClient& AudioImportClient::shared() {
  static AudioImportClient client;
  return client;
}

// Any scheme containing the text matches, such as "audioshare-tarvofx".
bool AudioImportClient::isImportUrl(const Url& url) { return url.scheme().find("audioshare") != std::string::npos; }

bool AudioImportClient::checkPendingImport(const Url& url,
                                           const std::function<void(const std::string& path)>& completion) {
  if (!isImportUrl(url)) return false;
  const fs::path source = url.path();
  std::error_code ec;
  if (source.empty() || !source.is_absolute() || !fs::is_regular_file(source, ec) || !isSoundFile(source)) {
    SystemLog::write("Audio import refused: not a sound file");
    return true;
  }
  // A fresh folder for the copy, so it keeps the source's file name.
  std::string pattern = (fs::temp_directory_path(ec) / "tarvofx-import-XXXXXX").string();
  if (ec || mkdtemp(pattern.data()) == nullptr) {
    SystemLog::write("Audio import failed: no temporary folder");
    return true;
  }
  const fs::path copy = fs::path(pattern) / source.filename();
  fs::copy_file(source, copy, ec);
  if (ec) {
    SystemLog::format("Audio import failed: %s", ec.message().c_str());
    fs::remove_all(pattern, ec);
    return true;
  }
  if (completion) completion(copy.string());
  // The completion must use or move the copy before it returns, since the folder and anything left
  // in it are removed here.
  fs::remove_all(pattern, ec);  // the folder, and the copy if the completion left it
  return true;
}
