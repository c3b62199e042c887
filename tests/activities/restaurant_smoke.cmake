# The real binary in the restaurant, drawn by SDL's offscreen driver: a
# scripted finger puts a coin from the counter into the candy machine, turns
# the handle and takes the candy from the tray, scrolls to the drinks fountain
# and switches on all five levers and the hot-water nozzle over the cups; no
# error may reach the log and a picture of the last frame is written. SDL's
# offscreen video keeps a few allocations of its own libraries until exit, so
# leak reports are off here.
set(RESTAURANT_SMOKE_DIR ${CMAKE_BINARY_DIR}/restaurant-smoke)
file(WRITE ${RESTAURANT_SMOKE_DIR}/play.txt
"wait 100
down 0.85 0.6
move -4.35 0.4 30
up
wait 40
down -5.4 0.35
up
wait 90
down -4.9 -1.3
move -2.0 -3.0 25
up
wait 40
downpx 1270 690
movepx 5 690 20
up
wait 20
down 12.575 2.55
up
wait 3
down 14.025 2.55
up
wait 3
down 15.475 2.55
up
wait 3
down 16.925 2.55
up
wait 3
down 18.375 2.55
up
wait 3
down 19.825 2.55
up
wait 40
")
add_test(NAME activities_restaurant_smoke
  COMMAND $<TARGET_FILE:pebblestreet> --scene "3. Resturant Scene" --data-dir ${RESTAURANT_SMOKE_DIR}/data
          --input-script ${RESTAURANT_SMOKE_DIR}/play.txt --screenshot ${RESTAURANT_SMOKE_DIR}/restaurant.png
          --after-frames 510 --frames 512)
set_tests_properties(activities_restaurant_smoke PROPERTIES TIMEOUT 300 FAIL_REGULAR_EXPRESSION "\\[error\\]"
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
