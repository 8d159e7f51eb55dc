# Installs a Helixkit build into WORK_DIR/prefix, builds the library caller against
# the installed package and runs it with the installed parameter set (<prefix>/share/helixkit),
# and runs the installed programs by name through PATH and through a symlink, from other
# working directories, one of them holding a decoy Helixkit/params.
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

# The library caller reads the set from the directory it is given, or from the one
# HELIXKIT_PARAMS names.
set(params ${prefix}/share/helixkit)
if(NOT EXISTS ${params}/helixkit.conf OR NOT EXISTS ${params}/dna_stack.dg
   OR EXISTS ${prefix}/bin/Helixkit OR EXISTS ${prefix}/bin/params)
  message(FATAL_ERROR "the parameter set is not installed in ${params} alone")
endif()
run(${CMAKE_COMMAND} -E env --unset=HELIXKIT_PARAMS ${WORK_DIR}/build/library_caller ${params})
if(NOT output MATCHES "^free energy -[0-9]+\\.[0-9][0-9] kcal/mol, enthalpy -[0-9]+\\.[0-9][0-9] kcal/mol\n$")
  message(FATAL_ERROR "unexpected output: ${output}")
endif()
message(STATUS "${output}")
set(caller_out "${output}")
run(${CMAKE_COMMAND} -E env HELIXKIT_PARAMS=${params} ${WORK_DIR}/build/library_caller)
if(NOT output STREQUAL caller_out)
  message(FATAL_ERROR "library caller with HELIXKIT_PARAMS: ${output}")
endif()
# Told nothing, it finds no set beside itself, and says where it looked.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=HELIXKIT_PARAMS
                ${WORK_DIR}/build/library_caller RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT out STREQUAL "" OR NOT err MATCHES
   "^library_caller: No parameter set found: no helixkit.conf in /[^\n]*/build/Helixkit/params/ or /[^\n]*/share/helixkit/; give the directory that holds helixkit.conf or set HELIXKIT_PARAMS to it\n$")
  message(FATAL_ERROR "library caller without a set (${status}): ${out}${err}")
endif()

# The caller of the C++ API: two conditions from the installed set, by its directory and
# through HELIXKIT_PARAMS; the installed tree holds the API headers but no internal one.
if(NOT EXISTS ${prefix}/include/helixkit/helixkit.h OR EXISTS ${prefix}/include/helixkit/loop_terms.h)
  message(FATAL_ERROR "the installed headers are not the API's and the C interface's")
endif()
run(${CMAKE_COMMAND} -E env --unset=HELIXKIT_PARAMS ${WORK_DIR}/build/api_caller ${params})
if(NOT output MATCHES "^37 C: -13\\.07 kcal/mol \\(+&\\)+\n55 C: -[0-9]+\\.[0-9][0-9] kcal/mol\n$")
  message(FATAL_ERROR "unexpected output of the API caller: ${output}")
endif()
message(STATUS "${output}")
set(api_out "${output}")
run(${CMAKE_COMMAND} -E env HELIXKIT_PARAMS=${params} ${WORK_DIR}/build/api_caller)
if(NOT output STREQUAL api_out)
  message(FATAL_ERROR "API caller with HELIXKIT_PARAMS: ${output}")
endif()

foreach(prog tmscan tmtable wordenergy wordmosaic helixfold)
  if(NOT EXISTS ${prefix}/bin/${prog})
    message(FATAL_ERROR "${prog} is not installed in ${prefix}/bin")
  endif()
endforeach()

# Runs a shell command line in the directory dir with only <prefix>/bin on PATH, standard
# input from the file input; the output (CPU time lines dropped) goes to out.
function(run_shell dir input line out)
  execute_process(COMMAND /bin/sh -c "PATH='${prefix}/bin'; export PATH; unset HELIXKIT_PARAMS; ${line}"
                  WORKING_DIRECTORY ${dir} INPUT_FILE ${input} RESULT_VARIABLE status
                  OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}) in ${dir}: ${line}\n${stdout}${stderr}")
  endif()
  string(REGEX REPLACE "CPU time:[^\n]*\n" "" stdout "${stdout}")
  set(${out} "${stdout}" PARENT_SCOPE)
endfunction()

# Each program with its arguments, and what the build tree's program gives.
set(record ${WORK_DIR}/record.txt)
file(WRITE ${record} "GGTCAGAACTGA&TCAGTTCTGACC\n")
file(WRITE ${WORK_DIR}/words.txt "*\nGGGGAAAACCCC\n*\nAAA\nTTT\n")
set(cases wordenergy helixfold wordmosaic)
set(wordenergy_args "-str1 GGTCAGAACTGA -str2 TCAGTTCTGACC")
set(helixfold_args "mfe")
set(wordmosaic_args "-f '${WORK_DIR}/words.txt' -c 2")
foreach(prog ${cases})
  run_shell(${WORK_DIR} ${record} "exec '${BUILD_DIR}/bin/${prog}' ${${prog}_args}" expected)
  set(${prog}_out "${expected}")
endforeach()
if(NOT wordenergy_out MATCHES "^-[0-9]+\\.[0-9]+\n$"
   OR NOT helixfold_out MATCHES "\n1\tGGTCAGAACTGA\tTCAGTTCTGACC\t-[0-9.]+\t[(]+&[)]+\t"
   OR NOT wordmosaic_out MATCHES "^Comb 0: \\(0 [01] \\) [(.)]+ -[0-9]+\\.[0-9][0-9]\n")
  message(FATAL_ERROR "unexpected results of the build tree's programs:\n"
                      "${wordenergy_out}${helixfold_out}${wordmosaic_out}")
endif()

# A working directory whose Helixkit/params gives the DNA stacks their enthalpies: a
# program that took its set from there would give other energies.
set(decoy ${WORK_DIR}/decoy)
file(COPY ${params}/ DESTINATION ${decoy}/Helixkit/params)
file(READ ${params}/helixkit.conf conf)
string(REPLACE "DNA_STACK_ENERGY37 = dna_stack.dg" "DNA_STACK_ENERGY37 = dna_stack.dh" conf "${conf}")
file(WRITE ${decoy}/Helixkit/params/helixkit.conf "${conf}")
file(CREATE_LINK ${prefix}/bin/wordenergy ${decoy}/wordenergy SYMBOLIC)
run_shell(${decoy} ${record} "exec ./wordenergy ${wordenergy_args}" decoy_out)
if(decoy_out STREQUAL wordenergy_out)
  message(FATAL_ERROR "the decoy set gives the shipped result: ${decoy_out}")
endif()

# By name through PATH and through a symlink in another directory, from a plain working
# directory and from the decoy's: the installed set, the build tree's results.
set(links ${WORK_DIR}/links)
file(MAKE_DIRECTORY ${links} ${WORK_DIR}/elsewhere)
foreach(prog ${cases})
  file(CREATE_LINK ${prefix}/bin/${prog} ${links}/${prog} SYMBOLIC)
  foreach(dir ${WORK_DIR}/elsewhere ${decoy})
    foreach(invocation ${prog} "'${links}/${prog}'")
      run_shell(${dir} ${record} "exec ${invocation} ${${prog}_args}" out)
      if(NOT out STREQUAL "${${prog}_out}")
        message(FATAL_ERROR "installed ${invocation} in ${dir}:\n${out}\nexpected:\n${${prog}_out}")
      endif()
    endforeach()
  endforeach()
endforeach()
message(STATUS "installed programs by name and through symlinks: ${wordenergy_out}")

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
