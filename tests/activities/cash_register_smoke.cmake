# The real binary at the cash register, drawn by SDL's offscreen driver: a
# scripted finger takes the scanner and reads the five price tags on the belt
# one after the other, drags the card into the machine, types the PIN 1234,
# takes the slip, and taps the till's drawer open; no error may reach the log
# and a picture of the last frame (the way-on button shown) is written. SDL's
# offscreen video keeps a few allocations of its own libraries until exit, so
# leak reports are off here.
set(CASH_REGISTER_SMOKE_DIR ${CMAKE_BINARY_DIR}/cash-register-smoke)
file(WRITE ${CASH_REGISTER_SMOKE_DIR}/play.txt
"wait 5
down 4.75 0.7
move 4.75 1.7 8
move -1.23 1.7 20
move -1.23 0.24 8
up
wait 130
down -0.55 0.24
move -0.55 1.7 8
move 0.07 1.7 20
move 0.07 0.24 8
up
wait 130
down 0.75 0.24
move 0.75 1.7 8
move 1.37 1.7 20
move 1.37 0.24 8
up
wait 130
down 2.05 0.24
move 2.05 1.7 8
move 2.67 1.7 20
move 2.67 0.24 8
up
wait 130
down 3.35 0.24
move 3.35 1.7 8
move 3.97 1.7 20
move 3.97 0.24 8
up
wait 190
down 5.4 -1.6
move -0.02 -3.4 25
up
wait 100
downpx 475 394
up
wait 5
downpx 585 394
up
wait 5
downpx 695 394
up
wait 5
downpx 805 394
up
wait 5
downpx 805 174
up
wait 130
down 1.9 3.0
up
wait 150
down 7.05 0.7
up
wait 40
")
add_test(NAME activities_cash_register_smoke
  COMMAND $<TARGET_FILE:pebblestreet> --scene "11. CashRegister Scene" --data-dir ${CASH_REGISTER_SMOKE_DIR}/data
          --input-script ${CASH_REGISTER_SMOKE_DIR}/play.txt --screenshot ${CASH_REGISTER_SMOKE_DIR}/till.png
          --after-frames 1500 --frames 1502)
set_tests_properties(activities_cash_register_smoke PROPERTIES TIMEOUT 300 FAIL_REGULAR_EXPRESSION "\\[error\\]"
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
