# Writes the desktop entry at install time, when the prefix is known (`cmake --install
# --prefix DIR` may name another than the configured one). Exec and TryExec name the installed
# program by its absolute path, so that the entry starts it whether or not its folder is on PATH.
#
# Set before: LYSTREL_DESKTOP_IN (the template), LYSTREL_DESKTOP_OUT, LYSTREL_BINDIR (relative to
# the prefix, or absolute).
if(IS_ABSOLUTE "${LYSTREL_BINDIR}")
  set(program "${LYSTREL_BINDIR}/lystrel")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${LYSTREL_BINDIR}/lystrel")
endif()

# Exec is a command line: a path with a reserved character is quoted, with ", `, $ and \ escaped
# inside the quotes; a "%" is doubled (it starts a field code). Then, as in every string value
# of the file, each backslash is written as two.
set(exec "${program}")
string(REPLACE "%" "%%" exec "${exec}")
if(program MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" LYSTREL_EXEC "${exec}")
string(REPLACE "\\" "\\\\" LYSTREL_TRYEXEC "${program}")
configure_file("${LYSTREL_DESKTOP_IN}" "${LYSTREL_DESKTOP_OUT}" @ONLY)
