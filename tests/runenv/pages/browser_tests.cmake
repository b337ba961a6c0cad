# Browser tests of the page files: a made-up run's result pages (written with
# the engine's markup writers by result_pages_fixture) are opened in headless
# Chromium by tests/support/browser_check.py. Without Chromium on the machine
# the tests report themselves as skipped.
find_program(VARNEX_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VARNEX_PYTHON3)
  find_program(VARNEX_PYTHON3 python3)
endif()

add_executable(result_pages_fixture ${CMAKE_CURRENT_LIST_DIR}/result_pages_fixture.cpp)
target_link_libraries(result_pages_fixture PRIVATE varnex_engine)
target_compile_options(result_pages_fixture PRIVATE ${VARNEX_TEST_WARNINGS})
add_dependencies(result_pages_fixture varnex_pages)

if(NOT VARNEX_PYTHON3)
  message(STATUS "python3 not found: the browser tests of the result pages are not registered")
  return()
endif()

set(VARNEX_BROWSER_CHECK ${VARNEX_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/support/browser_check.py)
set(VARNEX_BROWSER_PAGES ${CMAKE_BINARY_DIR}/browser_pages)

# The check itself must fail on a page with faults.
add_test(NAME browser.check_reports_faults
  COMMAND ${VARNEX_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/support/browser_check_selftest.py)
set_tests_properties(browser.check_reports_faults PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

# Each folder of pages that a setup test writes in the build tree is removed
# once the tests that open it have run.
function(varnex_remove_after name fixture folder)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder})
  set_tests_properties(${name} PROPERTIES FIXTURES_CLEANUP ${fixture})
endfunction()

add_test(NAME browser.write_result_pages
  COMMAND result_pages_fixture ${VARNEX_BROWSER_PAGES} ${VARNEX_PAGES_DIR})
set_tests_properties(browser.write_result_pages PROPERTIES
  FIXTURES_SETUP varnex_result_pages)
varnex_remove_after(browser.remove_result_pages varnex_result_pages ${VARNEX_BROWSER_PAGES})

# The tree menu of the frameset page: built from the data file, folders open
# and close, and links lead to their anchors in the result frame.
foreach(kind xml htm)
  if(kind STREQUAL "xml")
    set(folder xml)
  else()
    set(folder html)
  endif()
  set(run_anchor 12_12_26at04_13_01)
  add_test(NAME browser.tree_menu_${folder}
    COMMAND ${VARNEX_BROWSER_CHECK} "${VARNEX_BROWSER_PAGES}/${folder}/my demo_main.htm"
      --in treeframe
      --expect "VARNEX RESULTS (my demo.vxp)"
      --expect "Varnex log file"
      --expect "Run of 12/12/26 at 04:13:01"
      --absent "Settings"
      --absent "Samples"
      --in basefrm
      --expect "RUN NUMBER 1 (12/12/26 at 04:13:01)"
      --click "Run of 12/12/26 at 04:13:01"
      --in treeframe
      --expect "Settings"
      --expect "Samples"
      --expect "Genetic structure (samp=pop)"
      --absent "Second sample"
      --absent "AMOVA"
      --in basefrm
      --expect "my%20demo.${kind}#${run_anchor}"
      --expect "[target #${run_anchor} at top]"
      --click "Samples"
      --in treeframe
      --expect "Sample A & B <x>"
      --expect "Second sample"
      --absent "AMOVA"
      --click "Sample A & B <x>"
      --in basefrm
      --expect "[target #${run_anchor}_pop_1 at top]"
      --click "Close folder: Samples"
      --in treeframe
      --absent "Second sample"
      --expect "Genetic structure (samp=pop)"
      --click "Settings"
      --in basefrm
      --expect "my%20demo.${kind}#${run_anchor}_run_information"
      --expect "[target #${run_anchor}_run_information at top]"
      --click "Genetic structure (samp=pop)"
      --in treeframe
      --expect "AMOVA"
      --in basefrm
      --expect "[target #${run_anchor}_pop_gen_struct at top]"
      --click "AMOVA"
      --in basefrm
      --expect "[target #${run_anchor}_pop_amova at top]"
      --click "Close folder: Run of 12/12/26 at 04:13:01"
      --in treeframe
      --absent "Settings"
      --expect "Run of 12/12/26 at 04:13:01"
      --click "Varnex log file"
      --in basefrm
      --expect "Log of a made-up run for the browser tests of the result pages")
  set_tests_properties(browser.tree_menu_${folder} PROPERTIES
    FIXTURES_REQUIRED varnex_result_pages SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()

# The XML result document on its own, turned into a page by its style sheet.
add_test(NAME browser.xml_document
  COMMAND ${VARNEX_BROWSER_CHECK} "${VARNEX_BROWSER_PAGES}/xml/my demo.xml"
    --in page
    --expect "[title] Varnex results"
    --expect "RUN NUMBER 1 (12/12/26 at 04:13:01)"
    --expect "NbSamples      =  2"
    --expect "Population 'Sample A & B <x>'"
    --expect "AMOVA RESULTS"
    --expect "END OF RUN NUMBER 1 (12/12/26 at 04:13:01)"
    --absent "<data>"
    --absent "Varnex>")
set_tests_properties(browser.xml_document PROPERTIES
  FIXTURES_REQUIRED varnex_result_pages SKIP_RETURN_CODE 77 TIMEOUT 120)

# The real result pages of the bundled example project: the final engine runs
# it with an XML and with an HTML result document (and the pass over groups),
# and the pages it writes are opened as a user opens them.
set(VARNEX_BROWSER_DEMO ${CMAKE_BINARY_DIR}/browser_demo)
add_test(NAME browser.run_demo
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_demo_pages.sh $<TARGET_FILE:varncore35_final>
    ${CMAKE_SOURCE_DIR} ${VARNEX_PAGES_DIR} ${VARNEX_BROWSER_DEMO})
set_tests_properties(browser.run_demo PROPERTIES FIXTURES_SETUP varnex_demo_pages)
varnex_remove_after(browser.remove_demo_pages varnex_demo_pages ${VARNEX_BROWSER_DEMO})

foreach(kind xml html)
  if(kind STREQUAL "xml")
    set(document demo.xml)
  else()
    set(document demo.htm)
  endif()
  add_test(NAME browser.demo_tree_menu_${kind}
    COMMAND ${VARNEX_BROWSER_CHECK} "${VARNEX_BROWSER_DEMO}/${kind}/demo.res/demo_main.htm"
      --in treeframe
      --expect "VARNEX RESULTS (demo.vxp)"
      --expect "Varnex log file"
      --expect "Run of "
      --absent "Settings"
      --absent "Groups"
      --in basefrm
      --expect "${document}"
      --expect "RUN NUMBER 1 ("
      --expect "Project information:"
      --expect "== ANALYSES AT THE INTRA-GROUP LEVEL"
      --click-prefix "Run of "
      --in treeframe
      --expect "Settings"
      --expect "Groups"
      --expect "Samples"
      --click "Settings"
      --in basefrm
      --expect "_run_information at top]"
      --in treeframe
      --expect "Within-groups summary"
      --expect "Within-samples summary"
      --absent "Molecular diversity"
      --click "Within-samples summary"
      --in treeframe
      --expect "Molecular diversity"
      --click "Molecular diversity"
      --in basefrm
      # The table stands near the end of the document: its anchor is shown
      # but cannot scroll to the top of the frame.
      --expect "_comp_sum_moldiv at "
      --absent "gr_comp_sum_moldiv"
      --expect "Molecular diversity indexes"
      --click-prefix "Close folder: Run of "
      --in treeframe
      --absent "Settings"
      --absent "Samples"
      --click "Varnex log file"
      --in basefrm
      --expect "Reading Project: Three coastal samples of a mitochondrial fragment"
      --expect "Population 'Group1' :"
      --expect "Successful run of demo.vxp")
  set_tests_properties(browser.demo_tree_menu_${kind} PROPERTIES
    FIXTURES_REQUIRED varnex_demo_pages SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()

# The XML result document of the example, shown through its style sheet.
add_test(NAME browser.demo_xml_document
  COMMAND ${VARNEX_BROWSER_CHECK} "${VARNEX_BROWSER_DEMO}/xml/demo.res/demo.xml"
    --in page
    --expect "[title] Varnex results"
    --expect "RUN NUMBER 1 ("
    --expect "NbSamples      =  3"
    --expect "Settings used for Calculations"
    --expect "== ANALYSES AT THE INTRA-GROUP LEVEL"
    --expect "StructureName = \"Two coasts\""
    --expect "== ANALYSES AT THE INTRA-POPULATION LEVEL"
    --expect "== Summary of computations done within groups"
    --expect "== Summary of computations done within populations"
    --expect "Molecular diversity indexes"
    --expect "END OF RUN NUMBER 1 ("
    --absent "<data>"
    --absent "Varnex>")
set_tests_properties(browser.demo_xml_document PROPERTIES
  FIXTURES_REQUIRED varnex_demo_pages SKIP_RETURN_CODE 77 TIMEOUT 120)

# The result pages of the examples of the within-sample summary: the DNA
# diversity example and the microsatellite example with its pass over the
# groups, each run with an XML result document.
set(VARNEX_BROWSER_SUMMARY ${CMAKE_BINARY_DIR}/browser_summary)
add_test(NAME browser.run_summary_examples
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_summary_pages.sh $<TARGET_FILE:varncore35_final>
    ${CMAKE_SOURCE_DIR} ${VARNEX_PAGES_DIR} ${VARNEX_BROWSER_SUMMARY})
set_tests_properties(browser.run_summary_examples PROPERTIES
  FIXTURES_SETUP varnex_summary_pages)
varnex_remove_after(browser.remove_summary_pages varnex_summary_pages ${VARNEX_BROWSER_SUMMARY})

add_test(NAME browser.summary_tree_menu_dna_diversity
  COMMAND ${VARNEX_BROWSER_CHECK}
    "${VARNEX_BROWSER_SUMMARY}/dna_diversity/dna_diversity.res/dna_diversity_main.htm"
    --in treeframe
    --expect "VARNEX RESULTS (dna_diversity.vxp)"
    --absent "Within-samples summary"
    --click-prefix "Run of "
    --in treeframe
    --expect "Samples"
    --expect "Within-samples summary"
    --absent "Within-groups summary"
    --absent "Neutrality tests"
    --click "Within-samples summary"
    --in treeframe
    --expect "Basic indices"
    --expect "Heterozygosity"
    --expect "No. of alleles"
    --expect "Molecular diversity"
    --expect "Neutrality tests"
    --click "Neutrality tests"
    --in basefrm
    --expect "dna_diversity.xml#"
    # The last table of the document: its anchor is shown but cannot scroll
    # to the top of the frame.
    --expect "_comp_sum_neutests at "
    --expect "== Summary of computations done within populations"
    --expect "Tajima's D test")
set_tests_properties(browser.summary_tree_menu_dna_diversity PROPERTIES
  FIXTURES_REQUIRED varnex_summary_pages SKIP_RETURN_CODE 77 TIMEOUT 120)

add_test(NAME browser.summary_tree_menu_microsat
  COMMAND ${VARNEX_BROWSER_CHECK}
    "${VARNEX_BROWSER_SUMMARY}/microsat_groups/microsat.res/microsat_main.htm"
    --in treeframe
    --expect "VARNEX RESULTS (microsat.vxp)"
    --click-prefix "Run of "
    --in treeframe
    --expect "Groups"
    --expect "Within-groups summary"
    --expect "Samples"
    --expect "Within-samples summary"
    --absent "Garza-Williamson modified index"
    --click "Within-groups summary"
    --in treeframe
    --expect "Theta(H)"
    --expect "Allelic range"
    --expect "Garza-Williamson modified index"
    --click "Close folder: Within-groups summary"
    --in treeframe
    --absent "Garza-Williamson modified index"
    --click "Within-samples summary"
    --in treeframe
    --expect "Basic indices"
    --expect "Garza-Williamson modified index"
    --click "Allelic range"
    --in basefrm
    --expect "microsat.xml#"
    --expect "_comp_sum_allRange at "
    --absent "_gr_comp_sum_allRange"
    --expect "== Summary of computations done within groups"
    --expect "== Summary of computations done within populations"
    --expect "Allelic size range")
set_tests_properties(browser.summary_tree_menu_microsat PROPERTIES
  FIXTURES_REQUIRED varnex_summary_pages SKIP_RETURN_CODE 77 TIMEOUT 120)

# The XML result documents on their own, shown through their style sheet.
add_test(NAME browser.summary_xml_dna_diversity
  COMMAND ${VARNEX_BROWSER_CHECK}
    "${VARNEX_BROWSER_SUMMARY}/dna_diversity/dna_diversity.res/dna_diversity.xml"
    --in page
    --expect "[title] Varnex results"
    --expect "== Summary of computations done within populations"
    --expect "Basic properties"
    --expect "Molecular diversity indexes"
    --expect "Neutrality tests"
    --absent "== Summary of computations done within groups"
    --absent "<data>")
set_tests_properties(browser.summary_xml_dna_diversity PROPERTIES
  FIXTURES_REQUIRED varnex_summary_pages SKIP_RETURN_CODE 77 TIMEOUT 120)

add_test(NAME browser.summary_xml_microsat
  COMMAND ${VARNEX_BROWSER_CHECK}
    "${VARNEX_BROWSER_SUMMARY}/microsat_groups/microsat.res/microsat.xml"
    --in page
    --expect "[title] Varnex results"
    --expect "== Summary of computations done within groups"
    --expect "== Summary of computations done within populations"
    --expect "Garza-Williamson modified index"
    --absent "<data>")
set_tests_properties(browser.summary_xml_microsat PROPERTIES
  FIXTURES_REQUIRED varnex_summary_pages SKIP_RETURN_CODE 77 TIMEOUT 120)

# The result pages of the projects whose names hold the characters of markup
# and letters beyond ASCII (tests/data/markup/), run with every task bit: in
# the HTML pages and in the XML document shown through its style sheet, every
# name reads as the user wrote it, no name makes an element (each carries a
# tag of its kind: xs sample, xg structure, xt title, xh haplotype, xi
# individual, xa allele, xm matrix), and the tree menu leads to the samples.
set(VARNEX_BROWSER_NAMES ${CMAKE_BINARY_DIR}/browser_names)
add_test(NAME browser.run_name_pages
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_name_pages.sh $<TARGET_FILE:varncore35_final>
    ${CMAKE_SOURCE_DIR} ${VARNEX_PAGES_DIR} ${VARNEX_BROWSER_NAMES})
set_tests_properties(browser.run_name_pages PROPERTIES FIXTURES_SETUP varnex_name_pages
  TIMEOUT 600)
varnex_remove_after(browser.remove_name_pages varnex_name_pages ${VARNEX_BROWSER_NAMES})

set(name_elements xs xg xt xh xi xa xm)
set(no_name_elements)
foreach(element ${name_elements})
  list(APPEND no_name_elements --no-element ${element})
endforeach()
set(shown_names
  --expect "Bay & Delta <xs>" --expect "N<5 km 'north'" --expect "Côte d'Azur"
  --expect "StructureName = \"Coasts & <xg> 'two'\"")
set(names_dna_haploid --expect "h<xh>1" --expect "hé4"
  --expect "Bay & Delta <xt> survey, d'été" --expect "Ærøskøbing >")
set(names_dna_diploid --expect "i<xi>1" --expect "iø4" --expect "i>5")
set(names_rflp --expect "r<xh>1" --expect "rø4" --expect "Bay & Delta <xt> restriction sites, Ærø")
set(names_microsat --expect "i<xi>1" --expect "i'8")
set(names_standard --expect "A&1" --expect "<xa>" --expect "Lé" --expect "M>")
set(names_frequency --expect "h<xh>1" --expect "Bay & Delta <xt> haplotype counts, Çay")

foreach(project dna_haploid dna_diploid rflp microsat standard frequency)
  set(pages ${VARNEX_BROWSER_NAMES}/html/${project}/${project}.res)
  add_test(NAME browser.names_${project}_html
    COMMAND ${VARNEX_BROWSER_CHECK} "${pages}/${project}_main.htm"
      --in "*" ${no_name_elements}
      --in basefrm ${shown_names} ${names_${project}}
      --in treeframe
      --expect "VARNEX RESULTS (${project}.vxp)"
      --click-prefix "Run of "
      --in treeframe
      --expect "Samples"
      --click "Samples"
      --in treeframe
      --expect "Bay & Delta <xs>"
      --expect "Côte d'Azur"
      --click "Côte d'Azur"
      --in basefrm
      --expect "_samp2 at top]"
      --in "*" ${no_name_elements})
  set_tests_properties(browser.names_${project}_html PROPERTIES
    FIXTURES_REQUIRED varnex_name_pages SKIP_RETURN_CODE 77 TIMEOUT 120)
  add_test(NAME browser.names_${project}_xml
    COMMAND ${VARNEX_BROWSER_CHECK}
      "${VARNEX_BROWSER_NAMES}/xml/${project}/${project}.res/${project}.xml"
      --in page ${no_name_elements} ${shown_names} ${names_${project}})
  set_tests_properties(browser.names_${project}_xml PROPERTIES
    FIXTURES_REQUIRED varnex_name_pages SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()

# A new user's run: the example project alone in a fresh folder, run with
# the project on the command line; the run copies the page files there from
# beside the engine, and the tree menu of its frameset page shows its
# entries. The script works in a temporary folder of its own.
add_test(NAME browser.fresh_folder_tree_menu
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/fresh_folder_pages.sh $<TARGET_FILE:varncore35_final>
    ${CMAKE_SOURCE_DIR} ${VARNEX_PYTHON3})
set_tests_properties(browser.fresh_folder_tree_menu PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
