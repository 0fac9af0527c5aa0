# Renders the manual page as one HTML page, with groff's HTML output, for the
# Windows zip. grohtml draws tbl's tables as pictures through Ghostscript, so
# the page's table is first set as tab-aligned lines, which grohtml writes as
# an HTML table.
# Variables: GROFF, PAGE (the configured manual page), OUTPUT.
file(READ "${PAGE}" page)
string(FIND "${page}" "\n.TS\n" begin)
string(FIND "${page}" "\n.TE\n" end)
if(begin GREATER -1 AND end GREATER begin)
  math(EXPR rows_start "${begin} + 5")
  math(EXPR rows_length "${end} - ${rows_start} + 1")
  string(SUBSTRING "${page}" ${rows_start} ${rows_length} rows)
  # The table's options and format end at its first line ending in a full stop.
  string(REGEX REPLACE "^([^\n]*[^.\n]\n)*[^\n]*\\.\n" "" rows "${rows}")
  string(SUBSTRING "${page}" 0 ${begin} before)
  math(EXPR after_start "${end} + 4")
  string(SUBSTRING "${page}" ${after_start} -1 after)
  # Tab stops past the widest entry of each column; grohtml keeps the first
  # line of such a block out of its table, hence the empty one.
  set(page "${before}\n.nf\n.ta 12n 30n 56n\n\\&\n${rows}.fi\n${after}")
endif()
file(WRITE "${OUTPUT}.man" "${page}")
execute_process(COMMAND "${GROFF}" -man -Thtml -ww "${OUTPUT}.man"
  OUTPUT_VARIABLE html ERROR_VARIABLE errors RESULT_VARIABLE status)
file(REMOVE "${OUTPUT}.man")
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff -Thtml failed on ${PAGE}: ${errors}")
endif()
# The same page from the same sources, whenever it is made.
string(REGEX REPLACE "<!-- CreationDate: [^\n]*-->\n" "" html "${html}")
# grohtml leaves out the page's header and footer: the version and date from
# .TH go under the title instead.
if(page MATCHES "\n\\.TH [^ ]+ [^ ]+ ([^ \n]+) \"([^\"\n]*)\"")
  set(edition "${CMAKE_MATCH_2}, ${CMAKE_MATCH_1}")
  string(REGEX REPLACE "<title>([^<]*)</title>" "<title>\\1 (${edition})</title>" html "${html}")
  string(REGEX REPLACE "(<h1 [^>]*>[^<]*</h1>\n)" "\\1<p align=\"center\">${edition}</p>\n" html "${html}")
endif()
file(WRITE "${OUTPUT}" "${html}")
