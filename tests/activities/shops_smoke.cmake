# The real binary in the market and in the pharmacy, drawn by SDL's offscreen
# driver: in the market a scripted finger carries an apple from the fruit
# stall to the basket table; in the pharmacy it waits out the greeting and
# carries the pills onto the tray. No error may reach the log and a picture
# of the last frame is written. SDL's offscreen video keeps a few allocations
# of its own libraries until exit, so leak reports are off here.
set(SHOPS_SMOKE_DIR ${CMAKE_BINARY_DIR}/shops-smoke)
file(WRITE ${SHOPS_SMOKE_DIR}/market.txt
"wait 5
down -0.15 2.4
move 1.2 -0.4 30
up
wait 60
")
file(WRITE ${SHOPS_SMOKE_DIR}/pharmacy.txt
"wait 330
down -0.15 2.4
move 4 0.9 30
up
wait 60
")
add_test(NAME activities_market_smoke
  COMMAND $<TARGET_FILE:pebblestreet> --scene "10. Market Scene" --data-dir ${SHOPS_SMOKE_DIR}/market-data
          --input-script ${SHOPS_SMOKE_DIR}/market.txt --screenshot ${SHOPS_SMOKE_DIR}/market.png
          --after-frames 120 --frames 122)
add_test(NAME activities_pharmacy_smoke
  COMMAND $<TARGET_FILE:pebblestreet> --scene "8. MedicalShop Scene" --data-dir ${SHOPS_SMOKE_DIR}/pharmacy-data
          --input-script ${SHOPS_SMOKE_DIR}/pharmacy.txt --screenshot ${SHOPS_SMOKE_DIR}/pharmacy.png
          --after-frames 420 --frames 422)
set_tests_properties(activities_market_smoke activities_pharmacy_smoke PROPERTIES TIMEOUT 300
  FAIL_REGULAR_EXPRESSION "\\[error\\]" ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
