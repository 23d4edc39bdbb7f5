# add_layer(NAME SOURCES files... BELOW layers...): the library shieldfall_NAME of the
# sources in src/NAME/, linking the layers below it. A layer compiles against an include
# root of its own in the build, which holds links to src/NAME and to the folders of the
# layers below it and to nothing else: an include of a higher layer's header
# ("render/frame.h" from sim/) fails to build. BELOW lists every layer whose headers the
# layer's own headers reach, the lower layers' lower layers included.
function(add_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "SOURCES;BELOW")
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  foreach(seen IN ITEMS ${name} ${layer_BELOW})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${seen} ${root}/${seen} SYMBOLIC)
  endforeach()
  add_library(shieldfall_${name} STATIC ${layer_SOURCES})
  target_include_directories(shieldfall_${name} PRIVATE ${root})
  # __FILE__ names a header reached through the links as src/... too.
  target_compile_options(shieldfall_${name} PRIVATE "-fmacro-prefix-map=${root}/=src/")
  foreach(below IN LISTS layer_BELOW)
    target_link_libraries(shieldfall_${name} PUBLIC shieldfall_${below})
  endforeach()
  # The graph as these calls make it, for the layering tests (tests/CMakeLists.txt).
  set_property(GLOBAL APPEND PROPERTY SHIELDFALL_LAYERS ${name})
  set_property(GLOBAL PROPERTY SHIELDFALL_LAYER_BELOW_${name} ${layer_BELOW})
endfunction()
