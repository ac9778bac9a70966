# The web build: the program's logic compiled to WebAssembly with Debian's emscripten
# (scripts/build-web.sh, scripts/test.d/70-web.sh). The viewer runs on its page in a
# browser (src/platform/web/); the replay tool and the checks run under node.

# DUNMARROW_WEB_SIMD: every program built with WebAssembly SIMD (128-bit lanes), where the
# terrain cast runs its four-lane kind; without it the programs draw with the plain
# twins. scripts/build-web.sh makes both builds; the viewer of the SIMD build is
# dunmarrow-simd.js, which the page loads where the browser validates SIMD.
option(DUNMARROW_WEB_SIMD "Build the web programs with WebAssembly SIMD" OFF)
if(DUNMARROW_WEB_SIMD)
  add_compile_options(-msimd128)
endif()

# Pictures and maps up to the largest the viewer flies (src/base/world.h): memory grows as
# the start needs it.
add_link_options(-sALLOW_MEMORY_GROWTH=1)

# dunmarrow_page_program(TARGET): a program for a page in a browser. Asyncify lets it
# wait for the browser's promises (the pictures it fetches and decodes) and give the
# browser its turn from inside its own loop.
function(dunmarrow_page_program target)
  target_link_options(${target} PRIVATE -sENVIRONMENT=web -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536)
endfunction()

# dunmarrow_catches_exceptions(TARGET): C++ exceptions caught in TARGET's code as on the
# other builds (the command line's parser answers --help, --version and a refusal with
# one); emscripten catches none unless the compile and the link both ask for it. The link
# option reaches every program that links TARGET.
function(dunmarrow_catches_exceptions target)
  target_compile_options(${target} PRIVATE -fexceptions)
  target_link_options(${target} PUBLIC -fexceptions)
endfunction()

# dunmarrow_node_program(TARGET): a program that node runs like any other: files through
# node's own file system, its exit status node's, exceptions caught. Its WebAssembly is
# compiled before it starts: node's fetch, which the loader would try first, takes no
# file path.
function(dunmarrow_node_program target)
  target_link_options(${target} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                      -sWASM_ASYNC_COMPILATION=0)
  dunmarrow_catches_exceptions(${target})
endfunction()
