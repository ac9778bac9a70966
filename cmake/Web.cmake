# The web build: the program's logic compiled to WebAssembly with Debian's emscripten
# (scripts/build-web.sh, scripts/test.d/70-web.sh). The viewer runs on its page in a
# browser (src/platform/web/); the replay tool and the checks run under node.

# dunmarrow_node_program(TARGET): a program that node runs like any other: files through
# node's own file system, its exit status node's. Its WebAssembly is compiled before it
# starts: node's fetch, which the loader would try first, takes no file path.
function(dunmarrow_node_program target)
  target_link_options(${target} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                      -sWASM_ASYNC_COMPILATION=0)
endfunction()
