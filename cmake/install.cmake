# Installation layout (cmake --install build [--prefix P], default /usr/local):
#
#   P/lib/korvan/korvan              the program
#   P/lib/korvan/*.ANS, *.AVT        the default screen files (assets/screens/)
#   P/lib/korvan/KORVAN.CFG          the sample settings, only when the door
#                                    directory holds no KORVAN.CFG yet (in any
#                                    case), so an upgrade keeps the sysop's file
#   P/lib/korvan/KORVAN.CFG.sample   the sample, always (to compare after upgrades)
#   P/lib/korvan/KORVDOOR.COM        the DOS door that a ProBoard inside a DOS
#                                    emulator starts, for korvan LISTEN, when dos/
#                                    built it (the host's gcc can)
#   P/bin/korvan -> ../lib/korvan/korvan
#   P/share/man/man1/korvan.1
#   P/share/doc/korvan/              README.md, and in docs/ the guides, their pictures
#                                    and the JSON Schema of korvan.json: the README's
#                                    links to docs/... work where it is installed
#
# KORVAN keeps its own files beside the program (or in $KORVAN_HOME), so the
# door directory is one directory, not split over bin/ and etc/.

include(GNUInstallDirs)

set(KORVAN_DOOR_DIR "lib/korvan" CACHE STRING
    "Door directory (program, screen files, KORVAN.CFG), relative to the install prefix")
# A package (scripts/package) installs the sample only: its files under the
# prefix are never the sysop's to edit, and KORVAN.CFG lives in KORVAN_HOME.
option(KORVAN_INSTALL_CONFIG "Install KORVAN.CFG into the door directory when none is there" ON)

install(TARGETS korvan RUNTIME DESTINATION ${KORVAN_DOOR_DIR})

# The default screen files, when the repository has them.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/assets/screens)
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/assets/screens/
          DESTINATION ${KORVAN_DOOR_DIR}
          FILES_MATCHING PATTERN "*.ANS" PATTERN "*.AVT" PATTERN "*.ans" PATTERN "*.avt")
endif()

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/assets/KORVAN.CFG
        DESTINATION ${KORVAN_DOOR_DIR} RENAME KORVAN.CFG.sample)

# KORVDOOR.COM beside the screen files, when this machine's gcc made it.
if(TARGET dos-programs)
  install(FILES ${CMAKE_BINARY_DIR}/KORVDOOR.COM DESTINATION ${KORVAN_DOOR_DIR})
endif()

# KORVAN.CFG itself only when there is none: KORVAN finds korvan.cfg in any
# case, so any spelling of an existing file counts.
if(KORVAN_INSTALL_CONFIG)
install(CODE "
  set(korvan_door \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KORVAN_DOOR_DIR}\")
  file(GLOB korvan_entries RELATIVE \"\${korvan_door}\" \"\${korvan_door}/*\")
  set(korvan_have_cfg FALSE)
  foreach(korvan_entry IN LISTS korvan_entries)
    string(TOUPPER \"\${korvan_entry}\" korvan_upper)
    if(korvan_upper STREQUAL \"KORVAN.CFG\")
      set(korvan_have_cfg TRUE)
      message(STATUS \"Keeping: \${korvan_door}/\${korvan_entry}\")
    endif()
  endforeach()
  if(NOT korvan_have_cfg)
    message(STATUS \"Installing: \${korvan_door}/KORVAN.CFG\")
    file(COPY_FILE \"${CMAKE_CURRENT_SOURCE_DIR}/assets/KORVAN.CFG\" \"\${korvan_door}/KORVAN.CFG\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${korvan_door}/KORVAN.CFG\")
  endif()
")
endif()

# bin/korvan is a relative link into the door directory; KORVAN resolves the
# link to find its own files. The link replaces whatever stands there.
install(CODE "
  set(korvan_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${korvan_bin}\")
  file(REMOVE \"\${korvan_bin}/korvan\")
  message(STATUS \"Linking: \${korvan_bin}/korvan -> ../${KORVAN_DOOR_DIR}/korvan\")
  file(CREATE_LINK \"../${KORVAN_DOOR_DIR}/korvan\" \"\${korvan_bin}/korvan\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${korvan_bin}/korvan\")
")

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/man/korvan.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The README as installed: its links to the man page and the sample settings
# in the sources name what is installed in their place.
install(CODE "
  file(READ \"${CMAKE_CURRENT_SOURCE_DIR}/README.md\" korvan_readme)
  string(REPLACE \" ([man/korvan.1](man/korvan.1))\" \"\" korvan_readme \"\${korvan_readme}\")
  string(REPLACE \"[assets/KORVAN.CFG](assets/KORVAN.CFG)\"
         \"`\${CMAKE_INSTALL_PREFIX}/${KORVAN_DOOR_DIR}/KORVAN.CFG.sample`\"
         korvan_readme \"\${korvan_readme}\")
  set(korvan_doc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
  message(STATUS \"Installing: \${korvan_doc}/README.md\")
  file(MAKE_DIRECTORY \"\${korvan_doc}\")
  file(WRITE \"\${korvan_doc}/README.md\" \"\${korvan_readme}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${korvan_doc}/README.md\")
")
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/docs/
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "*.json")

# Tests of the documentation and of this layout (the keys of the sample
# KORVAN.CFG are checked by tests/docs/sample_config_test.cpp); they run on
# the Linux build.
if(KORVAN_TESTS AND NOT WIN32)
  set(korvan_docs_check ${CMAKE_CURRENT_SOURCE_DIR}/tests/docs/check_docs.sh)
  add_test(NAME docs.man_page
           COMMAND bash ${korvan_docs_check} man ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME docs.guides
           COMMAND bash ${korvan_docs_check} guides ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME docs.install
           COMMAND bash ${korvan_docs_check} install ${CMAKE_CURRENT_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND} ${KORVAN_DOOR_DIR})
  add_test(NAME docs.deps
           COMMAND bash ${korvan_docs_check} deps ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  add_test(NAME docs.windows_readme
           COMMAND bash ${korvan_docs_check} windows ${CMAKE_CURRENT_SOURCE_DIR}
                   $<TARGET_FILE:korvan-demo-bbs>)
  set_tests_properties(docs.man_page docs.guides docs.install docs.deps docs.windows_readme
                       PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77)
endif()
