# Targets are compiled as unity builds: a few of a target's sources per
# translation unit, which saves most of the build's CPU (most of it goes on
# parsing the same headers again). So the file-local names of a unity
# target's sources (anonymous namespaces, statics) must differ from one
# another. TARVO_UNITY_BATCH 0 puts all of a target's sources into one unit:
# CI's quick compile checks build that way, so a clash between any two
# sources of a unity target fails CI whichever batches they fall into.
#
# Not every source is in a unit; both rules are applied once every target
# exists (below):
# - a source that includes Xlib's headers is compiled on its own, in any
#   target;
# - the static libraries that the plug-in's sound library links keep one
#   object per source, so that the sound library takes from them only the
#   objects it reaches: tarvo_auv3_dsp and the libraries below it
#   (tarvo_engine, tarvo_platform, lumo_core, lumo_graphics, lumo_ui,
#   tarvo_editor_common and tarvo_editor_ext). A build without the plug-in
#   (TARVO_BUILD_APPS off) makes them unity builds like the rest: CI's fuzz
#   compile check (tools/fuzz.sh --compile-only) is such a build, one unit
#   per library, so a clash between two sources of one of them fails CI
#   there, though the Release and sanitizer builds never meet it.
# The other libraries (tarvo_editor, tarvo_view, tarvo_auv3, ...), the
# programs, the plug-in modules, the tests and the benchmarks are unity
# builds.
option(TARVO_UNITY_BUILD "Compile the targets as unity builds (not the sound library's static libraries)" ON)
set(TARVO_UNITY_BATCH 8 CACHE STRING "Sources per unity translation unit (0: all of a target's)")
if(NOT TARVO_UNITY_BUILD)
  return()
endif()
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${TARVO_UNITY_BATCH})

# GCC takes a source included into the unit for a header, and warns when a
# class in it has a member or base of a type in an anonymous namespace (a
# test fixture, say); for a source file that is no fault.
target_compile_options(tarvo_defaults INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)

# Every target the project added, below `dir`.
function(tarvo_unity_targets dir out)
  get_property(all DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subs)
    tarvo_unity_targets(${sub} below)
    list(APPEND all ${below})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# A source that includes Xlib's headers is compiled on its own: their macros
# (None, Bool, Status, ...) and global types (Window, Screen) would reach
# every source after it in the unit.
function(tarvo_unity_keep_out_xlib)
  tarvo_unity_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(srcs ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(src IN LISTS srcs)
      if(NOT src MATCHES "\\.(c|cpp)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir})
      if(EXISTS ${src})
        file(STRINGS ${src} xlib REGEX "^#include <(X11/|SDL_syswm\\.h>)")
        if(xlib)
          set_source_files_properties(${src} TARGET_DIRECTORY ${target}
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarvo_unity_keep_out_xlib)

# The static libraries that `target` links, and theirs.
function(tarvo_unity_static_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue t)
    get_target_property(libs ${t} LINK_LIBRARIES)
    foreach(lib IN LISTS libs)
      if(TARGET ${lib} AND NOT lib IN_LIST seen)
        get_target_property(type ${lib} TYPE)
        if(type STREQUAL STATIC_LIBRARY)
          list(APPEND seen ${lib})
          list(APPEND queue ${lib})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The plug-in's sound library takes from the static libraries below it only
# the objects it reaches, so it loads no X11, EGL, GLES or SDL (the test
# lv2_sound_library_links_no_gui checks); one unity object would bring a
# whole library's references. Those libraries keep one object per source.
function(tarvo_unity_keep_sound_library_lean)
  if(TARGET tarvo_auv3_plugin)
    tarvo_unity_static_closure(tarvo_auv3_plugin libs)
    set_target_properties(${libs} PROPERTIES UNITY_BUILD OFF)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarvo_unity_keep_sound_library_lean)
