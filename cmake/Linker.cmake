# Links with mold, else lld, where the toolchain can use them: they link the test programs and
# shared libraries several times faster than the default linker. TESSARINE_LINKER names one
# ("mold", "lld", "bfd", "gold") or "default" for the compiler's own choice.
include(CheckLinkerFlag)
set(TESSARINE_LINKER "" CACHE STRING "Linker to use (mold, lld, ...); empty: the fastest one available")
if(NOT TESSARINE_LINKER)
  foreach(candidate mold lld)
    check_linker_flag(CXX "-fuse-ld=${candidate}" TESSARINE_HAVE_LINKER_${candidate})
    if(TESSARINE_HAVE_LINKER_${candidate})
      set(TESSARINE_LINKER ${candidate} CACHE STRING "Linker to use (mold, lld, ...); empty: the fastest one available" FORCE)
      break()
    endif()
  endforeach()
endif()
if(TESSARINE_LINKER AND NOT TESSARINE_LINKER STREQUAL "default")
  add_link_options(-fuse-ld=${TESSARINE_LINKER})
endif()
message(STATUS "Linker: ${TESSARINE_LINKER}")
