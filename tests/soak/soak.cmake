# The soak tests play the game through the monkey's random child.
target_link_libraries(soak_tests PRIVATE pebble_monkey)
