#include "tools/tarvofx-host/PluginLibrary.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "platform/audiounit/AudioUnitBase.h"
#include "platform/foundation/Bundle.h"

namespace fs = std::filesystem;

namespace {

// The file a bundle's manifest.ttl names as the plug-in's binary
// ("lv2:binary <file.so>", relative to the bundle, %XX escapes decoded), or
// empty when there is no manifest or it names none. A manifest that is
// there but cannot be read sets `error` (the system's reason).
std::string manifestBinary(const fs::path& bundle, std::string& error) {
  const fs::path manifest = bundle / "manifest.ttl";
  struct stat st {};
  if (::stat(manifest.c_str(), &st) != 0 && errno == ENOENT) return "";
  const int fd = ::open(manifest.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) error = "cannot read " + manifest.string() + ": " + std::strerror(errno);
    return "";
  }
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[16384];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = "cannot read " + manifest.string() + ": " + std::strerror(errno);
        break;
      }
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (!error.empty()) return "";
  for (size_t at = text.find("lv2:binary"); at != std::string::npos; at = text.find("lv2:binary", at + 1)) {
    if (at > 0 && !std::isspace(static_cast<unsigned char>(text[at - 1])) && text[at - 1] != ';') continue;
    size_t open = at + 10;
    while (open < text.size() && std::isspace(static_cast<unsigned char>(text[open]))) ++open;
    if (open >= text.size() || text[open] != '<') continue;
    const size_t close = text.find('>', open);
    if (close == std::string::npos) return "";
    const std::string iri = text.substr(open + 1, close - open - 1);
    std::string file;
    for (size_t i = 0; i < iri.size(); ++i) {
      if (iri[i] == '%' && i + 2 < iri.size() && std::isxdigit(static_cast<unsigned char>(iri[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(iri[i + 2]))) {
        file += static_cast<char>(std::stoi(iri.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        file += iri[i];
      }
    }
    // A relative reference inside the bundle only.
    if (file.empty() || file[0] == '/' || file.find(':') != std::string::npos) return "";
    return (bundle / file).string();
  }
  return "";
}

// The library to load for a folder: the binary its manifest names, else its
// one ".so" file besides the editor's own library ("...-ui.so").
std::string libraryIn(const std::string& path, std::string& error) {
  std::error_code ec;
  const bool exists = fs::exists(path, ec);
  if (ec) {
    error = "cannot open the plug-in " + path + ": " + ec.message();
    return "";
  }
  if (!exists) {
    error = "no plug-in at " + path + " (no such file or folder)";
    return "";
  }
  if (!fs::is_directory(path, ec)) return path;
  std::string unreadable;
  const std::string named = manifestBinary(path, unreadable);
  if (!unreadable.empty()) {
    error = unreadable;
    return "";
  }
  if (!named.empty()) {
    if (!fs::is_regular_file(named, ec)) {
      error = path + "/manifest.ttl names the plug-in binary " + named + ", which is not there";
      return "";
    }
    return named;
  }
  std::vector<std::string> found;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".so" && !it->path().stem().string().ends_with("-ui"))
      found.push_back(it->path().string());
  if (ec) {
    error = "cannot list the plug-in folder " + path + ": " + ec.message();
    return "";
  }
  if (found.size() != 1) {
    error = "expected one shared library (.so) in " + path + ", found " +
            std::to_string(found.size());
    return "";
  }
  return found.front();
}

// The data folder the plug-in will read: its library's data/ folder, or the
// folder the environment names for it.
std::string dataFolderOf(const std::string& library) {
  const char* overridden = std::getenv(Bundle::dataFolderVariable);
  if (overridden != nullptr && *overridden != '\0') return overridden;
  return (fs::path(library).parent_path() / "data").string();
}

#if defined(__x86_64__)
constexpr Elf64_Half kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half kMachine = EM_AARCH64;
#else
constexpr Elf64_Half kMachine = EM_NONE;  // not checked
#endif

// Whether the file is a whole shared library this program can load. The
// loader maps each segment from the file, and touching a page past the end
// of a file cut short ends the program (SIGBUS) instead of failing the load.
bool checkLibraryFile(const std::string& file, std::string& error) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot open the plug-in " + file + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  Elf64_Ehdr head {};
  std::vector<Elf64_Phdr> segments;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const bool isElf = regular && ::pread(fd, &head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
                     std::memcmp(head.e_ident, ELFMAG, SELFMAG) == 0;
  bool whole = false;
  std::uint64_t needed = sizeof head;
  if (isElf && head.e_ident[EI_CLASS] == ELFCLASS64 && head.e_phentsize == sizeof(Elf64_Phdr)) {
    needed = head.e_phoff + static_cast<std::uint64_t>(head.e_phnum) * sizeof(Elf64_Phdr);
    if (head.e_phoff <= size && needed <= size) {
      segments.resize(head.e_phnum);
      const auto bytes = static_cast<ssize_t>(segments.size() * sizeof(Elf64_Phdr));
      whole = ::pread(fd, segments.data(), static_cast<size_t>(bytes), static_cast<off_t>(head.e_phoff)) == bytes;
      for (const Elf64_Phdr& s : segments)
        if (s.p_type == PT_LOAD && s.p_offset <= UINT64_MAX - s.p_filesz)
          needed = std::max<std::uint64_t>(needed, s.p_offset + s.p_filesz);
    }
  }
  ::close(fd);
  if (!isElf || head.e_type != ET_DYN) {
    error = file + " is not a plug-in library (not a shared library)";
    return false;
  }
  if (head.e_ident[EI_CLASS] != ELFCLASS64 || (kMachine != EM_NONE && head.e_machine != kMachine)) {
    error = file + " is a library for another kind of machine";
    return false;
  }
  if (!whole || needed > size) {
    error = file + " is cut short: " + std::to_string(size) + " bytes of the " +
            std::to_string(needed) + " it declares (a damaged installation)";
    return false;
  }
  return true;
}

}  // namespace

PluginLibrary::PluginLibrary(void* handle, std::string path, AudioUnitFactoryFunction factory)
    : handle_(handle), path_(std::move(path)), factory_(factory) {}

PluginLibrary::~PluginLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

std::string PluginLibrary::find(const std::string& path, std::string& error) {
  const std::string file = libraryIn(path, error);
  if (file.empty()) return "";
  // A path with a slash, so dlopen never searches the library path for it.
  return fs::absolute(file).string();
}

std::shared_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string& error) {
  const std::string absolute = find(path, error);
  if (absolute.empty() || !checkLibraryFile(absolute, error)) return nullptr;
  void* handle = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = reason ? reason : "cannot load " + absolute;
    return nullptr;
  }
  void* symbol = dlsym(handle, kAudioUnitFactorySymbol);
  if (symbol == nullptr) {
    dlclose(handle);
    error = absolute + " is not the plug-in (it has no " + kAudioUnitFactorySymbol + ")";
    return nullptr;
  }
  // Without its data folder the plug-in would run with no presets and no
  // artwork, and say nothing.
  const std::string data = dataFolderOf(absolute);
  std::error_code ec;
  if (!fs::is_directory(data, ec)) {
    dlclose(handle);
    error = "the plug-in's data folder is missing: " + data + " (a damaged installation)";
    return nullptr;
  }
  return std::shared_ptr<PluginLibrary>(
      new PluginLibrary(handle, absolute, reinterpret_cast<AudioUnitFactoryFunction>(symbol)));
}

std::string PluginLibrary::dataFolder() const { return dataFolderOf(path_); }

std::shared_ptr<AudioUnitBase> PluginLibrary::createAudioUnit(
    const AudioComponentDescription* description, std::string& error) {
  AudioUnitError failure;
  AudioUnitBase* unit = factory_(description, 0, &failure);
  if (unit == nullptr) {
    // The library tells the exception that stopped it by its text: memory
    // running out is said as the program says it.
    if (failure.message == std::bad_alloc().what())
      error = "out of memory while loading the plug-in (it made no audio unit, error " +
              std::to_string(failure.code) + ")";
    else
      error = "the plug-in made no audio unit (" + std::to_string(failure.code) + "): " + failure.message;
    return nullptr;
  }
  // The deleter runs the unit's destructor, code of the library, before the
  // library can be closed.
  std::shared_ptr<PluginLibrary> library = shared_from_this();
  return std::shared_ptr<AudioUnitBase>(unit, [library](AudioUnitBase* u) { delete u; });
}
