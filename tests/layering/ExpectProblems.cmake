# Runs the layering check on a tree with planted faults and compares what it reports with the
# expected lines: each fault must be reported, and nothing else.
#   cmake -DCHECK=<CheckLayering.cmake> -DSOURCE_DIR=<tree> -DEXPECTED=<file> -P ExpectProblems.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -P ${CHECK}
                RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
message(NOTICE "${_out}${_err}")
if(_result EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with planted faults")
endif()

string(REPLACE "\n" ";" _lines "${_out}${_err}")
list(FILTER _lines INCLUDE REGEX "^src/")
file(STRINGS ${EXPECTED} _expected)

set(_missing ${_expected})
list(REMOVE_ITEM _missing ${_lines})
set(_unexpected ${_lines})
list(REMOVE_ITEM _unexpected ${_expected})
foreach(_line IN LISTS _missing)
    message(NOTICE "not reported: ${_line}")
endforeach()
foreach(_line IN LISTS _unexpected)
    message(NOTICE "reported but not planted: ${_line}")
endforeach()
if(_missing OR _unexpected)
    message(FATAL_ERROR "the check's report differs from ${EXPECTED}")
endif()
