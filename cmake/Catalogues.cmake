# The native build's catalogues (cmake/Translations.cmake): compiled beside
# the program, installed, and checked against the sources; `make pot`
# brings po/gronak.pot and every po/NAME.po up to date with the texts the
# sources mark.
include(${CMAKE_CURRENT_LIST_DIR}/Translations.cmake)
include(GNUInstallDirs)
find_program(GRONAK_MSGMERGE msgmerge REQUIRED)
find_program(GRONAK_MSGCMP msgcmp REQUIRED)
find_program(GRONAK_MSGINIT msginit REQUIRED)

target_compile_definitions(gronak_core PUBLIC GRONAK_LANGUAGES="${GRONAK_LANGUAGES}")
gronak_compile_catalogues(${CMAKE_BINARY_DIR}/locale GRONAK_CATALOGUES)
add_custom_target(gronak_catalogues ALL DEPENDS ${GRONAK_CATALOGUES})
add_dependencies(gronak gronak_catalogues)

foreach(lang IN LISTS GRONAK_LINGUAS)
  install(FILES ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES/gronak.mo
          DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()

set(GRONAK_MAKE_POT ${CMAKE_CURRENT_LIST_DIR}/MakePot.cmake)
add_custom_target(pot
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
          -DOUTPUT=${GRONAK_PO_DIR}/gronak.pot -DSTAGE=${CMAKE_BINARY_DIR}/po -P ${GRONAK_MAKE_POT}
  COMMENT "Writing po/gronak.pot from the texts the sources mark"
  VERBATIM)
# A language new in po/LINGUAS gets its po/NAME.po, every text to translate.
foreach(lang IN LISTS GRONAK_LINGUAS)
  set(po ${GRONAK_PO_DIR}/${lang}.po)
  add_custom_command(TARGET pot POST_BUILD
    COMMAND sh -c "test -f \"$1\" || \"$2\" --no-translator --locale=$3 --input=\"$4\" --output-file=\"$1\""
            sh ${po} ${GRONAK_MSGINIT} ${lang} ${GRONAK_PO_DIR}/gronak.pot
    COMMAND ${GRONAK_MSGMERGE} --quiet --update --backup=none --add-location=file --no-wrap ${po} ${GRONAK_PO_DIR}/gronak.pot
    COMMENT "Bringing po/${lang}.po up to date"
    VERBATIM)
endforeach()

# The committed template holds every text the sources mark, and each
# catalogue translates every one of them, msgfmt --check being satisfied.
add_test(NAME po.template_current
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
          -DOUTPUT=${CMAKE_BINARY_DIR}/po/gronak.pot -DSTAGE=${CMAKE_BINARY_DIR}/po/check
          -DCOMPARE=${GRONAK_PO_DIR}/gronak.pot -P ${GRONAK_MAKE_POT})
foreach(lang IN LISTS GRONAK_LINGUAS)
  add_test(NAME po.complete.${lang}
    COMMAND ${CMAKE_COMMAND} -DPO=${GRONAK_PO_DIR}/${lang}.po -DPOT=${GRONAK_PO_DIR}/gronak.pot
            -DMSGFMT=${GRONAK_MSGFMT} -DMSGCMP=${GRONAK_MSGCMP} -P ${CMAKE_CURRENT_LIST_DIR}/CheckCatalogue.cmake)
endforeach()
