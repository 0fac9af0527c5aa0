# Renders the manual page as one HTML page, with groff's HTML output, for the
# Windows zip: the page's Windows words (the register windows set to 1).
# grohtml would draw a tbl table as a picture through Ghostscript, so the page
# has none.
# Variables: GROFF, PAGE (the configured manual page), OUTPUT.
file(READ "${PAGE}" page)
if(page MATCHES "\n\\.TS\n")
  message(FATAL_ERROR "${PAGE} holds a tbl table, which groff's HTML output draws as a picture")
endif()
execute_process(COMMAND "${GROFF}" -man -Thtml -ww -rwindows=1 "${PAGE}"
  OUTPUT_VARIABLE html ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff -Thtml failed on ${PAGE}: ${errors}")
endif()
# The same page from the same sources, whenever it is made.
string(REGEX REPLACE "<!-- CreationDate: [^\n]*-->\n" "" html "${html}")
# grohtml leaves out the page's header and footer: the version and date from
# .TH go under the title instead.
if(page MATCHES "(^|\n)\\.TH [^ ]+ [^ ]+ ([^ \n]+) \"([^\"\n]*)\"")
  set(edition "${CMAKE_MATCH_3}, ${CMAKE_MATCH_2}")
  string(REGEX REPLACE "<title>([^<]*)</title>" "<title>\\1 (${edition})</title>" html "${html}")
  string(REGEX REPLACE "(<h1 [^>]*>[^<]*</h1>\n)" "\\1<p align=\"center\">${edition}</p>\n" html "${html}")
endif()
file(WRITE "${OUTPUT}" "${html}")
