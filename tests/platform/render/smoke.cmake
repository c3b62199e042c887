# Smoke runs of the real game: start the sample scene in an offscreen window,
# take a screenshot after 30 frames and check a few pixels of it (the wall,
# the floor, an emoji, the UI button, and the black bars of a wide window).
set(PEBBLE_SMOKE_CHECK ${CMAKE_CURRENT_LIST_DIR}/smoke_check.cmake.in)

add_test(NAME smoke_sample_screenshot
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:pebblestreet> -DOUT=${CMAKE_CURRENT_BINARY_DIR}/smoke_sample.png
          -DSIZE=1280x723 -P ${PEBBLE_SMOKE_CHECK}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
add_test(NAME smoke_sample_letterboxed
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:pebblestreet> -DOUT=${CMAKE_CURRENT_BINARY_DIR}/smoke_wide.png
          -DSIZE=1400x723 -P ${PEBBLE_SMOKE_CHECK}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(smoke_sample_screenshot smoke_sample_letterboxed PROPERTIES
  TIMEOUT 180 ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
