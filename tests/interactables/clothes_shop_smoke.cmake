# The real binary in the clothes shop, drawn by SDL's offscreen driver: a
# scripted finger taps the till, carries the sunglasses onto the free place of
# the hat shelf, scrolls to the drinks corner, puts a bottle on the pouring
# place, switches the lamp, opens the character bar, seats the cook on a chair,
# shuts the bar and opens the wardrobe; no error may reach the log and a picture of the
# last frame is written. SDL's offscreen video keeps a few allocations of its
# own libraries until exit, so leak reports are off here.
set(CLOTHES_SHOP_SMOKE_DIR ${CMAKE_BINARY_DIR}/clothes-shop-smoke)
file(WRITE ${CLOTHES_SHOP_SMOKE_DIR}/play.txt
"wait 5
down -3.88 2.88
up
wait 10
down 5.7 2.88
move -0.77 2.9 30
up
wait 40
downpx 1270 690
movepx 5 690 20
up
wait 20
down 20.7 0.6
up
wait 30
downpx 1270 690
movepx 5 690 20
up
wait 20
down 38.6 3.05
move 36.6 1.3 30
up
wait 40
down 27.0 2.45
up
wait 30
downpx 89 89
up
wait 60
downpx 879 123
movepx 705 466 30
up
wait 40
downpx 89 277
up
wait 60
down 31.0 2.0
up
wait 70
")
add_test(NAME interactables_clothes_shop_smoke
  COMMAND $<TARGET_FILE:pebblestreet> --scene "4. ClothesShop Scene" --data-dir ${CLOTHES_SHOP_SMOKE_DIR}/data
          --input-script ${CLOTHES_SHOP_SMOKE_DIR}/play.txt --screenshot ${CLOTHES_SHOP_SMOKE_DIR}/shop.png
          --after-frames 600 --frames 602)
set_tests_properties(interactables_clothes_shop_smoke PROPERTIES TIMEOUT 120 FAIL_REGULAR_EXPRESSION "\\[error\\]"
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
