# The real binary from its first scene: the menu, the loading screen, and a
# door into a building, with screenshots along the way.
add_test(NAME flow_smoke_menu_loading_and_a_door
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/flow_smoke.sh $<TARGET_FILE:pebblestreet> ${CMAKE_BINARY_DIR}/flow-smoke)
set_tests_properties(flow_smoke_menu_loading_and_a_door PROPERTIES TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# The real binary on a whole trip: menu, street, a building and back, the
# arrangement kept for the second visit, and home to the menu.
add_test(NAME flow_smoke_menu_street_building_and_home
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/journey_smoke.sh $<TARGET_FILE:pebblestreet> ${CMAKE_BINARY_DIR}/journey-smoke)
set_tests_properties(flow_smoke_menu_street_building_and_home PROPERTIES TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
