# The rom command (voxkiln rom build|list|extract): its files, part of
# vk_cli, and the ROM layouts they use.
target_sources(vk_cli PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/rom_build.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rom_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rom_read.cpp)
target_link_libraries(vk_cli PRIVATE vk_rom)
