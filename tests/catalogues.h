// The catalogues this build compiled (po/LINGUAS), for tests that show the
// game in another language than its own French.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/language/catalogue.h"

#ifndef GRONAK_LOCALE_DIR
#error "the tests find the build's catalogues in GRONAK_LOCALE_DIR"
#endif

namespace testing_support {

inline std::string built_catalogue_file(const std::string& language) {
  return std::string(GRONAK_LOCALE_DIR) + "/" + language + "/LC_MESSAGES/gronak.mo";
}

// The compiled catalogue of `language`; the test fails if it cannot be read.
inline std::shared_ptr<const console::Catalogue> built_catalogue(const std::string& language) {
  std::string error;
  auto c = console::read_catalogue(built_catalogue_file(language), error);
  if (!c) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  return std::make_shared<const console::Catalogue>(std::move(*c));
}

// The game's texts in `language` ("fr": as written) while it lives.
class InLanguage {
 public:
  explicit InLanguage(const std::string& language) {
    console::use_catalogue(language == "fr" ? nullptr : built_catalogue(language));
  }
  ~InLanguage() { console::use_catalogue(nullptr); }
  InLanguage(const InLanguage&) = delete;
  InLanguage& operator=(const InLanguage&) = delete;
};

}  // namespace testing_support
