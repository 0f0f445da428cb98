# Compile flags shared by every target of the project: one INTERFACE target that all link.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_library(tarvune_flags INTERFACE)
target_compile_options(tarvune_flags INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  # The core's integer arithmetic wraps as specified; results must be reproducible.
  -fwrapv -ffp-contract=off
  # __FILE__ relative to the repository, and a build shareable through ccache across clones.
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
  -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=
)
target_compile_definitions(tarvune_flags INTERFACE
  $<$<CONFIG:Debug>:TARVUNE_DEBUG=1>
)

if(TARVUNE_SANITIZE)
  target_compile_options(tarvune_flags INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tarvune_flags INTERFACE -fsanitize=address,undefined)
endif()

# ThreadSanitizer cannot share a process with AddressSanitizer: a build folder of its own.
if(TARVUNE_TSAN)
  if(TARVUNE_SANITIZE)
    message(FATAL_ERROR "TARVUNE_TSAN and TARVUNE_SANITIZE exclude each other")
  endif()
  target_compile_options(tarvune_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tarvune_flags INTERFACE -fsanitize=thread)
endif()
