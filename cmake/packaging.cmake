# Installation and the Debian package: the programs, their manual pages and bash completions,
# the copyright file and the changelog, and the hardening flags the programs are built with.
# The install rules and the flags are set when the top directory has been read, once the
# programs exist, so this may be included before they are defined.

include(GNUInstallDirs)

# Adds a program to the installation and the package: its target, its manual page (a source
# file that may name @PROJECT_VERSION@) and, where it has one, its bash completion.
#   zelvok_package_program(TARGET MANUAL page [COMPLETION file])
function(zelvok_package_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MANUAL;COMPLETION" "")
  if(NOT arg_MANUAL OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zelvok_package_program(${target} MANUAL page [COMPLETION file])")
  endif()
  set_property(GLOBAL APPEND PROPERTY zelvok_programs ${target})
  set_property(GLOBAL APPEND PROPERTY zelvok_manual_pages ${arg_MANUAL})
  if(arg_COMPLETION)
    set_property(GLOBAL APPEND PROPERTY zelvok_completions "${target}=${arg_COMPLETION}")
  endif()
endfunction()

# The programs of the package, one line a program; a program built in a subdirectory may have
# its line there (zelvok-search, in search/CMakeLists.txt).
zelvok_package_program(zelvok MANUAL doc/zelvok.1 COMPLETION doc/zelvok.bash-completion)

# The hardening flags of dpkg-buildflags (fortified functions, stack protector, read-only
# relocations bound at start) for the code that goes into the programs, in the optimised builds
# only: fortified functions need the optimiser, and the sanitizers bring checks of their own.
# The build type keeps its own -O and -g; both compilers make position-independent executables
# by default. The tests keep the flags they were written with.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  set(hardening_default ON)
else()
  set(hardening_default OFF)
endif()
option(ZELVOK_HARDENING
  "Build the programs with the hardening flags of dpkg-buildflags in all but Debug builds"
  ${hardening_default})
set(ZELVOK_HARDENED 0)  # a condition for generator expressions: the programs are hardened
set(hardening_compile_flags)
set(hardening_link_flags)
if(ZELVOK_HARDENING AND NOT ZELVOK_SANITIZE AND NOT ZELVOK_FUZZ)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "ZELVOK_HARDENING needs dpkg-buildflags (Debian package dpkg-dev)")
  endif()
  set(ZELVOK_HARDENED "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O.*)$")
    if(kind STREQUAL LDFLAGS)
      list(APPEND hardening_link_flags ${flags})
    else()
      list(APPEND hardening_compile_flags ${flags})
    endif()
  endforeach()
endif()

# The targets whose code goes into a program: the program and this project's static and object
# libraries that it links, directly or through one another.
function(zelvok_linked_code target result)
  set(found)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending t)
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      set(t ${aliased})
    endif()
    get_target_property(imported ${t} IMPORTED)
    get_target_property(type ${t} TYPE)
    if(t IN_LIST found OR imported
       OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    list(APPEND found ${t})
    get_target_property(libs ${t} LINK_LIBRARIES)
    foreach(lib IN LISTS libs)
      if(TARGET "${lib}")
        list(APPEND pending ${lib})
      endif()
    endforeach()
  endwhile()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

find_program(GZIP gzip REQUIRED)

# Writes the install rules of the programs listed above, with their manual pages compressed,
# and of the package's documents, all in the component "programs", which is what the package
# holds.
function(zelvok_install_programs)
  get_property(programs GLOBAL PROPERTY zelvok_programs)
  get_property(pages GLOBAL PROPERTY zelvok_manual_pages)
  get_property(completions GLOBAL PROPERTY zelvok_completions)
  set(compressed)
  foreach(program IN LISTS programs)
    if(hardening_compile_flags OR hardening_link_flags)
      zelvok_linked_code(${program} code)
      foreach(t IN LISTS code)
        target_compile_options(${t} PRIVATE "$<${ZELVOK_HARDENED}:${hardening_compile_flags}>")
      endforeach()
      target_link_options(${program} PRIVATE "$<${ZELVOK_HARDENED}:${hardening_link_flags}>")
    endif()
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
    # dh_strip's cut: the compilers' identification and the old-style notes go too.
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT programs)
  endforeach()
  foreach(page IN LISTS pages)
    cmake_path(GET page FILENAME name)
    cmake_path(GET name EXTENSION LAST_ONLY section)
    string(SUBSTRING "${section}" 1 -1 section)
    configure_file(${page} ${CMAKE_BINARY_DIR}/man/${name} @ONLY)
    list(APPEND compressed ${CMAKE_BINARY_DIR}/man/${name}.gz)
    install(FILES ${CMAKE_BINARY_DIR}/man/${name}.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT programs)
  endforeach()
  foreach(entry IN LISTS completions)
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 program)
    list(GET entry 1 file)
    install(FILES ${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            RENAME ${program} COMPONENT programs)
  endforeach()
  configure_file(packaging/changelog ${CMAKE_BINARY_DIR}/doc/changelog COPYONLY)
  list(APPEND compressed ${CMAKE_BINARY_DIR}/doc/changelog.gz)
  install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
  # Compressed as dh_compress does: best compression, no name or time stamp inside.
  foreach(file IN LISTS compressed)
    string(REGEX REPLACE "\\.gz$" "" plain ${file})
    add_custom_command(OUTPUT ${file} COMMAND ${GZIP} -9nkf ${plain} DEPENDS ${plain}
                       VERBATIM)
  endforeach()
  add_custom_target(compressed_documents ALL DEPENDS ${compressed})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zelvok_install_programs)

if(NOT PROJECT_IS_TOP_LEVEL)
  return()  # the package is this project's own, not that of a project that embeds it
endif()
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "zelvok developers <bugs@zelvok.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulator of the four-rotor naval cipher machine")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
zelvok enciphers and deciphers text as the four-rotor naval cipher machine
did: a plugboard, a thin reflector, a fourth rotor that never moves and
three stepping rotors with the double step. It runs as an interactive
console, as a filter, or on files, and reads a whole setting from one line.
zelvok-search finds the keys that turn a known piece of plaintext, a crib,
into the ciphertext under it, or searches from the ciphertext alone; job
scripts split its search over machines with GNU parallel or Slurm.]])
# The job scripts' runners.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "parallel, slurm-client")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zelvok.example.org/")
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libc6)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
# The programs' component alone: a library installed beside them belongs to a package of its own.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};programs;/")
include(CPack)
