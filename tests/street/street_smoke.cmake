# The real binary in the street: a picture of its fronts, and a tap on the
# clothes shop that leads inside. SDL's offscreen video keeps a few
# allocations of its own libraries until exit, so leak reports are off here.
add_test(NAME street_smoke_tap_into_the_clothes_shop
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/smoke/street_smoke.sh $<TARGET_FILE:pebblestreet> ${CMAKE_BINARY_DIR}/street-smoke)
set_tests_properties(street_smoke_tap_into_the_clothes_shop PROPERTIES TIMEOUT 150
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
