# Installs a Helixkit build into WORK_DIR/prefix, builds the library caller against
# the installed package and runs it with the parameter set of the installed tree, and
# runs the installed wordenergy, by its path, from another working directory.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCALLER_DIR=... -DCXX_COMPILER=... -DSANITIZE=ON|OFF
#         [-DPYTHON=interpreter -DPYTHON_DIR=site-dir -DPYTHON_ENV=VAR=value;...]
#         -P test_installed_package.cmake
# With PYTHON, the installed Python package is imported from <prefix>/<PYTHON_DIR> as well.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The headers lie in their own folder; the caller's include path gets only <prefix>/include.
if(NOT EXISTS ${prefix}/include/helixkit/p_min_folding.h OR EXISTS ${prefix}/include/common.h)
  message(FATAL_ERROR "the headers are not installed under ${prefix}/include/helixkit")
endif()

set(flags)
if(SANITIZE)
  # The installed library carries the sanitizer instrumentation of this build.
  list(APPEND flags -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined)
endif()
run(${CMAKE_COMMAND} -S ${CALLER_DIR} -B ${WORK_DIR}/build -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix} ${flags})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)

run(${WORK_DIR}/build/library_caller ${prefix}/bin/anyprogram)
if(NOT output MATCHES "^free energy -[0-9]+\\.[0-9][0-9] kcal/mol, enthalpy -[0-9]+\\.[0-9][0-9] kcal/mol\n$")
  message(FATAL_ERROR "unexpected output: ${output}")
endif()
message(STATUS "${output}")

# The installed programs find <their directory>/Helixkit/params from anywhere.
foreach(prog tmscan tmtable wordenergy wordmosaic)
  if(NOT EXISTS ${prefix}/bin/${prog})
    message(FATAL_ERROR "${prog} is not installed in ${prefix}/bin")
  endif()
endforeach()
execute_process(COMMAND ${prefix}/bin/wordenergy -str1 GGTCAGAACTGA -str2 TCAGTTCTGACC
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "^-[0-9]+\\.[0-9]+\n$")
  message(FATAL_ERROR "installed wordenergy (${status}): ${out}${err}")
endif()
message(STATUS "installed wordenergy: ${out}")
set(wordenergy_out "${out}")

# The installed wordmosaic reads the configuration shipped beside it, whose STD_DIR names
# the installed library parameter files.
if(NOT EXISTS ${prefix}/bin/params/wordmosaic.conf)
  message(FATAL_ERROR "wordmosaic.conf is not installed in ${prefix}/bin/params")
endif()
file(WRITE ${WORK_DIR}/words.txt "*\nGGGGAAAACCCC\n*\nAAA\nTTT\n")
execute_process(COMMAND ${prefix}/bin/wordmosaic -f words.txt -c 2
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "^Comb 0: \\(0 [01] \\) [(.)]+ -[0-9]+\\.[0-9][0-9]\n")
  message(FATAL_ERROR "installed wordmosaic (${status}): ${out}${err}")
endif()
message(STATUS "installed wordmosaic: ${out}")
set(wordmosaic_out "${out}")

# The installed Python package: from the prefix's site directory, in another working
# directory, it finds the installed parameter set and wordmosaic in <prefix>/bin, and
# gives what the installed programs give.
if(PYTHON)
  set(site ${prefix}/${PYTHON_DIR})
  if(NOT EXISTS ${site}/helixkit/__init__.py)
    message(FATAL_ERROR "the Python package is not installed in ${site}/helixkit")
  endif()
  string(REGEX MATCH "^-[0-9.]+" wordenergy_dg "${wordenergy_out}")
  string(REGEX MATCH "^Comb 0: [^\n]*" wordmosaic_first "${wordmosaic_out}")
  set(script [=[
import sys, helixkit
assert helixkit.__file__.startswith(sys.argv[1]), helixkit.__file__
print("%f" % helixkit.mfe("GGTCAGAACTGA", "TCAGTTCTGACC").energy)
c = helixkit.wordmosaic([["GGGGAAAACCCC"], ["AAA", "TTT"]], k=2)[0]
print("Comb 0: (%s) %s %.2f" % ("".join("%d " % w for w in c.words), c.structure, c.energy))
]=])
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${site} ${PYTHON_ENV}
                  ${PYTHON} -c "${script}" ${site}
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "${wordenergy_dg}\n${wordmosaic_first}\n")
    message(FATAL_ERROR "installed Python package (${status}): ${out}${err}\n"
                        "expected: ${wordenergy_dg}\n${wordmosaic_first}")
  endif()
  message(STATUS "installed Python package: ${out}")
endif()
