# Writes OUTPUT, a C++ source that holds each compiled catalogue's bytes:
# cmake -DOUTPUT=F -DLANGUAGES="en;de" -DDIR=build/locale -P embed_catalogues.cmake
set(body "")
set(list "")
set(n 0)
foreach(lang IN LISTS LANGUAGES)
  file(READ ${DIR}/${lang}/LC_MESSAGES/gronak.mo hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char catalogue_${n}[] = {${bytes}};\n")
  string(APPEND list "    {\"${lang}\", {reinterpret_cast<const char*>(catalogue_${n}), ${size}}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Written by console/libretro/embed_catalogues.cmake: do not edit.
#include \"console/libretro/embedded_catalogues.h\"

namespace console::libretro {
namespace {
${body}const EmbeddedCatalogue all[] = {
${list}};
}  // namespace

std::span<const EmbeddedCatalogue> embedded_catalogues() { return all; }

}  // namespace console::libretro
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
