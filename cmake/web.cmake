# The browser's build with emscripten, into SHIELDFALL_WEB_SITE: the page
# (web/, with shieldfall.js, shieldfall.wasm, the images, the licence and the
# third-party notices beside it), and node/shieldfall.js, the game's command
# line under node, for --verify.
set(SHIELDFALL_WEB_SITE ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the page and its files go")

# Both: the memory grows with the recordings read (and, in the page, those
# written into its memory file system).
set(web_link_options -sALLOW_MEMORY_GROWTH=1)

# The images are fetched into data/ of the memory file system (web/page.js):
# there is no installed folder to look in.
set_property(SOURCE src/platform/data_folder.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  SHIELDFALL_DATA_DIR_FROM_EXECUTABLE="" SHIELDFALL_INSTALLED_DATA_DIR="")

# The page's icon is the site's (icons/, beside index.html): the program
# carries none for its window.
target_sources(shieldfall_app PRIVATE src/app/web/no_window_icon.cpp)

add_executable(shieldfall_page src/app/web/page_main.cpp src/app/web/page_recording.cpp)
target_link_libraries(shieldfall_page PRIVATE shieldfall_app)
target_include_directories(shieldfall_page PRIVATE ${CMAKE_BINARY_DIR}/layers/app)
# The page's script (web/page.js) calls the game's functions that
# page_main.cpp exports and writes the images and the recordings it is given
# into the memory file system. The browser owns the loop (a frame at each
# display refresh), so main() returns and the runtime stays.
target_link_options(shieldfall_page PRIVATE ${web_link_options} -sENVIRONMENT=web
                    -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
                    "-sEXPORTED_RUNTIME_METHODS=['ccall','FS','addRunDependency','removeRunDependency']" -sEXIT_RUNTIME=0)
set_target_properties(shieldfall_page PROPERTIES OUTPUT_NAME shieldfall RUNTIME_OUTPUT_DIRECTORY ${SHIELDFALL_WEB_SITE})

# The command line of src/app/main.cpp under node, with the host's files
# (NODERAWFS) and its exit status. Node's loader would fetch() the .wasm by
# its path: it is compiled at once, from inside the one .js file.
add_executable(shieldfall_node src/app/main.cpp)
target_link_libraries(shieldfall_node PRIVATE shieldfall_app)
target_include_directories(shieldfall_node PRIVATE ${CMAKE_BINARY_DIR}/layers/app)
target_link_options(shieldfall_node PRIVATE ${web_link_options} -sENVIRONMENT=node -sNODERAWFS=1
                    -sWASM_ASYNC_COMPILATION=0 -sSINGLE_FILE=1 -sEXIT_RUNTIME=1)
set_target_properties(shieldfall_node PROPERTIES OUTPUT_NAME shieldfall
                      RUNTIME_OUTPUT_DIRECTORY ${SHIELDFALL_WEB_SITE}/node)

# The page's own files, its icons and the five images, as the page fetches them.
foreach(file IN ITEMS index.html page.js page.css)
  configure_file(web/${file} ${SHIELDFALL_WEB_SITE}/${file} COPYONLY)
endforeach()
file(GLOB web_images CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*.png)
foreach(image IN LISTS web_images)
  get_filename_component(name ${image} NAME)
  configure_file(${image} ${SHIELDFALL_WEB_SITE}/data/${name} COPYONLY)
endforeach()
foreach(size IN ITEMS 16 32 48 64 128 256)
  configure_file(packaging/icons/shieldfall-${size}.png ${SHIELDFALL_WEB_SITE}/icons/shieldfall-${size}.png COPYONLY)
endforeach()

# The licence and the notices of what shieldfall.js and shieldfall.wasm carry,
# beside the page, so that the site and its zip (scripts/package) hold them.
include(cmake/notices.cmake)
configure_file(LICENSE ${SHIELDFALL_WEB_SITE}/LICENSE COPYONLY)
write_notices(${SHIELDFALL_WEB_SITE}/THIRD-PARTY-NOTICES.txt ${web_notices})
