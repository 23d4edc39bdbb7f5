# Regenerates the sheets into OUT_DIR and fails unless each one equals the committed copy in
# EXPECTED_DIR byte for byte.
file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(COMMAND "${GENERATOR}" "${OUT_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_images failed: ${status}")
endif()

set(stale "")
foreach(name debug.png background.png ships.png bullets.png font-8x8.png)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
                          "${OUT_DIR}/${name}" "${EXPECTED_DIR}/${name}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND stale "${name}")
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "regenerated images differ from ${EXPECTED_DIR}: ${stale}")
endif()
message(STATUS "all five images match ${EXPECTED_DIR}")
