# The flags a distribution's build gives a program that handles untrusted input: a position-
# independent executable, stack protection, bounds-checked libc calls, read-only relocations
# bound at start, and control-flow protection where the compiler and target have it.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "OSTREL_HAS${flag}" known)
  check_cxx_compiler_flag(${flag} ${known})
  if(${known})
    add_compile_options(${flag})
  endif()
endforeach()

# _FORTIFY_SOURCE works only when optimising, and warns without it. Level 3 checks sizes known
# only at run time; it needs glibc 2.34 and GCC 12 or clang 9.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
  set(OSTREL_FORTIFY_LEVEL 3)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 9)
  set(OSTREL_FORTIFY_LEVEL 3)
else()
  set(OSTREL_FORTIFY_LEVEL 2)
endif()
# Some compilers define it already; the undefine keeps the redefinition from warning.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${OSTREL_FORTIFY_LEVEL}>")

add_link_options(-Wl,-z,relro -Wl,-z,now)
