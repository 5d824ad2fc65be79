# Installs the build into PREFIX and checks what arrived there.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

execute_process(COMMAND ${PREFIX}/bin/trazor -a worked.txt WORKING_DIRECTORY ${EXAMPLES}
  OUTPUT_VARIABLE out RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT out STREQUAL "OK(1)[worked.txt]\ndxs\nOK(2)[worked.txt]\nxde\n")
  message(FATAL_ERROR "installed trazor gave ${result}: ${out}")
endif()

file(GLOB pages ${PREFIX}/share/man/man1/*.1)
list(TRANSFORM pages REPLACE ".*/" "" OUTPUT_VARIABLE names)
foreach(page trazor.1 trazor-pic.1)
  if(NOT page IN_LIST names)
    message(FATAL_ERROR "no manual page ${page} installed: ${names}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/trazor-pic --version
  OUTPUT_VARIABLE out RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT out MATCHES "^trazor-pic [0-9]")
  message(FATAL_ERROR "installed trazor-pic gave ${result}: ${out}")
endif()
if(GROFF)
  foreach(page ${pages})
    execute_process(COMMAND ${GROFF} -man -ww -z ${page} ERROR_VARIABLE warnings
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
      message(FATAL_ERROR "${page}: ${warnings}")
    endif()
  endforeach()
endif()

# The Python module, where it is built: it imports from the prefix's
# site-packages and answers there.
if(PYTHON)
  set(ENV{PYTHONPATH} ${PREFIX}/${PYTHON_DIR})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${PYTHON_ENVIRONMENT} ${PYTHON} -c
    "import trazor; print(trazor.__file__); print(trazor.Puzzle.read('worked.txt').count())"
    WORKING_DIRECTORY ${EXAMPLES} OUTPUT_VARIABLE out RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT out MATCHES "^${PREFIX}/${PYTHON_DIR}/trazor[^\n]*\n2\n$")
    message(FATAL_ERROR "installed Python module gave ${result}: ${out}")
  endif()
endif()

# Another project's program, built against the installed package and run.
set(example_build ${PREFIX}-example)
file(REMOVE_RECURSE ${example_build})
# A library built with the sanitizers links only into a program built with them.
set(example_flags "")
if(SANITIZE)
  set(example_flags -DCMAKE_CXX_FLAGS=-fsanitize=address,undefined)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${EXAMPLES}/library -B ${example_build}
  -DCMAKE_PREFIX_PATH=${PREFIX} ${example_flags}
  RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the example did not configure against the package: ${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${example_build}
  RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the example did not build against the package: ${log}")
endif()
execute_process(COMMAND ${example_build}/puzzle_facts worked.txt WORKING_DIRECTORY ${EXAMPLES}
  OUTPUT_VARIABLE out RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT out STREQUAL "first path: dxs\npaths: 2\nunique: several\n")
  message(FATAL_ERROR "the example built on the package gave ${result}: ${out}")
endif()
