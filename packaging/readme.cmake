# The README as it reads where it is installed, beside no source tree: the
# picture (doc/editor.svg) is left out, and a link to a file of the source
# tree keeps only its text.
function(keldoran_installed_readme source output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} readme)
  string(REGEX REPLACE "(^|\n)!\\[[^]\n]*\\]\\([^)\n]*\\)\n+" "\\1" readme "${readme}")
  # A link's target without a scheme (https:) is a file beside the source.
  string(REGEX REPLACE "\\[([^]\n]*)\\]\\([^):\n]*\\)" "\\1" readme "${readme}")
  # Written only when it changes, as configure_file does.
  set(written "")
  if(EXISTS ${output})
    file(READ ${output} written)
  endif()
  if(NOT written STREQUAL readme)
    file(WRITE ${output} "${readme}")
  endif()
endfunction()
