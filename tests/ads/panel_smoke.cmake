# The advert test panel in the real binary, online and offline.
add_test(NAME ads_test_panel_online_and_offline
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/panel_smoke.sh $<TARGET_FILE:pebblestreet> ${CMAKE_BINARY_DIR}/ads-smoke)
set_tests_properties(ads_test_panel_online_and_offline PROPERTIES TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
