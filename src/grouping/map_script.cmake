# The grouping driver's offline map script, which its map pages load when no
# web-map host and key are configured: copied beside the driver at every
# build (the driver puts it beside each page it writes).
if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(GROUPING_MAP_SCRIPT_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
else()
  set(GROUPING_MAP_SCRIPT_DIR ${CMAKE_BINARY_DIR})
endif()
add_custom_command(
  OUTPUT ${GROUPING_MAP_SCRIPT_DIR}/tarsel2_map.js
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          ${CMAKE_CURRENT_LIST_DIR}/tarsel2_map.js ${GROUPING_MAP_SCRIPT_DIR}/tarsel2_map.js
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tarsel2_map.js
  COMMENT "Copying tarsel2_map.js beside the grouping driver"
  VERBATIM)
add_custom_target(grouping_map_script ALL DEPENDS ${GROUPING_MAP_SCRIPT_DIR}/tarsel2_map.js)
add_dependencies(tarsel2_console grouping_map_script)
