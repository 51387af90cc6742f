# The pdx command (voxkiln pdx build|list|extract): its files, part of
# vk_cli, and the bank format they use.
target_sources(vk_cli PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pdx_build.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdx_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdx_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdx_drivers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdx_extract.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdx_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdx_line_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdx_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdx_problems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shift_jis.h)
# Shift-JIS lists: iconv on POSIX systems, code page 932 on Windows.
if(WIN32)
  target_sources(vk_cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/shift_jis_windows.cpp)
else()
  target_sources(vk_cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/shift_jis_iconv.cpp)
endif()
target_link_libraries(vk_cli PRIVATE vk_pdx)
