# Every project target calls virella_warnings(target). With VIRELLA_WERROR a warning fails the
# build, so the tree stays free of them.
function(virella_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(VIRELLA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
