# omggif as an ES module: its text, then an export of the two classes it
# defines (it exports them only where `exports` exists, which a module has
# not). Run as: cmake -DIN=omggif.js -DOUT=site/omggif.js -P es_module.cmake
file(READ "${IN}" text)
file(WRITE "${OUT}" "${text}\nexport { GifWriter, GifReader };\n")
