#pragma once
// Text and number operations with the platform's semantics. Positions are
// 1-based, as the scripts that call them are written; a position or length
// out of range gives an empty text rather than an error.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// A text that can be null, for the few places where scripts rely on null.
using NString = std::optional<std::string>;

std::string Trim(std::string_view s);       // blanks only, both ends
std::string LeftTrim(std::string_view s);   // blanks only
std::string RightTrim(std::string_view s);  // blanks only
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
long Len(std::string_view s);
// Position of `sub` in `s` searching from `start` (1-based); 0 when absent.
long Pos(std::string_view s, std::string_view sub, long start = 1);
std::string Mid(std::string_view s, long start, long length = -1);  // -1: to the end
std::string Left(std::string_view s, long n);
std::string Right(std::string_view s, long n);
// `chars` repeated to exactly n characters.
std::string Fill(std::string_view chars, long n);
// Replaces n characters from `start` by `with`.
std::string Replace(std::string_view s, long start, long n, std::string_view with);

// True for a signed decimal number, blanks before and after accepted
// (" -12.5 ", "+3", ".5"); false for "", "1e3", "12a", "-".
bool IsNumber(std::string_view s);
// Text-to-number conversions: 0 when the text is no number.
int16_t Integer(std::string_view s);  // wraps as a 16-bit integer does
int32_t Long(std::string_view s);     // wraps as a 32-bit integer does
float Real(std::string_view s);
double Double(std::string_view s);
double text_to_double(std::string_view s);
// The whole part of v, held to the range of a 64-bit integer; NaN gives 0.
int64_t to_int64(double v);

// The text between double quotes, with \" \\ \n \t \r and \xNN for the other
// control characters: the form of quoted words in definition texts and in
// scenario transcripts.
std::string quote_text(std::string_view s);

// A double as plain decimal text: no exponent, no trailing zeros (0.25, 2, -3.5);
// "Infinity" or "-Infinity" for the infinities.
std::string number_to_text(double v);
double Round(double v, int places);
double Ceiling(double v);
double Truncate(double v, int places);  // toward zero

}  // namespace rt
