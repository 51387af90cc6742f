# The page's sound intake as a library of its own: its Sound record, the
# down-mix, its WAVE and AIFF readers over one chunk walker and frame reader
# of their own (pcm_file.h).
# Needs the targets vk_level and vk_rates (engine/).
add_library(vkw_wave_reader STATIC
  ${CMAKE_CURRENT_LIST_DIR}/aiff_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/aiff_reader.h
  ${CMAKE_CURRENT_LIST_DIR}/pcm_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pcm_file.h
  ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound.h
  ${CMAKE_CURRENT_LIST_DIR}/wave_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_reader.h)
# Included as "wasm/...", from web/.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH vkw_wave_reader_root)
target_include_directories(vkw_wave_reader PUBLIC ${vkw_wave_reader_root})
target_link_libraries(vkw_wave_reader PUBLIC vk_level PRIVATE vk_rates)
