# cmake -DPATHS="dir;file;..." -P CheckBoardChance.cmake
# Fails on any draw of chance or reading of time in the sources that does not
# go through the board's seeded RandomObject, the engine's random hub or the
# engine's clock, so a pinned replay stays pinned.
set(_patterns
  "(^|[^>.:A-Za-z0-9_])s?rand[ ]*\\("
  "std::s?rand[ ]*\\("
  "(^|[^>.A-Za-z0-9_])[sdlmj]?rand48[ ]*\\("
  "random_device|mt19937|minstd_rand|default_random_engine|ranlux|knuth_b|arc4random|getrandom"
  "(^|[^>.:A-Za-z0-9_])(std::)?time[ ]*\\("
  "(^|[^>.:A-Za-z0-9_])clock[ ]*\\(|std::clock[ ]*\\("
  "chrono|<ctime>|<time\\.h>|gettimeofday|clock_gettime")
set(_files)
foreach(_path ${PATHS})
  if(IS_DIRECTORY ${_path})
    file(GLOB_RECURSE _found ${_path}/*.h ${_path}/*.cpp)
    list(APPEND _files ${_found})
  else()
    list(APPEND _files ${_path})
  endif()
endforeach()
if(NOT _files)
  message(FATAL_ERROR "no sources in ${PATHS}")
endif()
set(_escapes 0)
foreach(_file ${_files})
  file(STRINGS ${_file} _lines)
  set(_n 0)
  foreach(_line IN LISTS _lines)
    math(EXPR _n "${_n} + 1")
    string(REGEX REPLACE "//.*$" "" _code "${_line}")
    foreach(_pattern ${_patterns})
      if(_code MATCHES "${_pattern}")
        message("${_file}:${_n}: a draw or a time outside the pinned sources: ${_line}")
        math(EXPR _escapes "${_escapes} + 1")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()
if(_escapes GREATER 0)
  message(FATAL_ERROR "${_escapes} line(s) escape a pinned replay")
endif()
