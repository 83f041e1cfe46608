# prismoth_embed(<target> <file>...): compiles the files into <target> as named raw-data
# resources. A resource's name is its file name without extension, in upper case.
function(prismoth_embed target)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND embed_resources "${out}" ${ARGN}
    DEPENDS embed_resources ${ARGN}
    COMMENT "Embedding resources into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()

file(GLOB PRISMOTH_RESOURCE_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/*")
