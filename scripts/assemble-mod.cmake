# Assembles the game-side mod into DEST/WardmereBridge and zips it as DEST/WardmereBridge.zip.
# One folder serves both game builds: 41 reads mod.info and media/, 42 reads 42/mod.info and
# common/media/.
# Usage: cmake -DSOURCE=<repository>/game -DDEST=<folder> -P assemble-mod.cmake
foreach(required SOURCE DEST)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "assemble-mod: ${required} is not set")
  endif()
endforeach()
set(mod "${DEST}/WardmereBridge")
file(REMOVE_RECURSE "${mod}" "${DEST}/WardmereBridge.zip")
file(MAKE_DIRECTORY "${mod}/42" "${mod}/common")
file(COPY "${SOURCE}/mod.info" "${SOURCE}/media" DESTINATION "${mod}")
file(COPY "${SOURCE}/mod.info" DESTINATION "${mod}/42")
file(COPY "${SOURCE}/media" DESTINATION "${mod}/common")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf WardmereBridge.zip --format=zip WardmereBridge
                WORKING_DIRECTORY "${DEST}" RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "assemble-mod: zip failed")
endif()
