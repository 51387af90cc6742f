# Compiler settings of the project.
#
# Warnings apply to every target; VOXKILN_WERROR (the test scripts) makes
# them errors. The output-critical settings live on the interface target
# voxkiln_exact_fp, which every engine library links, so that no consumer has
# to remember them: -ffp-contract=off keeps the compiler
# from fusing a multiply and an add (the engine's results are pinned to the
# bit, and a fused operation rounds once where the code rounds twice), and
# fast-math is never used for the same reason.
add_compile_options(-Wall -Wextra -Wshadow -Wconversion)
# Clang's -Wconversion also covers mixing signed and unsigned integers of one
# width, which GCC's leaves out for C++: the same set of warnings on both.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-Wno-sign-conversion)
endif()
if(VOXKILN_WERROR)
  add_compile_options(-Werror)
endif()

if(NOT TARGET voxkiln_exact_fp)
  add_library(voxkiln_exact_fp INTERFACE)
  target_compile_options(voxkiln_exact_fp INTERFACE -ffp-contract=off -fno-fast-math)
endif()

if(VOXKILN_SANITIZE)
  add_compile_options(-fsanitize=${VOXKILN_SANITIZE} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VOXKILN_SANITIZE})
endif()
