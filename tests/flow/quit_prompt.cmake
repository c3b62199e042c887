# The back key's prompt in the real binary: back and the house end the run,
# headless and in a window.
add_test(NAME flow_quit_prompt_ends_the_run
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/quit_smoke.sh $<TARGET_FILE:pebblestreet> ${CMAKE_BINARY_DIR}/quit-smoke)
set_tests_properties(flow_quit_prompt_ends_the_run PROPERTIES TIMEOUT 150 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
