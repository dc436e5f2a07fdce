# Runs CMD (a ;-list) and fails unless its standard output holds a line
# matching each regular expression of PATTERNS (a ;-list).
execute_process(COMMAND ${CMD} OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "exit code ${_rc}\n${_err}\n${_out}")
endif()
foreach(_pattern IN LISTS PATTERNS)
  if(NOT _out MATCHES "${_pattern}")
    message(FATAL_ERROR "no line matches '${_pattern}' in:\n${_out}")
  endif()
endforeach()
