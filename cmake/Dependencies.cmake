# Every dependency comes from the system (tools/deps.sh installs them); nothing
# is downloaded at configure time.
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(pugixml CONFIG REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLES REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
# The plug-in's LV2 door and its editor's X11 window; lilv loads the bundle in
# the tests as hosts do.
pkg_check_modules(LV2 REQUIRED IMPORTED_TARGET lv2)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)

find_path(RWQUEUE_INCLUDE readerwriterqueue/readerwriterqueue.h REQUIRED)
find_path(CQUEUE_INCLUDE concurrentqueue/concurrentqueue.h REQUIRED)
add_library(moodycamel_queues INTERFACE)
target_include_directories(moodycamel_queues SYSTEM INTERFACE ${RWQUEUE_INCLUDE} ${CQUEUE_INCLUDE})

if(TARVO_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()
if(TARVO_BUILD_BENCH)
  find_package(benchmark CONFIG REQUIRED)
endif()
