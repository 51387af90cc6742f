# The page's WAVE reader and its down-mix (vkw_wave_reader): the page links
# it, and natively the tests and the fuzz targets build it.
# Included as "wasm/...", from web/.
add_library(vkw_wave_reader STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound.h
  ${CMAKE_CURRENT_LIST_DIR}/wave_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_reader.h)
target_include_directories(vkw_wave_reader PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(vkw_wave_reader PUBLIC voxkilnwin_riff)
