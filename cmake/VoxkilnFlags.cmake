# Compiler settings shared by every target of the project.
#
# -ffp-contract=off keeps the compiler from fusing a multiply and an add: the
# engine's results are pinned to the bit, and a fused operation rounds once
# where the code rounds twice. Fast-math is never used for the same reason.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

if(VOXKILN_SANITIZE)
  add_compile_options(-fsanitize=${VOXKILN_SANITIZE} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VOXKILN_SANITIZE})
endif()
