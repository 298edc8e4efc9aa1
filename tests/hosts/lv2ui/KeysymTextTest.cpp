#include "hosts/auv3/lv2ui/KeysymText.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

// Every keysym's character against libxkbcommon's table, an independent
// implementation of the same mapping (loaded at run time: only this test
// uses it).
TEST(KeysymText, EveryKeysymTypesTheCharacterXkbcommonGives) {
  void* library = dlopen("libxkbcommon.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) GTEST_SKIP() << "libxkbcommon is not installed: " << dlerror();
  using ToUtf32 = std::uint32_t (*)(std::uint32_t);
  const auto toUtf32 = reinterpret_cast<ToUtf32>(dlsym(library, "xkb_keysym_to_utf32"));
  ASSERT_NE(toUtf32, nullptr);
  int differences = 0;
  auto check = [&](std::uint32_t keysym) {
    std::uint32_t expected = toUtf32(keysym);
    if (expected >= 0xD800 && expected <= 0xDFFF) expected = 0;  // no character to encode
    const std::uint32_t got = keysymUnicode(keysym);
    if (got != expected && ++differences <= 20)
      ADD_FAILURE() << std::hex << "keysym 0x" << keysym << ": 0x" << got << ", xkbcommon 0x" << expected;
  };
  for (std::uint32_t k = 0; k <= 0xFFFF; ++k) check(k);
  for (std::uint32_t k = 0x01000000; k <= 0x01110000; ++k) check(k);
  EXPECT_EQ(differences, 0);
  dlclose(library);
}
