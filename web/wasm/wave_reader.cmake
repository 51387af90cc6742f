# The page's sound intake as a library of its own: its Sound record, the
# down-mix, its WAVE reader over the compatible program's RIFF reader and its
# AIFF reader.
# Needs the targets voxkilnwin_riff (frontend/), vk_level and vk_rates (engine/).
add_library(vkw_wave_reader STATIC
  ${CMAKE_CURRENT_LIST_DIR}/aiff_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/aiff_reader.h
  ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound.h
  ${CMAKE_CURRENT_LIST_DIR}/wave_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_reader.h)
# Included as "wasm/...", from web/.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH vkw_wave_reader_root)
target_include_directories(vkw_wave_reader PUBLIC ${vkw_wave_reader_root})
target_link_libraries(vkw_wave_reader PUBLIC vk_level PRIVATE vk_rates voxkilnwin_riff)
