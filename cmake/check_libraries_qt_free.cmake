# Fails when a library of the system reaches into the toolkit: a Qt header, or
# a call of a window's or control's widget()/client(). The runtime owns the
# look; the libraries speak only its API.
#   cmake -DROOT=<source root> -P check_libraries_qt_free.cmake
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
set(folders core query custom vargen pivot analysis)
set(faults "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp"
       "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.cc")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines)
    set(n 0)
    foreach(line IN LISTS lines)
      math(EXPR n "${n} + 1")
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]Q"
         OR line MATCHES "(\\.|->)(widget|client)[ \t]*\\(\\)"
         OR line MATCHES "(^|[^A-Za-z0-9_.>:])(widget|client)[ \t]*\\(\\)[ \t]*(->|\\.|\\))")
        file(RELATIVE_PATH rel "${ROOT}" "${source}")
        string(STRIP "${line}" shown)
        string(APPEND faults "${rel}:${n}: ${shown}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Qt reached from a library (use the runtime's properties):\n${faults}")
endif()
