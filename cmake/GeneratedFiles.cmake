# nuvato_write_file(<file> <content>)
# Writes a file that configuring generates, but only when its content changes: a file
# written again with the same text would make everything built from it out of date, and
# every configure would relink the programs that use it.
function(nuvato_write_file file content)
  # The content is substituted as one value and not scanned again, so "@", "${" and
  # "#cmakedefine" in it stay as they are.
  file(CONFIGURE OUTPUT "${file}" CONTENT "@content@" @ONLY)
endfunction()
