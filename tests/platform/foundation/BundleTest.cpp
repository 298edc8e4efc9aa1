/*
 * Tests Bundle on Linux against /proc. The main bundle is the running executable, its identifier
 * is the file name and its resources are the executable's folder. bundleForAddress maps a code
 * address to the shared library that holds it, and bundleWithIdentifier finds loaded modules by
 * file name. dataFolder is resourcePath plus "/data", except that the main bundle follows the
 * variable named by dataFolderVariable when it is set and nonempty. A library loaded with dlopen
 * resolves its own folder rather than the host's.
 */
#include "platform/foundation/Bundle.h"

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testsupport::ScopedEnvironmentVariable;

namespace {

// canonical resolves the /proc link, so comparisons use the real path.
std::string thisProgram() { return fs::canonical("/proc/self/exe").string(); }

// The file of the loaded C library, read from the kernel's map of this process.
std::string libcFromMaps() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    // Each maps line ends with the mapped file's path, the only field that starts with a slash;
    // anonymous mappings have none and are skipped.
    const auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string file = line.substr(slash);
    // Returns the canonical path of the first mapping named libc.so.6, or an empty string when no
    // mapping has that name.
    if (fs::path(file).filename() == "libc.so.6") return fs::canonical(file).string();
  }
  return {};
}

}  // namespace

TEST(Bundle, MainBundleIsTheFolderOfTheProgramHoldingThisCode) {
  const Bundle main = Bundle::mainBundle();
  const fs::path exe = thisProgram();
  EXPECT_TRUE(main.isExecutable());
  EXPECT_EQ(main.modulePath(), exe.string());
  EXPECT_EQ(main.identifier(), exe.filename().string());
  EXPECT_EQ(main.resourcePath(), exe.parent_path().string());
}

TEST(Bundle, ASharedLibraryIsItsOwnBundle) {
  // The same lookup that lets a plug-in find its data beside its library.
  const std::string libc = libcFromMaps();
  ASSERT_FALSE(libc.empty());
  // A function only the C library defines (sanitizers intercept the usual ones).
  const auto bundle =
      Bundle::bundleForAddress(reinterpret_cast<const void*>(&gnu_get_libc_version));
  ASSERT_TRUE(bundle.has_value());
  EXPECT_FALSE(bundle->isExecutable());
  EXPECT_EQ(bundle->modulePath(), libc);
  EXPECT_EQ(bundle->resourcePath(), fs::path(libc).parent_path().string());
  // A library's data folder is a "data" subfolder beside the library file.
  EXPECT_EQ(bundle->dataFolder(), fs::path(libc).parent_path().string() + "/data");
}

TEST(Bundle, LooksUpLoadedModulesByFileName) {
  const auto program = Bundle::bundleWithIdentifier(fs::path(thisProgram()).filename().string());
  ASSERT_TRUE(program.has_value());
  EXPECT_EQ(program->modulePath(), thisProgram());

  const auto libc = Bundle::bundleWithIdentifier("libc.so.6");
  ASSERT_TRUE(libc.has_value());
  EXPECT_EQ(libc->modulePath(), libcFromMaps());

  // Unknown and empty identifiers give no bundle.
  EXPECT_FALSE(Bundle::bundleWithIdentifier("com.example.nothing").has_value());
  EXPECT_FALSE(Bundle::bundleWithIdentifier("").has_value());
}

TEST(Bundle, DataFolderOfTheMainBundleFollowsTheOverride) {
  const Bundle main = Bundle::mainBundle();
  {
    // std::nullopt removes the variable for the scope, so the default folder beside the executable
    // applies.
    ScopedEnvironmentVariable unset(Bundle::dataFolderVariable, std::nullopt);
    EXPECT_EQ(main.dataFolder(), fs::path(thisProgram()).parent_path().string() + "/data");
  }
  {
    ScopedEnvironmentVariable empty(Bundle::dataFolderVariable, "");
    // An empty value counts as unset and falls back to resourcePath() plus "/data".
    EXPECT_EQ(main.dataFolder(), main.resourcePath() + "/data");
  }
  ScopedEnvironmentVariable set(Bundle::dataFolderVariable, "/somewhere/data");
  EXPECT_EQ(main.dataFolder(), "/somewhere/data");
  // Only this module's bundle is redirected.
  EXPECT_EQ(Bundle::bundleWithIdentifier("libc.so.6")->dataFolder(),
            fs::path(libcFromMaps()).parent_path().string() + "/data");
}

// Code linked into a plug-in library finds the plug-in's folder, even though
// the host program holds its own copy of the same code.
TEST(Bundle, APluginLibraryFindsItsOwnDataFolder) {
  ScopedEnvironmentVariable unset(Bundle::dataFolderVariable, std::nullopt);
  testsupport::TempFolder folder;
  // This folder name, spaces included, is what tarvoProbeDeliverable must return.
  const fs::path plugin = fs::path(folder.path()) / "Tarvo FX AUv3";
  fs::create_directories(plugin / "data");
  // Copying the probe library into the temporary folder gives it a module path and folder that
  // differ from the test program's.
  fs::copy_file(TARVO_BUNDLE_PROBE, plugin / "libtarvofx.so");
  // RTLD_NOW binds every symbol at load time, so a missing one fails here; RTLD_LOCAL keeps the
  // library's symbols from resolving later loads.
  void* library = dlopen((plugin / "libtarvofx.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using Probe = const char* (*)();
  auto dataFolder = reinterpret_cast<Probe>(dlsym(library, "tarvoProbeDataFolder"));
  auto deliverable = reinterpret_cast<Probe>(dlsym(library, "tarvoProbeDeliverable"));
  ASSERT_NE(dataFolder, nullptr);
  ASSERT_NE(deliverable, nullptr);
  // Compared with the canonical plug-in folder, since Bundle reports resolved paths (as modulePath
  // does for the program).
  EXPECT_EQ(std::string(dataFolder()), fs::canonical(plugin).string() + "/data");
  EXPECT_EQ(std::string(deliverable()), "Tarvo FX AUv3");
  // Loading the plug-in leaves the host's main bundle pointing at the test program.
  EXPECT_EQ(Bundle::mainBundle().modulePath(), thisProgram());
  dlclose(library);
}
