# Read before the project (CMAKE_PROJECT_INCLUDE) by the quick builds of
# `tools/fuzz.sh --compile-only` and `tools/tsan-plugin.sh --compile-only`
# that CI runs: every target is compiled as a unity build, a few
# sources per translation unit, which saves most of the build's CPU. Sources
# whose file-local names clash with a neighbour's are compiled on their own.
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)

set(tarvo_check_unity_skip
  editor/widgets/PresetsSection.cpp
  engine/effects/VinylEffect.cpp
  engine/synth/SinVoice.cpp
  hosts/auv3/Lv2Effect.cpp
  platform/app/SdlWindowSystem.cpp
  platform/triangulation/EarClipperWalls.cpp
  platform/triangulation/PolygonTriangulator.cpp
  tools/tarvofx-host/WavWriter.cpp
)

# Libraries whose sources include X11's headers, whose global names clash
# with ours, are compiled file by file.
set(tarvo_check_no_unity tarvo_auv3)

# Every folder the project added, below `dir`.
function(tarvo_check_folders dir out)
  set(all ${dir})
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subs)
    tarvo_check_folders(${sub} below)
    list(APPEND all ${below})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

function(tarvo_check_skip_unity)
  tarvo_check_folders(${CMAKE_SOURCE_DIR} dirs)
  foreach(rel IN LISTS tarvo_check_unity_skip)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${rel} DIRECTORY ${dirs}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  foreach(target IN LISTS tarvo_check_no_unity)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarvo_check_skip_unity)
