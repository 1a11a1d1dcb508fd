# The game in other languages than its own French (GNU gettext): po/LINGUAS
# names the catalogues, po/NAME.po holds each, compiled by msgfmt --check
# into the build tree's locale/NAME/LC_MESSAGES/gronak.mo, where the program
# finds it beside itself, and installed as Debian installs catalogues
# (PREFIX/share/locale/NAME/LC_MESSAGES/gronak.mo). Included by the native
# build and the page's, which takes the same catalogues into its site.
find_program(GRONAK_MSGFMT msgfmt REQUIRED)
set(GRONAK_PO_DIR ${PROJECT_SOURCE_DIR}/po)

file(STRINGS ${GRONAK_PO_DIR}/LINGUAS GRONAK_LINGUAS REGEX "^[^#]")
list(TRANSFORM GRONAK_LINGUAS STRIP)
list(FILTER GRONAK_LINGUAS EXCLUDE REGEX "^$")
# The program's list, "en de", for --lang and its message.
list(JOIN GRONAK_LINGUAS " " GRONAK_LANGUAGES)

# gronak_compile_catalogues(DIR VAR): each catalogue compiled into
# DIR/NAME/LC_MESSAGES/gronak.mo; VAR lists the files.
function(gronak_compile_catalogues dir var)
  set(files)
  foreach(lang IN LISTS GRONAK_LINGUAS)
    set(mo ${dir}/${lang}/LC_MESSAGES/gronak.mo)
    add_custom_command(OUTPUT ${mo}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/${lang}/LC_MESSAGES
      COMMAND ${GRONAK_MSGFMT} --check -o ${mo} ${GRONAK_PO_DIR}/${lang}.po
      DEPENDS ${GRONAK_PO_DIR}/${lang}.po
      COMMENT "Compiling the ${lang} catalogue"
      VERBATIM)
    list(APPEND files ${mo})
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()
