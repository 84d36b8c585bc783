// Rounding and number text helpers shared by every layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Round to nearest, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). Values outside the
// 64-bit range saturate; NaN gives 0, so a hostile file cannot trigger undefined behaviour.
int64_t Round(double v);
// Cut towards zero, saturating like Round.
int64_t Trunc(double v);
// A 64-bit value clamped to the 32-bit range.
int32_t Clamp32(int64_t v);
// Round clamped to the 32-bit range, for device coordinates.
int32_t Round32(double v);
// Device pixels of an object, limited to +-2^28: far beyond any page at any zoom, yet small
// enough that the sums of a few such values a drawing makes never overflow 32 bits.
constexpr int32_t kDeviceLimit = 1 << 28;
int32_t RoundDevice(double v);

// The decimal separator of the user's locale ('.' or ','); read from the C library's
// locale at start-up, changeable for tests and --set.
char DecimalSeparator();
void SetDecimalSeparator(char c);
// Reads the separator from the environment's LC_NUMERIC.
void InitDecimalSeparatorFromLocale();

// Float text: 15 significant digits, shortest form, locale separator, no thousands
// separator; scientific (1E20, 1.5E-6) below 0.00001 or beyond 15 integer digits.
std::string FloatToText(double v);
// Accepts '.' and ',' as separator and ignores blanks; throws ConversionError.
double TextToFloat(std::string_view text);
// Decimal integer (optional sign, blanks around; $hex and 0x hex as the platform allows);
// throws ConversionError. Values must fit 32 bits.
int32_t TextToInt(std::string_view text);
// True when the text is a decimal integer TextToInt accepts.
bool TryTextToInt(std::string_view text, int32_t& out);

}  // namespace plat
