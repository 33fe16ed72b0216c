/*
 * Checks that the Invariant number functions ignore the process locale, and that creating
 * LocalizationManager makes printf and streams ignore the user's locale too. The first test forces
 * a decimal-comma locale and then adds the service; the second goes through parsing and rounding
 * edge cases.
 */
#include "core/localization_manager.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <sstream>

#include "core/core_fixture.h"
#include "host/invariant.h"

namespace pw {
namespace {

// Sets a decimal-comma locale for one test and puts the old one back.
class CommaLocale {
  public:
    CommaLocale() {
        // A null name only queries the locale. The result is copied into a string because a later
        // setlocale call may overwrite the buffer it points to.
        old_ = std::setlocale(LC_ALL, nullptr);
        ok_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        // std::locale throws for a name the system lacks, so it is built only after setlocale has
        // accepted that name.
        if (ok_) {
            std::locale::global(std::locale("de_DE.UTF-8"));
        }
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, old_.c_str());
        std::locale::global(std::locale::classic());
    }
    bool ok() const { return ok_; }

  private:
    std::string old_;
    bool ok_ = false;
};

std::string Printf(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

class LocalizationTest : public testing::CoreFixture {};

TEST_F(LocalizationTest, NumbersUseADotWhateverTheProcessLocale) {
    CommaLocale comma;
    ASSERT_TRUE(comma.ok()) << "scripts/setup generates de_DE.UTF-8";
    ASSERT_EQ(Printf(1.5), "1,50");  // the locale really is in force
    EXPECT_EQ(Invariant::Fixed(1234.5678, 2), "1234.57");
    EXPECT_EQ(Invariant::Shortest(0.1), "0.1");
    EXPECT_EQ(Invariant::ParseDouble("2.5"), 2.5);
    EXPECT_EQ(Invariant::ParseDouble("2,5"), std::nullopt);
    // The service then makes the whole process invariant, for code that asks the locale.
    loop().CreateObject("loc").AddComponent<LocalizationManager>();
    EXPECT_EQ(Printf(1.5), "1.50");
    // A stream takes the global C++ locale when it is constructed, so this one has to be made
    // after the service has run.
    std::ostringstream os;
    os << 1.5;
    EXPECT_EQ(os.str(), "1.5");
}

TEST(InvariantNumbers, ParseWholeTextsOnly) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Spaces around a number, a leading plus and an exponent are accepted; empty text, trailing
    // letters or a second sign give no value.
    const Case cases[] = {{"12", 12},    {" 7.25 ", 7.25}, {"+3", 3},     {"-0.5", -0.5},
                          {"", {}},      {"1e3", 1000},    {"12abc", {}}, {"abc", {}},
                          {"1.2.3", {}}, {"--1", {}}};
    for (const auto& c : cases) {
        EXPECT_EQ(Invariant::ParseDouble(c.text), c.value) << c.text;
    }
    EXPECT_EQ(Invariant::ParseInt32("2147483647"), 2147483647);
    // One above the 32-bit maximum is refused rather than wrapped.
    EXPECT_EQ(Invariant::ParseInt32("2147483648"), std::nullopt);
    EXPECT_EQ(Invariant::ParseInt64("1.5"), std::nullopt);
    // A negative value that rounds to zero loses its sign, and the tie 2.5 below gives 2, not 3.
    EXPECT_EQ(Invariant::Fixed(-0.001, 2), "0.00");
    EXPECT_EQ(Invariant::Fixed(2.5, 0), "2");
}

}  // namespace
}  // namespace pw
