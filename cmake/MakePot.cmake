# Writes the template of every text the sources mark for translation
# (OUTPUT, po/gronak.pot): N_ and M_ in the C++, t() in the page's
# JavaScript, data-i18n in its HTML. Locations name files only, so that the
# template changes when a text does, not when a line moves. With COMPARE,
# fails unless COMPARE holds the same (the creation date aside).
# cmake -DSOURCE_DIR=... -DVERSION=... -DOUTPUT=... -DSTAGE=... [-DCOMPARE=...] -P MakePot.cmake
find_program(XGETTEXT xgettext REQUIRED)
file(MAKE_DIRECTORY ${STAGE}/web)

file(GLOB_RECURSE cpp RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/console/*.cpp ${SOURCE_DIR}/console/*.h ${SOURCE_DIR}/shell/*.cpp ${SOURCE_DIR}/shell/*.h
  ${SOURCE_DIR}/fight/*.cpp ${SOURCE_DIR}/fight/*.h)
list(FILTER cpp EXCLUDE REGEX "^shell/qevmovie/")  # pictures, no text
list(SORT cpp)
file(GLOB js RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/web/*.js)
list(SORT js)

# The page's scripts, staged with their template literals blanked: xgettext
# 0.21 loses its way after a `${...}` and finds nothing further in the file.
# A text to translate is never one (t() takes a plain string). Each plain
# t('...') is listed, to make sure that xgettext found it.
string(ASCII 1 semicolon)  # a CMake list would part at them
set(js_texts "")
foreach(script IN LISTS js)
  file(READ ${SOURCE_DIR}/${script} code)
  string(REPLACE ";" "${semicolon}" code "${code}")
  string(REGEX REPLACE "`[^`]*`" "''" code "${code}")
  string(REGEX MATCHALL "[^a-zA-Z0-9_.](t|marked)\\('([^'\\\\]|\\\\.)*'\\)" calls "${code}")
  foreach(call IN LISTS calls)
    string(REGEX REPLACE "^.(t|marked)\\('(.*)'\\)$" "\\2" text "${call}")
    string(REPLACE "\\'" "'" text "${text}")
    list(APPEND js_texts "${text}")
  endforeach()
  string(REPLACE "${semicolon}" ";" code "${code}")
  file(WRITE ${STAGE}/${script} "${code}")
endforeach()

# The page's HTML as xgettext's JavaScript, staged where xgettext looks
# first too: t("TEXT") for each marked text,
# an element's own (data-i18n) or one of its attributes (data-i18n="NAME").
file(READ ${SOURCE_DIR}/web/index.html html)
string(REPLACE ";" "${semicolon}" html "${html}")
string(REGEX MATCHALL "<[^<>]*[ \t\n]data-i18n[^<>]*>[^<]*" marked "${html}")
set(staged "")
foreach(element IN LISTS marked)
  string(REGEX MATCH "^<[^<>]*>" tag "${element}")
  if(tag MATCHES "data-i18n=\"([^\"]+)\"")
    set(attribute ${CMAKE_MATCH_1})
    if(NOT tag MATCHES "[ \t\n]${attribute}=\"([^\"]*)\"")
      message(FATAL_ERROR "web/index.html: ${tag} has no ${attribute} to translate")
    endif()
    set(text "${CMAKE_MATCH_1}")
  else()
    string(LENGTH "${tag}" skip)
    string(SUBSTRING "${element}" ${skip} -1 text)
    string(STRIP "${text}" text)
  endif()
  string(REPLACE "${semicolon}" ";" text "${text}")
  if(text STREQUAL "" OR text MATCHES "[&\"\\\\\n]")
    message(FATAL_ERROR "web/index.html: a marked text must be plain, on one line: '${text}' in ${tag}")
  endif()
  string(APPEND staged "t(\"${text}\");\n")
endforeach()
file(WRITE ${STAGE}/web/index.html "${staged}")

set(common --from-code=UTF-8 --add-location=file --no-wrap --package-name=GRONAK --package-version=${VERSION}
    "--copyright-holder=the GRONAK developers" --msgid-bugs-address=translators@example.org --force-po -o ${STAGE}/gronak.pot)
set(screen_text "a text of the 21 x 8 screen: as many characters as here, in plain ASCII, the final newline if it has one, the frame (* | X ^ v) where it is")
set(message_text "a message beside the screen (the terminal's legend line, the window's title, the page's message line): one line")
set(page_text "a text of the web page: one line")
execute_process(
  COMMAND ${XGETTEXT} ${common} --language=C++ -k "-kN_:1,\"${screen_text}\"" "-kM_:1,\"${message_text}\"" ${cpp}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the C++ sources")
endif()
execute_process(
  COMMAND ${XGETTEXT} ${common} --join-existing --language=JavaScript --add-comments=TRANSLATORS: -k
          "-kt:1,\"${page_text}\"" "-kmarked:1,\"${page_text}\""
          -D ${STAGE} -D ${SOURCE_DIR} ${js} web/index.html
  WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the page")
endif()

file(READ ${STAGE}/gronak.pot pot)
foreach(text IN LISTS js_texts)
  string(REPLACE "${semicolon}" ";" text "${text}")
  string(REPLACE "\\" "\\\\" escaped "${text}")
  string(REPLACE "\"" "\\\"" escaped "${escaped}")
  string(FIND "${pot}" "msgid \"${escaped}\"" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "xgettext did not find t('${text}') in the page's scripts")
  endif()
endforeach()
file(STRINGS ${SOURCE_DIR}/LICENSE copyright REGEX "^Copyright")
string(REPLACE "# SOME DESCRIPTIVE TITLE." "# The texts of GRONAK, for its translators (see \"Languages\" in the README)." pot "${pot}")
string(REPLACE "# Copyright (C) YEAR the GRONAK developers" "# ${copyright}" pot "${pot}")
string(REPLACE "distributed under the same license as the GRONAK package." "distributed under the MIT licence, as GRONAK is (LICENSE)." pot "${pot}")
string(REPLACE "# FIRST AUTHOR <EMAIL@ADDRESS>, YEAR.\n" "" pot "${pot}")
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" undated "${pot}")

if(DEFINED COMPARE)
  file(READ ${COMPARE} committed)
  string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" committed "${committed}")
  if(NOT committed STREQUAL undated)
    file(WRITE ${OUTPUT} "${pot}")
    message(FATAL_ERROR "${COMPARE} is not the template of the texts the sources mark (${OUTPUT} is): "
                        "run make pot, then translate what it adds to each po/NAME.po")
  endif()
  return()
endif()
# Rewritten only when a text changed, so that a date alone changes nothing.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} before)
  string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" before "${before}")
  if(before STREQUAL undated)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${pot}")
