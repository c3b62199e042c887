# The real binary at the eye specialist, drawn by SDL's offscreen driver: a
# scripted finger taps the phoropter, waits out the instruction, holds the
# left sign's right arrow and then its down arrow, with the pop-up open the
# whole time; no error may reach the log and a picture of the last
# frame is written. SDL's offscreen video keeps a few allocations of its own
# libraries until exit, so leak reports are off here.
set(EYE_SMOKE_DIR ${CMAKE_BINARY_DIR}/eye-smoke)
file(WRITE ${EYE_SMOKE_DIR}/play.txt
"wait 80
down 5.4 0.1
up
wait 320
down -3.6 -0.6
wait 60
up
wait 5
down -4.6 -2.1
wait 60
up
wait 30
")
add_test(NAME activities_eye_smoke
  COMMAND $<TARGET_FILE:pebblestreet> --scene "7. EyeSpecialist Scene" --data-dir ${EYE_SMOKE_DIR}/data
          --input-script ${EYE_SMOKE_DIR}/play.txt --screenshot ${EYE_SMOKE_DIR}/eye.png
          --after-frames 600 --frames 602)
set_tests_properties(activities_eye_smoke PROPERTIES TIMEOUT 300 FAIL_REGULAR_EXPRESSION "\\[error\\]"
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
