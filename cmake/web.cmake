# The station's web page (web/): its npm packages installed from the lock
# file into the build directory, its files built into the program through
# the webpage unit, and its tests in a real browser (tests/web).
find_program(ROWA_NPM npm REQUIRED)
set(ROWA_WEB_BUILD ${CMAKE_BINARY_DIR}/web)
set(ROWA_WEB_STAMP ${ROWA_WEB_BUILD}/node_modules/.package-lock.json)
add_custom_command(OUTPUT ${ROWA_WEB_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ROWA_WEB_BUILD}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/package.json ${CMAKE_SOURCE_DIR}/web/package-lock.json ${ROWA_WEB_BUILD}
  COMMAND ${ROWA_NPM} ci --no-audit --no-fund --loglevel=error
  WORKING_DIRECTORY ${ROWA_WEB_BUILD}
  DEPENDS ${CMAKE_SOURCE_DIR}/web/package.json ${CMAKE_SOURCE_DIR}/web/package-lock.json
  COMMENT "npm packages of the web page" VERBATIM)

set(ROWA_WEB_FILES
  /=${CMAKE_SOURCE_DIR}/web/index.html
  /station.js=${CMAKE_SOURCE_DIR}/web/station.js
  /station.css=${CMAKE_SOURCE_DIR}/web/station.css
  /uPlot.iife.min.js=${ROWA_WEB_BUILD}/node_modules/uplot/dist/uPlot.iife.min.js
  /uPlot.min.css=${ROWA_WEB_BUILD}/node_modules/uplot/dist/uPlot.min.css)
set(ROWA_WEB_DEPENDS ${ROWA_WEB_STAMP})
foreach(pair ${ROWA_WEB_FILES})
  string(REGEX REPLACE "^[^=]*=" "" file "${pair}")
  if(file MATCHES "^${CMAKE_SOURCE_DIR}")
    list(APPEND ROWA_WEB_DEPENDS ${file})
  endif()
endforeach()
list(JOIN ROWA_WEB_FILES "|" ROWA_WEB_ASSETS)
set(ROWA_WEB_SOURCE ${CMAKE_BINARY_DIR}/generated/webpage/assets_data.cpp)
add_custom_command(OUTPUT ${ROWA_WEB_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DASSETS=${ROWA_WEB_ASSETS} -DOUT=${ROWA_WEB_SOURCE} -P ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cmake
  DEPENDS ${ROWA_WEB_DEPENDS} ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cmake
  COMMENT "web page built into the station" VERBATIM)
