// Build-time program: the page's catalogues as one ES module, read from the
// compiled catalogues the native game reads, so that the page's own texts
// and the game's come from the same po/NAME.po.
// usage: catalogue_js OUT.js NAME=FILE.mo...
#include <cstdio>
#include <fstream>
#include <string>

#include "console/language/catalogue.h"

namespace {

// A JSON string: what JSON requires escaped is escaped, the rest (UTF-8
// included) stays.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + '"';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: catalogue_js OUT.js NAME=FILE.mo...\n");
    return 2;
  }
  std::string js =
      "// The page's catalogues, each a language's translations of the game's\n"
      "// French texts (written by the build from po/NAME.po).\n"
      "export default {";
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "catalogue_js: '%s' is not NAME=FILE.mo\n", arg.c_str());
      return 2;
    }
    std::string error;
    const auto catalogue = console::read_catalogue(arg.substr(eq + 1), error);
    if (!catalogue) {
      std::fprintf(stderr, "catalogue_js: %s\n", error.c_str());
      return 1;
    }
    js += (i > 2 ? ",\n" : "\n") + quoted(arg.substr(0, eq)) + ": {";
    bool first = true;
    for (const auto& [text, translation] : catalogue->entries()) {
      if (text == translation) continue;  // as written: nothing to carry
      js += (first ? "\n  " : ",\n  ") + quoted(text) + ": " + quoted(translation);
      first = false;
    }
    js += "\n}";
  }
  js += "\n};\n";
  std::ofstream out(argv[1], std::ios::binary);
  out << js;
  if (!out.flush()) {
    std::fprintf(stderr, "catalogue_js: cannot write '%s'\n", argv[1]);
    return 1;
  }
  return 0;
}
