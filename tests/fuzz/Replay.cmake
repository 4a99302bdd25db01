# The fuzz targets' seed corpora replayed as ordinary unit tests: each target is
# built with a plain main() that feeds it every seed once, so a seed that
# crashes a parser fails the suite (and the sanitizer build reports it).
function(velmaris_add_replay name source library)
  add_executable(replay_${name} ${CMAKE_CURRENT_LIST_DIR}/${source} ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
  target_link_libraries(replay_${name} PRIVATE ${library})
  add_test(NAME fuzz_replay.${name} COMMAND replay_${name} ${ARGN})
  set_tests_properties(fuzz_replay.${name} PROPERTIES
    LABELS unit TIMEOUT 120 ENVIRONMENT "SDL_VIDEODRIVER=dummy")
endfunction()

velmaris_add_replay(loadmap fuzz_loadmap.cpp velmaris_app
  ${CMAKE_CURRENT_LIST_DIR}/corpus/loadmap ${CMAKE_SOURCE_DIR}/tests/io/data)
velmaris_add_replay(mapreader fuzz_mapreader.cpp velmaris_io ${CMAKE_CURRENT_LIST_DIR}/corpus/mapreader
  ${CMAKE_CURRENT_LIST_DIR}/corpus/loadmap ${CMAKE_SOURCE_DIR}/tests/io/data)
target_include_directories(replay_mapreader PRIVATE ${CMAKE_SOURCE_DIR}/tests/io)
target_link_libraries(replay_mapreader PRIVATE corekit)
velmaris_add_replay(mo fuzz_mo.cpp corekit ${CMAKE_CURRENT_LIST_DIR}/corpus/mo)
velmaris_add_replay(screenplay fuzz_screenplay.cpp corekitgui ${CMAKE_CURRENT_LIST_DIR}/corpus/screenplay)
