# The report command (voxkiln report, and the picture of encode --report):
# its file, part of vk_cli, and the report library it draws with.
target_sources(vk_cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/report_command.cpp)
target_link_libraries(vk_cli PRIVATE vk_report)
