# Browser tests of the grouping driver's map pages: pages written by the
# driver's page writer (map_pages_fixture) are opened offline in headless
# Chromium by tests/support/browser_check.py, with the driver's offline map
# script beside them. The legend of the script counts the markers drawn with
# each icon and the markers that the view, fitted to them, shows. Without
# Chromium the tests report themselves as skipped.
add_executable(grouping_map_pages_fixture ${CMAKE_CURRENT_LIST_DIR}/map_pages_fixture.cpp)
target_link_libraries(grouping_map_pages_fixture PRIVATE grouping_driver)
target_compile_options(grouping_map_pages_fixture PRIVATE ${VARNEX_TEST_WARNINGS})
add_dependencies(grouping_map_pages_fixture grouping_map_script)
add_dependencies(grouping_tests grouping_map_script)

# python3 and the check are those of the result pages' browser tests
# (tests/runenv/pages/browser_tests.cmake, included before this file).
if(NOT VARNEX_BROWSER_CHECK)
  message(STATUS "python3 not found: the browser tests of the map pages are not registered")
  return()
endif()
set(GROUPING_MAP_PAGES ${CMAKE_BINARY_DIR}/grouping_map_pages)

add_test(NAME browser.grouping_write_map_pages
  COMMAND grouping_map_pages_fixture ${GROUPING_MAP_PAGES}
    ${CMAKE_SOURCE_DIR}/examples/grouping/demo.geo ${GROUPING_MAP_SCRIPT_DIR})
set_tests_properties(browser.grouping_write_map_pages PROPERTIES
  FIXTURES_SETUP grouping_map_pages)
varnex_remove_after(browser.grouping_remove_map_pages grouping_map_pages ${GROUPING_MAP_PAGES})

# The example's page: one marker per population, the six of group 1 in the
# colour of image 1, the four of group 2 in that of image 2.
add_test(NAME browser.grouping_example_map
  COMMAND ${VARNEX_BROWSER_CHECK} ${GROUPING_MAP_PAGES}/demo/TARSEL2_results_geo.htm
    --in page
    --expect "Offline map: 10 markers"
    --expect "blue.png: 6 markers"
    --expect "green.png: 4 markers"
    --expect "In view: 10 of 10"
    --absent "grey.png"
    --absent "not degrees")
set_tests_properties(browser.grouping_example_map PROPERTIES
  FIXTURES_REQUIRED grouping_map_pages SKIP_RETURN_CODE 77 TIMEOUT 120)

# Sixteen groups: group 16 takes image 1 again, so image 1 counts the five
# members of group 1 and the one of group 16; every other image one marker.
set(K16_EXPECTED
  --expect "Offline map: 20 markers"
  --expect "In view: 20 of 20"
  --expect "blue.png: 6 markers")
foreach(icon green grey orange pink purple red yellow azure chartreuse
        bullet-black bullet-blue bullet-grey bullet-red bullet-yellow)
  list(APPEND K16_EXPECTED --expect "${icon}.png: 1 marker")
endforeach()
add_test(NAME browser.grouping_map_16_groups
  COMMAND ${VARNEX_BROWSER_CHECK} ${GROUPING_MAP_PAGES}/k16/TARSEL2_results_geo.htm
    --in page ${K16_EXPECTED})
set_tests_properties(browser.grouping_map_16_groups PROPERTIES
  FIXTURES_REQUIRED grouping_map_pages SKIP_RETURN_CODE 77 TIMEOUT 120)

# Coordinates that are no degrees (a grid of the study area, y up to 375):
# the view fits all seventeen markers, drawn on a plain x/y grid.
add_test(NAME browser.grouping_map_grid_coordinates
  COMMAND ${VARNEX_BROWSER_CHECK} ${GROUPING_MAP_PAGES}/grid/TARSEL2_results_geo.htm
    --in page
    --expect "Offline map: 17 markers"
    --expect "In view: 17 of 17"
    --expect "Coordinates are not degrees: plain x/y grid"
    --expect "blue.png: 6 markers"
    --expect "green.png: 6 markers"
    --expect "grey.png: 5 markers")
set_tests_properties(browser.grouping_map_grid_coordinates PROPERTIES
  FIXTURES_REQUIRED grouping_map_pages SKIP_RETURN_CODE 77 TIMEOUT 120)
