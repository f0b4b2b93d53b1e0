# Every project target calls virella_warnings(target).
function(virella_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
