// The web page's URL parameters: ?seed= and ?speed= as --seed and --speed,
// and a bad value kept at its default with one line saying so.
#include <gtest/gtest.h>

#include "shell/page_params.h"
#include "tests/catalogues.h"

namespace {

// A row holds a query and all that must come of it, so each case also checks that the parameters
// it does not name keep their defaults. The name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct Case {
  const char* name;
  const char* query;
  int speed;
  // No value means that the seed is drawn from the clock.
  std::optional<std::uint32_t> seed;
  const char* error;  // empty: none
  bool versus = false;
  const char* language = "en";  // of the message: the page's English, as most browsers ask for
};

// Faults are told in a fixed order, speed, seed, then versus, even where the query has the seed
// first. The long value has 41 characters: the first 40 are kept, its control byte shown as a
// question mark, and dots follow. Its literal is in two pieces because the digits would otherwise
// be read as part of the hexadecimal escape.
const Case cases[] = {
    {"NoQueryPlaysAsAlways", "", 100, std::nullopt, ""},
    {"BothTaken", "?seed=42&speed=50", 50, 42u, ""},
    {"QuestionMarkMayBeLeftOut", "speed=0", 0, std::nullopt, ""},
    {"TheRangesOfTheOptions", "?speed=1000&seed=4294967295", 1000, 4294967295u, ""},
    {"OthersLeftAlone", "?utm=x&seed=7&flag", 100, 7u, ""},
    {"TheLastOfTwoCounts", "?speed=10&speed=20", 20, std::nullopt, ""},
    {"SpeedOutOfRange", "?speed=1001&seed=3", 100, 3u,
     "bad value for speed: '1001' (a whole number from 0 to 1000); playing at 100"},
    {"SeedNotANumber", "?seed=12ab&speed=30", 30, std::nullopt,
     "bad value for seed: '12ab' (a whole number from 0 to 4294967295); seeding from the clock"},
    {"EmptyValue", "?speed=", 100, std::nullopt,
     "bad value for speed: '' (a whole number from 0 to 1000); playing at 100"},
    {"BothBadBothNamed", "?seed=-1&speed=x", 100, std::nullopt,
     "bad value for speed: 'x' (a whole number from 0 to 1000); playing at 100; "
     "bad value for seed: '-1' (a whole number from 0 to 4294967295); seeding from the clock"},
    {"LongAndUnprintableValuesShortened", "?seed=\x01" "0123456789012345678901234567890123456789", 100,
     std::nullopt,
     "bad value for seed: '?012345678901234567890123456789012345678...' (a whole number from 0 to "
     "4294967295); seeding from the clock"},
    {"VersusIsTwoPlayers", "?versus=1&seed=5", 100, 5u, "", true},
    {"VersusZeroIsOne", "?versus=1&versus=0", 100, std::nullopt, "", false},
    {"VersusBad", "?versus=yes", 100, std::nullopt,
     "bad value for versus: 'yes' (1 for two players, 0 for one); playing against the computer", false},
    {"InFrenchAsTheGameIsWritten", "?seed=-1&speed=x&versus=2", 100, std::nullopt,
     "valeur refusée pour speed : 'x' (un nombre entier de 0 à 1000) ; vitesse 100 ; "
     "valeur refusée pour seed : '-1' (un nombre entier de 0 à 4294967295) ; graine tirée de l'horloge ; "
     "valeur refusée pour versus : '2' (1 pour deux joueurs, 0 pour un seul) ; partie contre l'ordinateur",
     false, "fr"},
};

// Empty because the rows carry everything; it only ties the type of the parameter to the suite.
class PageParams : public testing::TestWithParam<Case> {};

TEST_P(PageParams, Reads) {
  const Case& c = GetParam();
  // Set before parsing, since the message is written in the current language, and named so that it
  // lasts until the end of the test.
  const testing_support::InLanguage language(c.language);
  // Starts with text in it to show that a good query empties the message instead of leaving the
  // old one.
  std::string error = "left over";
  const shell::PageParams p = shell::parse_page_params(c.query, error);
  EXPECT_EQ(p.speed_percent, c.speed);
  EXPECT_EQ(p.seed, c.seed);
  EXPECT_EQ(p.versus, c.versus);
  EXPECT_EQ(error, c.error);
}

// Names each test after its row, so a failure points to the case and not to a number.
INSTANTIATE_TEST_SUITE_P(Query, PageParams, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
