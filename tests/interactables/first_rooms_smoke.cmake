# The real binary in each building's first room, drawn by SDL's offscreen
# driver: a scripted finger takes the thing on the left of the first shelf
# down to the floor, taps the window, scrolls to the far end of the room and
# back, and the back key opens the quit prompt; no error may reach the log and
# a picture of the last frame is written. SDL's offscreen video keeps a few
# allocations of its own libraries until exit, so leak reports are off here.
set(FIRST_ROOMS_SMOKE_DIR ${CMAKE_BINARY_DIR}/first-rooms-smoke)
file(WRITE ${FIRST_ROOMS_SMOKE_DIR}/play.txt
"wait 70
down -0.15 2.68
move -1.0 -3.2 30
up
wait 40
down -4.2 2.7
up
wait 30
downpx 1250 690
movepx 50 690 25
up
wait 30
downpx 1250 690
movepx 50 690 25
up
wait 30
downpx 50 690
movepx 1250 690 25
up
wait 30
downpx 50 690
movepx 1250 690 25
up
wait 30
back
wait 30
")
foreach(room "3. Resturant Scene" "5. Hospital Scene" "6. DentalOffice Scene" "7. EyeSpecialist Scene"
        "8. MedicalShop Scene" "9. Cargo Scene" "10. Market Scene" "11. CashRegister Scene")
  string(REGEX REPLACE "[^A-Za-z]" "" short "${room}")
  add_test(NAME interactables_first_room_smoke_${short}
    COMMAND $<TARGET_FILE:pebblestreet> --scene "${room}" --data-dir ${FIRST_ROOMS_SMOKE_DIR}/data-${short}
            --input-script ${FIRST_ROOMS_SMOKE_DIR}/play.txt --screenshot ${FIRST_ROOMS_SMOKE_DIR}/${short}.png
            --after-frames 440 --frames 442)
  set_tests_properties(interactables_first_room_smoke_${short} PROPERTIES TIMEOUT 300
    FAIL_REGULAR_EXPRESSION "\\[error\\]"
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
endforeach()
