# Runs `inspect board N 0` for the demo levels 1 to LEVELS and fails unless
# every tile view it names (LAYER:CLASS/KIND) has the class its kind is drawn
# by. INSPECT is the program, ASSETS the compiled demo data. The collect floors
# (121 to 126) have no class of their own: the plain base draws them.
set(_classes
  "1 1 TileAnimal" "6 6 TileBackground" "7 7 TileLocker" "8 8 TileRabbit" "9 9 TileRabbitHat"
  "11 12 TilePortal" "13 15 TileCoin" "41 43 TileCoin" "16 16 TileLift" "17 17 TileDeskLamp"
  "18 22 TileSnow" "23 23 TileButterfly" "24 24 TileExplorePower" "25 28 TileWall"
  "31 32 TileFurball" "33 33 TileSpider" "34 34 TileCrystal" "36 36 TilePoison"
  "45 47 TileDigJewel" "51 51 TilePoisonBottle" "52 53 TileConveyorPortal" "54 55 TileMissile"
  "56 56 TileWrap" "57 57 TileBird" "65 69 TileAddStep" "81 83 TileMagicLamp" "84 84 TileChameleon"
  "85 85 TileBattery" "86 87 TileWormHole" "90 94 TileIce" "103 103 TileGoldFloor"
  "107 107 TileDandelion" "111 116 TileDyeFloor" "130 141 TileConveyorFloor" "150 151 TileFlipFloor"
  "160 160 TileHoneyPuddle" "161 161 TileHoneyJar" "170 172 TileFence" "180 182 TileFence"
  "190 192 TileFence" "200 202 TileFence" "211 216 TileRafflesia" "220 221 TileExploreHero"
  "222 223 TileExplorePoint" "224 225 TileExploreFlag" "230 241 TileExploreRoad" "250 253 TileRock"
  "260 268 TileTarot" "281 284 TileChest" "331 334 TileChest" "286 289 TileBanger" "291 291 TileCrown"
  "121 126 TileSprite" "301 301 TileMoss" "320 325 TileGun" "335 335 TileCrystalBottle")

set(_failures "")
set(_seen "")
foreach(_level RANGE 1 ${LEVELS})
  execute_process(COMMAND ${INSPECT} --assets ${ASSETS} board ${_level} 0
    OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    string(APPEND _failures "level ${_level}: exit code ${_rc}\n${_err}\n")
    continue()
  endif()
  string(REGEX MATCHALL " [0-9]+:[A-Za-z]+/[0-9]+" _views "${_out}")
  if(NOT _views)
    string(APPEND _failures "level ${_level}: no tile views\n")
  endif()
  list(REMOVE_DUPLICATES _views)
  foreach(_view IN LISTS _views)
    string(REGEX REPLACE "^ [0-9]+:([A-Za-z]+)/([0-9]+)$" "\\1;\\2" _pair "${_view}")
    list(GET _pair 0 _class)
    list(GET _pair 1 _kind)
    set(_want "")
    foreach(_row IN LISTS _classes)
      string(REPLACE " " ";" _row "${_row}")
      list(GET _row 0 _first)
      list(GET _row 1 _last)
      if(_kind GREATER_EQUAL _first AND _kind LESS_EQUAL _last)
        list(GET _row 2 _want)
        break()
      endif()
    endforeach()
    if(_want STREQUAL "")
      string(APPEND _failures "level ${_level}: kind ${_kind} (${_class}) is no board element\n")
    elseif(NOT _class STREQUAL _want)
      string(APPEND _failures "level ${_level}: kind ${_kind} drawn by ${_class}, not ${_want}\n")
    endif()
    list(APPEND _seen "${_kind}")
  endforeach()
endforeach()
if(_failures)
  message(FATAL_ERROR "${_failures}")
endif()
list(REMOVE_DUPLICATES _seen)
list(SORT _seen COMPARE NATURAL)
string(REPLACE ";" " " _seen "${_seen}")
message(STATUS "kinds drawn on ${LEVELS} levels: ${_seen}")
