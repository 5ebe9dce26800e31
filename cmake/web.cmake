# The station's web page (web/): its npm packages installed from the lock
# file into the build directory, its files built into the program through
# the webpage unit, and its tests in a real browser (tests/web).
find_program(ROWA_NPM npm REQUIRED)
set(ROWA_WEB_BUILD ${CMAKE_BINARY_DIR}/web)
set(ROWA_WEB_STAMP ${ROWA_WEB_BUILD}/node_modules/.package-lock.json)
file(MAKE_DIRECTORY ${ROWA_WEB_BUILD})
add_custom_command(OUTPUT ${ROWA_WEB_STAMP}
  BYPRODUCTS ${ROWA_WEB_BUILD}/node_modules/uplot/dist/uPlot.iife.min.js ${ROWA_WEB_BUILD}/node_modules/uplot/dist/uPlot.min.css
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/package.json ${CMAKE_SOURCE_DIR}/web/package-lock.json ${ROWA_WEB_BUILD}
  COMMAND ${ROWA_NPM} ci --no-audit --no-fund --silent
  WORKING_DIRECTORY ${ROWA_WEB_BUILD}
  DEPENDS ${CMAKE_SOURCE_DIR}/web/package.json ${CMAKE_SOURCE_DIR}/web/package-lock.json
  COMMENT "npm packages of the web page" VERBATIM)

set(ROWA_WEB_OWN index.html station.js station.css favicon.svg)
list(TRANSFORM ROWA_WEB_OWN PREPEND ${CMAKE_SOURCE_DIR}/web/ OUTPUT_VARIABLE ROWA_WEB_DEPENDS)
set(ROWA_WEB_FILES
  /=${CMAKE_SOURCE_DIR}/web/index.html
  /station.js=${CMAKE_SOURCE_DIR}/web/station.js
  /station.css=${CMAKE_SOURCE_DIR}/web/station.css
  /favicon.svg=${CMAKE_SOURCE_DIR}/web/favicon.svg
  /uPlot.iife.min.js=${ROWA_WEB_BUILD}/node_modules/uplot/dist/uPlot.iife.min.js
  /uPlot.min.css=${ROWA_WEB_BUILD}/node_modules/uplot/dist/uPlot.min.css)
list(JOIN ROWA_WEB_FILES "|" ROWA_WEB_ASSETS)
set(ROWA_WEB_SOURCE ${CMAKE_BINARY_DIR}/generated/webpage/assets_data.cpp)
add_custom_command(OUTPUT ${ROWA_WEB_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DASSETS=${ROWA_WEB_ASSETS} -DOUT=${ROWA_WEB_SOURCE} -P ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cmake
  DEPENDS ${ROWA_WEB_STAMP} ${ROWA_WEB_DEPENDS} ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cmake
  COMMENT "web page built into the station" VERBATIM)
