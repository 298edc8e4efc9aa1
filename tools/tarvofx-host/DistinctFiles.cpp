/*
 * Decides whether a command's outputs collide with its inputs or with each other. check pairs each
 * written path with every earlier option's path and skips the allowed cases. same judges each
 * pair: by device and inode when both files exist, else by resolved absolute path.
 */
#include "tools/tarvofx-host/DistinctFiles.h"

#include <sys/stat.h>

#include <filesystem>
#include <iterator>

#include "tools/tarvofx-host/OwnDescriptor.h"
#include "tools/tarvofx-host/ReplacementFile.h"

namespace fs = std::filesystem;

bool DistinctFiles::same(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  const bool hasA = OwnDescriptor::stat(a, sa), hasB = OwnDescriptor::stat(b, sb);
  // When both exist, one device and inode means one file, so hard links and different spellings of
  // a path match.
  if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // Only one exists, so they cannot be the same file.
  if (hasA != hasB) return false;
  std::error_code ea, eb;
  // Neither exists: the places they would take are compared, and any filesystem error counts as
  // distinct.
  const fs::path pa = fs::weakly_canonical(fs::absolute(ReplacementFile::resolve(a), ea), ea);
  const fs::path pb = fs::weakly_canonical(fs::absolute(ReplacementFile::resolve(b), eb), eb);
  return !ea && !eb && pa == pb;
}

std::optional<HostFailure> DistinctFiles::check(const HostOptions& o, const std::string& userPresetFile) {
  struct Named {
    const char* option;
    const std::string& path;
  };
  const Named named[] = {{"--in", o.in},
                         {"--load-state", o.loadState},
                         {"--out", o.out},
                         {"--save-state", o.saveState},
                         {"--save-user-preset", userPresetFile}};
  // Only entries from index 2 on are written, and each is paired with every entry before it, so
  // each pair is checked once; w=4 checks the user preset file against all four others.
  for (std::size_t w = 2; w < std::size(named); ++w)
    for (std::size_t x = 0; x < w; ++x) {
      const Named& written = named[w];
      const Named& other = named[x];
      if (written.path.empty() || other.path.empty()) continue;
      // A stream is written while the input is read, not replaced after.
      if ((w == 2 && x == 0 && OwnDescriptor::named(written.path) < 0) || (w == 3 && x == 1)) continue;
      // A device written to (/dev/null, a terminal) is no file a command could lose.
      struct stat st {};
      if (OwnDescriptor::stat(written.path, st) && S_ISCHR(st.st_mode)) continue;
      if (same(written.path, other.path))
        return HostFailure::usage(std::string(other.option) + " and " + written.option +
                                  " name the same file: " + written.path);
    }
  return std::nullopt;
}

