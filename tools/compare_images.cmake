# Regenerates the images into OUT_DIR and fails unless each one equals its committed copy byte
# for byte: the five sheets in EXPECTED_DIR, the icon set (six sizes and the Windows .ico) in
# EXPECTED_ICON_DIR.
file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(COMMAND "${GENERATOR}" "${OUT_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_images failed: ${status}")
endif()

set(stale "")
set(pairs "")
foreach(name debug.png background.png ships.png bullets.png font-8x8.png)
  list(APPEND pairs "${name}|${EXPECTED_DIR}/${name}")
endforeach()
foreach(name shieldfall-16.png shieldfall-32.png shieldfall-48.png shieldfall-64.png
             shieldfall-128.png shieldfall-256.png shieldfall.ico)
  list(APPEND pairs "${name}|${EXPECTED_ICON_DIR}/${name}")
endforeach()
foreach(pair IN LISTS pairs)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 expected)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT_DIR}/${name}" "${expected}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND stale "${expected}")
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "regenerated images differ from the committed ones: ${stale}")
endif()
message(STATUS "the five sheets match ${EXPECTED_DIR}, the icon set ${EXPECTED_ICON_DIR}")
