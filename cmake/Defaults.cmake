set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

# Compile options every target of ours shares. No -ffast-math: several effects
# rely on exact IEEE float behaviour.
add_library(tarvo_defaults INTERFACE)
target_compile_options(tarvo_defaults INTERFACE -Wall -Wextra)
if(TARVO_SANITIZE)
  # GCC leaves float-to-int overflow checks out of "undefined"; name them.
  target_compile_options(tarvo_defaults INTERFACE
    -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow
    -fno-omit-frame-pointer)
  target_link_options(tarvo_defaults INTERFACE -fsanitize=address,undefined,float-cast-overflow)
  target_compile_definitions(tarvo_defaults INTERFACE TARVO_SANITIZE=1)
endif()
if(TARVO_FUZZ)
  # clang only: coverage for libFuzzer in every library, with the sanitizers.
  target_compile_options(tarvo_defaults INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  target_link_options(tarvo_defaults INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(tarvo_defaults INTERFACE TARVO_SANITIZE=1 TARVO_FUZZ=1)
endif()
