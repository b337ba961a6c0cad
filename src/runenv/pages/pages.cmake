# The page files that result pages load from the engine directory (tree-menu
# and browser-detection scripts, style sheets): copied beside the engine
# programs at every build, so a build folder is a complete engine directory.
if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(VARNEX_PAGES_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
else()
  set(VARNEX_PAGES_DIR ${CMAKE_BINARY_DIR})
endif()
set(VARNEX_PAGE_FILES ftiens4.js ua.js ftie4style.css VarnexStyleSheet.xsl)
set(VARNEX_PAGE_COPIES "")
foreach(page ${VARNEX_PAGE_FILES})
  add_custom_command(
    OUTPUT ${VARNEX_PAGES_DIR}/${page}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${CMAKE_CURRENT_LIST_DIR}/${page} ${VARNEX_PAGES_DIR}/${page}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${page}
    COMMENT "Copying ${page} beside the engine programs"
    VERBATIM)
  list(APPEND VARNEX_PAGE_COPIES ${VARNEX_PAGES_DIR}/${page})
endforeach()
add_custom_target(varnex_pages ALL DEPENDS ${VARNEX_PAGE_COPIES})
