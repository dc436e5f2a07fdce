# Every outside library comes in as an imported target with SYSTEM includes,
# so its warnings stay its own.
find_package(Threads REQUIRED)
find_package(PNG REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(tinyxml2 CONFIG REQUIRED)

find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
add_library(dep_rapidjson INTERFACE)
target_include_directories(dep_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR})
target_compile_definitions(dep_rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)

find_path(HTTPLIB_INCLUDE_DIR httplib.h)
add_library(dep_httplib INTERFACE)
if(HTTPLIB_INCLUDE_DIR)
  target_include_directories(dep_httplib SYSTEM INTERFACE ${HTTPLIB_INCLUDE_DIR})
endif()
target_link_libraries(dep_httplib INTERFACE Threads::Threads)
# Debian ships cpp-httplib compiled: the header needs the library and the
# feature macros it was built with (they change the classes' layout).
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
  if(HTTPLIB_FOUND)
    target_link_libraries(dep_httplib INTERFACE PkgConfig::HTTPLIB)
  endif()
endif()

foreach(tgt PNG::PNG CURL::libcurl SQLite::SQLite3 tinyxml2::tinyxml2)
  get_target_property(_inc ${tgt} INTERFACE_INCLUDE_DIRECTORIES)
  if(_inc)
    set_target_properties(${tgt} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_inc}")
  endif()
endforeach()

if(GAME_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(GAME_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
