# The real binary in the hospital and at the dentist, drawn by SDL's offscreen
# driver; no error may reach the log and a picture of the last frame is
# written. In the hospital a scripted finger unfolds the call buttons, calls
# the mum and the dog, taps the clock and carries the teddy onto the tray
# table. At the dentist it slides the room over, carries the waiting boy
# into the patient's chair and holds the drill to his mouth (the picture is
# taken while it whirrs). SDL's offscreen video keeps a few allocations of its
# own libraries until exit, so leak reports are off here.
set(CLINIC_SMOKE_DIR ${CMAKE_BINARY_DIR}/clinic-smoke)
file(WRITE ${CLINIC_SMOKE_DIR}/hospital.txt
"wait 70
downpx 1201 79
up
wait 40
downpx 1083 79
up
wait 30
downpx 847 79
up
wait 60
down -1.6 2.8
up
wait 30
down -1.4 -3.6
move 3.8 -0.5 30
up
wait 120
")
file(WRITE ${CLINIC_SMOKE_DIR}/dentist.txt
"wait 70
downpx 900 330
movepx 465 330 25
up
wait 60
down 3.25 -1.2
move 10.85 -1.2 30
up
wait 60
down 14.0 -0.9
move 10.85 -1.15 30
wait 90
up
wait 30
")
add_test(NAME activities_clinic_smoke_hospital
  COMMAND $<TARGET_FILE:pebblestreet> --scene "5. Hospital Scene" --data-dir ${CLINIC_SMOKE_DIR}/data-hospital
          --input-script ${CLINIC_SMOKE_DIR}/hospital.txt --screenshot ${CLINIC_SMOKE_DIR}/hospital.png
          --after-frames 430 --frames 432)
add_test(NAME activities_clinic_smoke_dentist
  COMMAND $<TARGET_FILE:pebblestreet> --scene "6. DentalOffice Scene" --data-dir ${CLINIC_SMOKE_DIR}/data-dentist
          --input-script ${CLINIC_SMOKE_DIR}/dentist.txt --screenshot ${CLINIC_SMOKE_DIR}/dentist.png
          --after-frames 330 --frames 400)
set_tests_properties(activities_clinic_smoke_hospital activities_clinic_smoke_dentist PROPERTIES TIMEOUT 300
  FAIL_REGULAR_EXPRESSION "\\[error\\]"
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
