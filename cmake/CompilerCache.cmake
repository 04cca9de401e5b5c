# Compiles through ccache where it is installed (TESSARINE_COMPILER_CACHE=OFF leaves it out). The
# cache lies outside the build folder (ccache's own, ~/.cache/ccache), so a clean clone built again
# compiles only what changed. Paths below the repository are hashed relative to it and __FILE__ is
# written relative to it, so clones in other folders share the cache: nothing the compiler sees may
# name the clone's folder (test programs ask TestPaths.h for their folders at run time).
option(TESSARINE_COMPILER_CACHE "Compile through ccache where it is installed" ON)
find_program(TESSARINE_CCACHE ccache)
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
if(TESSARINE_COMPILER_CACHE AND TESSARINE_CCACHE)
  set(launcher env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true ${TESSARINE_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  message(STATUS "Compiler cache: ${TESSARINE_CCACHE}")
endif()
