#pragma once

#include <functional>
#include <string>

#include "platform/app/Url.h"

// The inter-app audio import: another program hands the app a sound file
// through a URL whose scheme holds "audioshare", with the file's path as
// the URL's path ("audioshare-tarvofx:///home/me/take.wav"). The file is
// only read: a copy goes into a fresh temporary file, whose path the
// completion receives (it may move that copy). Main thread.
class AudioImportClient {
 public:
  static AudioImportClient& shared();

  // True when the URL is an import callback. For an import of a readable
  // regular sound file (.wav, .aif, .aiff, .caf, .flac, .mp3, .m4a, .ogg),
  // the copy is made and the completion called once with its path; anything
  // else is refused with a system log line and no call.
  bool checkPendingImport(const Url& url, const std::function<void(const std::string& path)>& completion);

  static bool isImportUrl(const Url& url);
};
