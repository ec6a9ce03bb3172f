# lystrel_check_includes(TARGET ALLOWED prefix... [FORBIDDEN prefix...] [NO_WIDGETS])
#
# Checks, before the target is compiled and again whenever one of its sources changes, that its
# sources include only headers of the layers it may use (see cmake/check_includes.cmake). Call
# it after the target's sources are listed.
function(lystrel_check_includes target)
  cmake_parse_arguments(ARG "NO_WIDGETS" "" "ALLOWED;FORBIDDEN" ${ARGN})
  get_target_property(listed ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  set(sources)
  foreach(source IN LISTS listed)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${folder}/${source})
    endif()
    if(source MATCHES "\\.(h|cpp)$" AND EXISTS ${source})
      list(APPEND sources ${source})
    endif()
  endforeach()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.stamp)
  list(JOIN ARG_ALLOWED "|" allowed)
  list(JOIN ARG_FORBIDDEN "|" forbidden)
  list(JOIN sources "|" joined)
  set(script ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=${target} "-DALLOWED=${allowed}" "-DFORBIDDEN=${forbidden}"
            -DNO_WIDGETS=${ARG_NO_WIDGETS} "-DSOURCES=${joined}" -DSTAMP=${stamp} -P ${script}
    DEPENDS ${sources} ${script}
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()
