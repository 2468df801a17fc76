# The page of physim --html in a real browser: Debian's chromium, headless, loads the page of an
# example at frame STEPS ("#step=N"), and the test reads back the page's own frame counter, takes a screenshot that must show something (PNG_CONTENT), and finds no error on the
# page or in the browser's console. scripts/setup installs chromium.
cmake_policy(VERSION 3.25)
find_program(CHROMIUM chromium NO_CACHE)
if(NOT CHROMIUM)
  message(FATAL_ERROR "no chromium on the PATH: scripts/setup installs Debian's chromium")
endif()
set(dir "${CMAKE_CURRENT_BINARY_DIR}/page_test")
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}")
execute_process(COMMAND "${PHYSIM}" --diagnostics=off --html "${dir}/page.html" "${SCRIPT}"
                WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status ERROR_VARIABLE errors
                OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "physim --html failed (${status}):\n${errors}")
endif()
file(READ "${dir}/page.html" page)
# (The page's tests in chromium also fail on any request the page makes.)
if(page MATCHES "<script[^>]* src=|<link[^>]* href=|<img[^>]* src=|url\\(")
  message(FATAL_ERROR "the page reaches outside itself (an external script, style or image)")
endif()
set(browser "${CHROMIUM}" --headless --no-sandbox --disable-gpu --no-first-run
    --user-data-dir=${dir}/profile --window-size=1000,800 --enable-logging=stderr --v=0)
set(url "file://${dir}/page.html#step=${STEPS}")
execute_process(COMMAND ${browser} --dump-dom "${url}" OUTPUT_VARIABLE dom ERROR_VARIABLE log
                RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "chromium failed (${status}):\n${log}")
endif()
set(shown "${STEPS}")
if(NOT dom MATCHES "<span id=\"frame\">frame ${shown} of ([0-9]+)</span>")
  string(REGEX MATCH "<span id=\"frame\">[^<]*</span>" counter "${dom}")
  message(FATAL_ERROR "after ${STEPS} steps the page's frame counter reads '${counter}', not "
                      "frame ${shown} of its frames")
endif()
if(NOT dom MATCHES "<pre id=\"errors\"></pre>")
  string(REGEX MATCH "<pre id=\"errors\">[^<]*</pre>" shown_errors "${dom}")
  message(FATAL_ERROR "the page reports errors: ${shown_errors}")
endif()
execute_process(COMMAND ${browser} --screenshot=${dir}/page.png "${url}"
                ERROR_VARIABLE shot_log RESULT_VARIABLE status TIMEOUT 120)
string(APPEND log "${shot_log}")
# Console messages of the page are logged as "CONSOLE(LINE)"; an uncaught error or a console
# error would show there.
string(REGEX MATCHALL "[^\n]*CONSOLE[^\n]*" console "${log}")
if(console)
  message(FATAL_ERROR "the browser's console has messages:\n${console}")
endif()
if(NOT EXISTS "${dir}/page.png")
  message(FATAL_ERROR "chromium wrote no screenshot (${status}):\n${shot_log}")
endif()
execute_process(COMMAND "${PNG_CONTENT}" "${dir}/page.png" OUTPUT_VARIABLE content
                RESULT_VARIABLE blank)
if(NOT blank EQUAL 0)
  message(FATAL_ERROR "the screenshot ${dir}/page.png is blank: ${content}")
endif()
message(STATUS "frame ${shown} of ${CMAKE_MATCH_1}; screenshot: ${content}")
