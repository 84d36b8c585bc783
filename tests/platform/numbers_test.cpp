/*
 * Checks the conversions between numbers and text: rounding to integers, writing doubles, and
 * strict reading of doubles and integers. Most tests run a table of inputs and print the failing
 * input. The decimal separator is shared by the whole process, so tests that change it put the
 * point back. The last test also switches the C library to a comma locale and must restore it, or
 * later tests would run under it.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/errors.h"

using namespace plat;

TEST(Rounding, HalvesGoToEven) {
    struct Case {
        double in;
        int64_t round, trunc;
    } cases[] = {{2.5, 2, 2},     {3.5, 4, 3},    {-2.5, -2, -2}, {0.5, 0, 0},   {1.5, 2, 1},
                 {10.42, 10, 10}, {-3.7, -4, -3}, {91.2, 91, 91}, {59.5, 60, 59}};
    // Ties separate this from ordinary rounding: 2.5 goes to 2 but 3.5 to 4. Trunc cuts toward
    // zero, so -3.7 gives -3 while Round gives -4.
    for (const Case& c : cases) {
        EXPECT_EQ(Round(c.in), c.round) << c.in;
        EXPECT_EQ(Trunc(c.in), c.trunc) << c.in;
    }
}

TEST(Rounding, SaturatesInsteadOfOverflowing) {
    // Casting a double that is out of range, or NaN, to an integer is undefined in C++, so these
    // results have to come from explicit checks.
    EXPECT_EQ(Round(1e300), INT64_MAX);
    EXPECT_EQ(Round32(1e12), INT32_MAX);
    EXPECT_EQ(Round(std::nan("")), 0);
}

TEST(FloatText, ShortestFormWithLocaleSeparator) {
    SetDecimalSeparator('.');
    // The cases mark where the exponent form starts: 15 integer digits are written out but 1e15 is
    // not, and 0.00001 is plain but 1.5e-6 is not. One third shows the limit of 15 significant
    // digits.
    struct Case {
        double in;
        const char* out;
    } cases[] = {{10, "10"},
                 {12.5, "12.5"},
                 {1.0 / 3, "0.333333333333333"},
                 {1e20, "1E20"},
                 {1.5e-6, "1.5E-6"},
                 {0.00001, "0.00001"},
                 {-0.25, "-0.25"},
                 {0, "0"},
                 {123456789012345, "123456789012345"},
                 {1e15, "1E15"},
                 {717.1107, "717.1107"},
                 {3.77953, "3.77953"}};
    for (const Case& c : cases) EXPECT_EQ(FloatToText(c.in), c.out) << c.in;
    SetDecimalSeparator(',');
    EXPECT_EQ(FloatToText(12.5), "12,5");
    EXPECT_EQ(FloatToText(1.5e-6), "1,5E-6");
    SetDecimalSeparator('.');
}

TEST(FloatText, ReadsEitherSeparatorAndIgnoresBlanks) {
    EXPECT_DOUBLE_EQ(TextToFloat("12,5"), 12.5);
    EXPECT_DOUBLE_EQ(TextToFloat("12.5"), 12.5);
    EXPECT_DOUBLE_EQ(TextToFloat("1 234.5"), 1234.5);
    EXPECT_DOUBLE_EQ(TextToFloat("1E20"), 1e20);
    EXPECT_DOUBLE_EQ(TextToFloat("-1,5E-6"), -1.5e-6);
    // The C library's strtod would accept nan, inf and 0x10, and 1e999 is well formed but too
    // large for a double; all must throw.
    for (const char* bad : {"", "abc", "1.2.3", "1e", "nan", "inf", "0x10", "1e999"})
        EXPECT_THROW(TextToFloat(bad), ConversionError) << bad;
}

TEST(IntegerText, DecimalAndHexWithin32Bits) {
    EXPECT_EQ(TextToInt("42"), 42);
    EXPECT_EQ(TextToInt(" -7 "), -7);
    // A leading dollar sign marks hexadecimal.
    EXPECT_EQ(TextToInt("$1FFFFFFF"), 0x1FFFFFFF);
    EXPECT_EQ(TextToInt("-2147483648"), INT32_MIN);
    // 2147483648 is one more than INT32_MAX, while its negative above just fits.
    for (const char* bad : {"", "1.5", "2147483648", "12a", "-"})
        EXPECT_THROW(TextToInt(bad), ConversionError) << bad;
}

// The viewer takes its locale from the environment; a comma locale must not change how
// numbers in files read or write. The locale is built on the spot so that the test does
// not depend on which locales the machine has generated.
TEST(FloatText, IgnoresTheCLibraryLocale) {
    namespace fs = std::filesystem;
    // The process id keeps parallel runs apart. The name contains blanks, so the paths in the
    // command below need their quotes.
    const fs::path dir = fs::temp_directory_path() / ("vl3 locale " + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        std::ofstream source(dir / "comma.src");
        source << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3\n"
                  "END LC_NUMERIC\n";
    }
    const std::string command = "localedef -c -i '" + (dir / "comma.src").string() + "' -f ANSI_X3.4-1968 '" +
                                (dir / "comma").string() + "' >/dev/null 2>&1";
    // The exit status is not used; whether setlocale accepts the result decides.
    [[maybe_unused]] const int built = std::system(command.c_str());
    ::setenv("LOCPATH", dir.c_str(), 1);
    const bool switched = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    ::unsetenv("LOCPATH");
    if (!switched) {
        fs::remove_all(dir);
        GTEST_SKIP() << "localedef could not build a comma locale";
    }
    char probe[16];
    // Proves that printf now writes a comma. Without this, the checks below could pass under an
    // unchanged locale.
    std::snprintf(probe, sizeof probe, "%.1f", 12.5);
    EXPECT_STREQ(probe, "12,5") << "the locale is not in effect";

    SetDecimalSeparator('.');
    EXPECT_DOUBLE_EQ(TextToFloat("12.5"), 12.5);
    EXPECT_DOUBLE_EQ(TextToFloat("12,5"), 12.5);
    EXPECT_DOUBLE_EQ(TextToFloat("1 234.5"), 1234.5);
    EXPECT_DOUBLE_EQ(TextToFloat("+3.77953E2"), 377.953);
    EXPECT_EQ(FloatToText(717.1107), "717.1107");
    EXPECT_EQ(FloatToText(1.5e-6), "1.5E-6");
    EXPECT_EQ(FloatToText(1e20), "1E20");

    // The checks above are EXPECTs, so a failed one still reaches this cleanup.
    std::setlocale(LC_NUMERIC, "C");
    fs::remove_all(dir);
}
