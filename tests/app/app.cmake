# Runs of the real binary: the headless driver on the sample scene for 600
# frames, and the command line's error handling.
add_test(NAME app_headless_sample_600_frames
  COMMAND $<TARGET_FILE:pebblestreet> --headless --frames 600 --scene ${CMAKE_SOURCE_DIR}/content/scenes/sample.json
          --data-dir ${CMAKE_BINARY_DIR}/app-test-data)
add_test(NAME app_rejects_unknown_option COMMAND $<TARGET_FILE:pebblestreet> --fly)
set_tests_properties(app_rejects_unknown_option PROPERTIES WILL_FAIL TRUE)
add_test(NAME app_rejects_missing_scene COMMAND $<TARGET_FILE:pebblestreet> --headless --frames 1 --scene "No Such Scene")
set_tests_properties(app_rejects_missing_scene PROPERTIES WILL_FAIL TRUE)
add_test(NAME app_refuses_hostile_numbers_and_files
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/hostile_numbers.sh $<TARGET_FILE:pebblestreet> ${CMAKE_BINARY_DIR}/hostile-numbers)
set_tests_properties(app_refuses_hostile_numbers_and_files PROPERTIES TIMEOUT 120)
add_test(NAME app_help COMMAND $<TARGET_FILE:pebblestreet> --help)
set_tests_properties(app_help PROPERTIES PASS_REGULAR_EXPRESSION "--input-script")
add_test(NAME app_window_and_headless_play_the_same
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/same_play.sh $<TARGET_FILE:pebblestreet> ${CMAKE_BINARY_DIR}/same-play)
set_tests_properties(app_window_and_headless_play_the_same PROPERTIES TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
add_test(NAME app_writes_a_scene_it_can_play
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/write_scene.sh $<TARGET_FILE:pebblestreet> ${CMAKE_BINARY_DIR}/write-scene)
set_tests_properties(app_writes_a_scene_it_can_play PROPERTIES TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
# The real binary's sound, captured by SDL's disk driver: the playroom's music
# is heard on a first start without a gap once it begins, and on the next
# start (from the data folder's cache) from the first half second.
add_test(NAME app_playroom_music_is_heard
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/music_smoke.sh $<TARGET_FILE:pebblestreet> ${CMAKE_BINARY_DIR}/music-smoke)
set_tests_properties(app_playroom_music_is_heard PROPERTIES TIMEOUT 180 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
# With a window, the scene loads on a loader thread while the window opens: a
# scene that cannot be built is still reported, and the run ends with 1.
add_test(NAME app_window_reports_a_scene_that_cannot_be_loaded
  COMMAND sh -c "out=$(\"$0\" --scene \"$1\" --frames 3 --data-dir \"$2\" 2>&1); status=$?; echo \"$out\"; [ $status -eq 1 ] && echo \"$out\" | grep -q 'unknown template' && echo \"$out\" | grep -q 'could not be loaded'"
          $<TARGET_FILE:pebblestreet> ${CMAKE_CURRENT_LIST_DIR}/broken_scene.json ${CMAKE_BINARY_DIR}/broken-scene)
set_tests_properties(app_window_reports_a_scene_that_cannot_be_loaded PROPERTIES
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
