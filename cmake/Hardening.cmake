# Hardened builds, with the flags Debian's dpkg-buildflags gives a package
# built with hardening=+all: the stack protector, stack clash protection,
# control-flow protection, position-independent executables, a read-only
# relocation table bound at start (full RELRO, -z now), and _FORTIFY_SOURCE
# (level 3 where the compiler has __builtin_dynamic_object_size, else 2).
# They go to every target of the build, the tools and tests included.
#
# Every build type gets them but one: _FORTIFY_SOURCE only where the code is
# optimised (Release, RelWithDebInfo, MinSizeRel; the C library's checks need
# the optimiser, and an -O0 build would only warn), and never with
# AddressSanitizer, whose own checks of the same functions the fortified ones
# would go around. The others cost a Debug build nothing in debugging: no
# variable is optimised away, and the debugger steps as before.
option(PENDALO_HARDENING "Build with the hardening flags of Debian packages" ON)
if(NOT PENDALO_HARDENING OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(OUTPUT_VARIABLE _pie_output LANGUAGES CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
  message(WARNING "The linker makes no position-independent executables: ${_pie_output}")
endif()

foreach(_flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "PENDALO_CXX_HAS${_flag}" _has)
  check_cxx_compiler_flag(${_flag} ${_has})
  if(${_has})
    add_compile_options(${_flag})
  endif()
endforeach()

if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=([^ ]*,)?address")
  message(STATUS "AddressSanitizer build: without _FORTIFY_SOURCE")
else()
  check_cxx_source_compiles([=[
#if !defined(__has_builtin) || !__has_builtin(__builtin_dynamic_object_size)
#error no dynamic object size
#endif
int main() { return 0; }
]=] PENDALO_CXX_HAS_DYNAMIC_OBJECT_SIZE)
  if(PENDALO_CXX_HAS_DYNAMIC_OBJECT_SIZE)
    set(_fortify 3)
  else()
    set(_fortify 2)
  endif()
  # An earlier definition (a distribution's default flags) gives way to ours.
  set(_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options("$<${_optimised}:-U_FORTIFY_SOURCE>"
                      "$<${_optimised}:-D_FORTIFY_SOURCE=${_fortify}>")
endif()

check_linker_flag(CXX "LINKER:-z,relro,-z,now" PENDALO_LINKER_HAS_RELRO_NOW)
if(PENDALO_LINKER_HAS_RELRO_NOW)
  add_link_options("LINKER:-z,relro,-z,now")
endif()
