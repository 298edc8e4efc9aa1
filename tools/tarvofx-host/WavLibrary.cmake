# The offline host's WAV reading and writing as a library of its own, so the
# fuzz target links it without the rest of the host. Included by tools/ and
# fuzz/, whichever comes first defines it.
if(NOT TARGET tarvofx_wav)
  set(wav_dir ${CMAKE_CURRENT_LIST_DIR})
  add_library(tarvofx_wav STATIC
    ${wav_dir}/OwnDescriptor.cpp ${wav_dir}/ReplacementFile.cpp ${wav_dir}/SignalCleanup.cpp ${wav_dir}/WavFile.cpp
    ${wav_dir}/WavReader.cpp ${wav_dir}/WavWriter.cpp)
  target_include_directories(tarvofx_wav PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(tarvofx_wav PUBLIC tarvo_defaults)
endif()
