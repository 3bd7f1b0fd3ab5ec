# Turns text files into one C++ source with a string constant per file, so the
# library carries its SQL and dictionary without reading files at run time.
#   cmake -DOUTPUT=out.cpp -DINPUTS="a.sql;b.tsv" -P embed.cmake
# A file a/b/schema.sql becomes telvane_data::embedded::schema_sql.
set(code "// Generated from the files under data/sql; do not edit.\n")
string(APPEND code "#include \"data/embedded.h\"\n\nnamespace telvane_data::embedded {\n")
foreach(input IN LISTS INPUTS)
  get_filename_component(name "${input}" NAME)
  string(MAKE_C_IDENTIFIER "${name}" ident)
  file(READ "${input}" content)
  # Raw literals have a length limit in some compilers; split into pieces.
  string(LENGTH "${content}" len)
  string(APPEND code "const char* const ${ident} =\n")
  set(pos 0)
  while(pos LESS len)
    string(SUBSTRING "${content}" ${pos} 8000 piece)
    string(APPEND code "    R\"TELVANE_EMBED(${piece})TELVANE_EMBED\"\n")
    math(EXPR pos "${pos} + 8000")
  endwhile()
  if(len EQUAL 0)
    string(APPEND code "    \"\"\n")
  endif()
  string(APPEND code ";\n")
endforeach()
string(APPEND code "}  // namespace telvane_data::embedded\n")
file(WRITE "${OUTPUT}.tmp" "${code}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
