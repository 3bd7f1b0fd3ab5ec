# Fails when an include reaches up or across: a library includes only its own
# headers and the runtime's, and each tier of the runtime only its own and
# those below it (base <- db <- report <- ui <- reportctl <- testing). What a
# library needs of another it reaches by name through the runtime.
#   cmake -DROOT=<source root> -P check_tiers.cmake
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
# folder | the folders its includes may name
set(rules
  "runtime/base|runtime/base"
  "runtime/db|runtime/base,runtime/db"
  "runtime/report|runtime/base,runtime/db,runtime/report"
  "runtime/ui|runtime/base,runtime/db,runtime/report,runtime/ui"
  "runtime/reportctl|runtime/base,runtime/db,runtime/report,runtime/ui,runtime/reportctl"
  "core|runtime,core"
  "query|runtime,query"
  "custom|runtime,custom"
  "vargen|runtime,vargen"
  "pivot|runtime,pivot"
  "analysis|runtime,analysis")
set(faults "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  string(REPLACE "," ";" parts "${parts}")
  list(GET parts 0 folder)
  list(REMOVE_AT parts 0)
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" target "${line}")
      # Only paths from the source root name a tier; a bare name is a header
      # beside the file.
      if(NOT target MATCHES "/")
        continue()
      endif()
      set(allowed FALSE)
      foreach(below IN LISTS parts)
        string(LENGTH "${below}/" len)
        string(SUBSTRING "${target}" 0 ${len} head)
        if(head STREQUAL "${below}/")
          set(allowed TRUE)
        endif()
      endforeach()
      if(NOT allowed)
        file(RELATIVE_PATH rel "${ROOT}" "${source}")
        string(APPEND faults "${rel}: #include \"${target}\"\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "An include reaches up or into another library:\n${faults}")
endif()
