# The real binary on the playroom: a scripted finger carries the apple onto
# the shelf and the screenshot is checked. SDL's offscreen video keeps a few
# allocations of its own libraries until exit, so leak reports are off here.
add_test(NAME core_playroom_smoke_apple_onto_shelf
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/smoke/playroom_smoke.sh $<TARGET_FILE:pebblestreet> ${CMAKE_BINARY_DIR}/core-smoke)
set_tests_properties(core_playroom_smoke_apple_onto_shelf PROPERTIES TIMEOUT 120
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
