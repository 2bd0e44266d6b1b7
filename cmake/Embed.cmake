# Embeds files into a target as read-only bytes, through an assembler .incbin,
# so that megabytes of data cost no compile time. Each file gets the symbols
# kemrit_<symbol>_begin and kemrit_<symbol>_end (a NUL byte follows the end);
# src/common/embedded.h reads them as a std::string_view.
function(kemrit_embed target symbol file)
  get_filename_component(abs "${file}" ABSOLUTE)
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.S")
  file(WRITE "${asm}.in"
    "    .section .rodata.kemrit_${symbol},\"a\",@progbits\n"
    "    .balign 16\n"
    "    .global kemrit_${symbol}_begin\n"
    "    .global kemrit_${symbol}_end\n"
    "kemrit_${symbol}_begin:\n"
    "    .incbin \"${abs}\"\n"
    "kemrit_${symbol}_end:\n"
    "    .byte 0\n"
    "    .section .note.GNU-stack,\"\",@progbits\n")
  configure_file("${asm}.in" "${asm}" COPYONLY)
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${abs}")
  target_sources(${target} PRIVATE "${asm}")
endfunction()
