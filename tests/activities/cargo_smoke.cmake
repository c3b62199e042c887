# The real binary in the cargo yard, drawn by SDL's offscreen driver: a
# scripted finger opens the first box, puts the teddy in, sticks the star on
# it, shuts it and sets it on the belt, taps the coin jar's lid, and the belt
# carries the box on towards the scanner; no error may reach the log and a
# picture of the last frame is written. SDL's offscreen video keeps a few
# allocations of its own libraries until exit, so leak reports are off here.
set(CARGO_SMOKE_DIR ${CMAKE_BINARY_DIR}/cargo-smoke)
file(WRITE ${CARGO_SMOKE_DIR}/play.txt
"wait 80
down -5.6 -2.3
up
wait 20
down -0.65 2.4
move -5.6 -2.9 30
up
wait 40
down -5.5 2.4
move -5.3 -3.4 30
up
wait 40
down -5.6 -2.3
up
wait 20
down -5.6 -3.6
move -4.0 0.0 30
up
wait 30
down -7.3 -0.8
up
wait 200
")
add_test(NAME activities_cargo_smoke
  COMMAND $<TARGET_FILE:pebblestreet> --scene "9. Cargo Scene" --data-dir ${CARGO_SMOKE_DIR}/data
          --input-script ${CARGO_SMOKE_DIR}/play.txt --screenshot ${CARGO_SMOKE_DIR}/cargo.png
          --after-frames 540 --frames 542)
set_tests_properties(activities_cargo_smoke PROPERTIES TIMEOUT 300 FAIL_REGULAR_EXPRESSION "\\[error\\]"
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
