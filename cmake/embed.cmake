# morvo_embed(<target> <file> <namespace::symbol>)
# Compiles <file> into <target> as `extern const std::string_view <symbol>` (the exact bytes).
function(morvo_embed target file symbol)
  get_filename_component(abs "${file}" ABSOLUTE)
  string(REPLACE "::" "_" stem "${symbol}")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${stem}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/embed.py "${abs}" "${symbol}" "${out}"
    DEPENDS "${abs}" ${PROJECT_SOURCE_DIR}/tools/embed.py
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
