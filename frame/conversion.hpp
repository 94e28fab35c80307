// Conversions between numbers and fixed-length texts: integers written as
// left-justified digits, digit texts and comma-separated lists read as
// integers, a strictly checked text read as a real, a real written with a
// given number of decimals, logicals normalised and month abbreviations.
//
// Output texts are MutText views (frame/strings.hpp): a FixedStr<N>, a
// FixedText or a std::string of the declared length.
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

// Value >= 0 as left-justified digits, blank-padded; length := digit count.
void KVPITC(Run& run, int value, MutText text, int& length, Status& st);
// As KVPITC for any sign ("-" counted in length).
void KVAITC(Run& run, int value, MutText text, int& length, Status& st);
// Every character must be a digit; a zero-length text gives 0.
void KVCHTI(Run& run, Text text, int& value, Status& st);
// ok := 1 and value when text up to its trimmed length is all digits.
void KVCTIP(Run& run, Text text, int& ok, int& value, Status& st);
// As KVCTIP, also accepting a leading "-".
void KVCTAI(Run& run, Text text, int& ok, int& value, Status& st);
// Comma-separated non-negative integers into values[1..count] (values has
// capacity places, values[0] being element 1).
void KVPLI(Run& run, Text text, int capacity, int& count, int* values, int& ok, Status& st);
// Strict shape check of a decimal number, then conversion to the nearest
// float. A value beyond the float range fails with "E-Conversion error".
void KVCHTR(Run& run, Text text, int& ok, float& value, Status& st);
// value with decimals decimals, right-justified in all but the last
// position of text; exponent form when too large for the field.
void RTOCH(Run& run, float value, int decimals, MutText text, Status& st);
// flag := 1 when its lowest byte is nonzero, else 0.
void KVCLOG(int32_t& flag);
// "JAN".."DEC" (upper case) to 1..12; ok := 0 without a match.
void KVCMN(Text text, int& month, int& ok, Status& st);

// Convenience for message items: the integer as KVAITC writes it.
std::string int_text(int value);

}  // namespace kv
