// Integer and real text conversions: digits, signs, lists, the strict real
// shape check, the fixed/exponent choice of RTOCH and the failure texts.
#include "frame/conversion.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "tests/frame/frame_fixture.hpp"

namespace {

using kvtest::FrameRun;

TEST(Conversion, IntegerToText) {
  struct C {
    int v;
    int len;
    const char* text;
    int length;
    const char* err;
  };
  // The length counts the sign, so -7 gives 2. Digits that fit are written before the error is
  // raised, as 12345 in three places leaves "123"; for -7 in one place the sign already fills the
  // field. INT_MIN has no positive counterpart in an int and is refused with the text left blank.
  const C cases[] = {
      {0, 4, "0   ", 1, ""},
      {2147483647, 12, "2147483647  ", 10, ""},
      {12345, 3, "123", 5, "E-CHAR not long enough"},
      {-7, 4, "-7  ", 2, ""},
      {-7, 1, "-", 1, "E-CHAR not long enough"},
      {INT_MIN, 12, "            ", -99, "E-Negative integer not allowed here"},
  };
  for (const auto& c : cases) {
    FrameRun f;
    kv::Status st;
    std::string t(static_cast<size_t>(c.len), ' ');
    int length = -99;
    kv::KVAITC(f.run, c.v, t, length, st);
    EXPECT_EQ(t, c.text) << c.v;
    EXPECT_EQ(st.trim(), c.err) << c.v;
    // The length is compared for successful conversions only; after an error callers should not
    // rely on it.
    if (!*c.err) {
      EXPECT_EQ(length, c.length) << c.v;
    }
    if (*c.err) {
      // The detecting routine traces first, then KVAITC; an internal error
      // shows the banner.
      const std::string out = f.take();
      EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: KVPITC)"), std::string::npos);
      EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: KVAITC)"), std::string::npos);
      EXPECT_NE(out.find("A fatal error has occurred"), std::string::npos);
    }
  }
  FrameRun f;
  kv::Status st;
  kv::FixedStr<3> t;
  int length = 0;
  // KVPITC takes no negative numbers at all; signs are dealt with in KVAITC.
  kv::KVPITC(f.run, -1, t, length, st);
  EXPECT_EQ(st.trim(), "E-Negative integer not allowed here");
  EXPECT_EQ(kv::int_text(-305), "-305");
}

TEST(Conversion, DigitTexts) {
  FrameRun f;
  kv::Status st;
  int v = 0;
  kv::KVCHTI(f.run, "0042", v, st);
  EXPECT_EQ(v, 42);
  // An empty text counts as zero and is not an error.
  kv::KVCHTI(f.run, "", v, st);
  EXPECT_EQ(v, 0);
  kv::KVCHTI(f.run, "99999999999", v, st);  // held at the largest integer
  EXPECT_EQ(v, INT_MAX);
  EXPECT_TRUE(st.blank());
  // A trailing blank is an error here, unlike in KVCTIP below, which accepts "42  ".
  kv::KVCHTI(f.run, "42 ", v, st);
  EXPECT_EQ(st.trim(), "E-Character is not a digit");

  struct C {
    const char* text;
    int ok;
    int value;
  };
  // KVCTIP drops trailing blanks but refuses a leading blank or any sign. A refusal is told
  // through ok alone: the value keeps its old -1 and the status stays blank. Note that an empty
  // text is accepted as 0 while an all-blank one is refused.
  const C tip[] = {{"42  ", 1, 42}, {" 42", 0, -1}, {"+42", 0, -1},
                   {"-42", 0, -1},  {"   ", 0, -1}, {"", 1, 0}};
  for (const auto& c : tip) {
    kv::Status s2;
    int ok = -1, val = -1;
    kv::KVCTIP(f.run, c.text, ok, val, s2);
    EXPECT_EQ(ok, c.ok) << '\'' << c.text << '\'';
    EXPECT_EQ(val, c.value) << '\'' << c.text << '\'';
    EXPECT_TRUE(s2.blank());
  }
  // KVCTAI allows one leading minus, and what follows must be a plain number, so "-" and "--4"
  // both fail.
  const C tai[] = {{"-42", 1, -42}, {"42", 1, 42}, {"-", 0, -1}, {"- ", 0, -1}, {"--4", 0, -1}};
  for (const auto& c : tai) {
    kv::Status s2;
    int ok = -1, val = -1;
    kv::KVCTAI(f.run, c.text, ok, val, s2);
    EXPECT_EQ(ok, c.ok) << '\'' << c.text << '\'';
    EXPECT_EQ(val, c.value) << '\'' << c.text << '\'';
  }
}

TEST(Conversion, IntegerList) {
  struct C {
    const char* text;
    int cap;
    int ok;
    int count;
    const char* err;
  };
  // After a failure the count shows how far the scan came. In "3,x" the second item is counted
  // before its text is refused, giving 2, while "3,,2" stops at the empty item with 1. Blanks may
  // follow a number, as in "3 ,1", but not precede it, as in "3, 2".
  const C cases[] = {
      {"3,1,2", 3, 1, 3, ""},
      {"3 ,1", 3, 1, 2, ""},
      {"3,1,2", 2, 0, 3, "E-MaxNumValues is not large enough"},
      {"3,,2", 3, 0, 1, ""},
      {",3", 3, 0, 0, ""},
      {"3,", 3, 0, 2, ""},
      {"3, 2", 3, 0, 2, ""},
      {"3,x", 3, 0, 2, ""},
      {"    ", 3, 0, 1, ""},
  };
  for (const auto& c : cases) {
    FrameRun f;
    kv::Status st;
    int vals[3] = {-1, -1, -1};
    int count = -1, ok = -1;
    kv::KVPLI(f.run, c.text, c.cap, count, vals, ok, st);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
    EXPECT_EQ(st.trim(), c.err) << c.text;
    // Values keep the order of the text and are not sorted. When the capacity is 2, the first two
    // are still stored before the error.
    if (std::string(c.text) == "3,1,2") {
      EXPECT_EQ(vals[0], 3);
      EXPECT_EQ(vals[1], 1);
      if (c.cap == 3) {
        EXPECT_EQ(vals[2], 2);
      }
    }
  }
  FrameRun f;
  kv::Status st;
  int vals[1];
  int count = 0, ok = 0;
  // A single item of 129 digits is refused for its length, not held at the largest integer as
  // KVCHTI does with eleven digits.
  kv::KVPLI(f.run, std::string(129, '1'), 1, count, vals, ok, st);
  EXPECT_EQ(st.trim(), "E-TempString is not long enough");
}

TEST(Conversion, TextToReal) {
  struct C {
    const char* text;
    int ok;
    float value;
  };
  // The exponent letter may be E, e or D. A value too small for a float, such as 1e-50, quietly
  // becomes zero, whereas one too large is an error, as tested below. A text of the wrong shape
  // leaves v at -9 and the status blank.
  const C cases[] = {
      {"1", 1, 1.0f},         {"-1.5", 1, -1.5f},  {"+.5", 1, 0.5f},    {"2.5E3", 1, 2500.0f},
      {"2.5e-3", 1, 2.5e-3f}, {"1D2", 1, 100.0f},  {"1.5  ", 1, 1.5f},  {"1e-50", 1, 0.0f},
      {"1.2.3", 0, -9.0f},    {"1E2E3", 0, -9.0f}, {"1E2.5", 0, -9.0f}, {"1E", 0, -9.0f},
      {" 1", 0, -9.0f},       {"1 2", 0, -9.0f},   {"+", 0, -9.0f},     {"1+2", 0, -9.0f},
      {"", 0, -9.0f},
  };
  for (const auto& c : cases) {
    FrameRun f;
    kv::Status st;
    int ok = -1;
    float v = -9.0f;
    kv::KVCHTR(f.run, c.text, ok, v, st);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_TRUE(st.blank()) << c.text;
  }
  // The shape passes but there is nothing to convert, or the value is
  // beyond a real: a conversion error, ok staying 1, no flag left raised.
  std::feclearexcept(FE_ALL_EXCEPT);
  for (const char* t : {"1E39", "-1E99999", ".", "E5", "1E+"}) {
    FrameRun f;
    kv::Status st;
    int ok = -1;
    float v = -9.0f;
    kv::KVCHTR(f.run, t, ok, v, st);
    // ok speaks for the shape only, so a caller has to look at the status as well before using v.
    EXPECT_EQ(ok, 1) << t;
    EXPECT_EQ(v, -9.0f) << t;
    EXPECT_EQ(st.trim(), "E-Conversion error") << t;
  }
  // A flag left raised here would later be reported by the arithmetic check as a problem in some
  // unrelated formula.
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

TEST(Conversion, RealToText) {
  struct C {
    float v;
    int dec;
    int len;
    const char* text;
    const char* err;
  };
  // The last place of the field is kept for a mark, a star for zero and otherwise a blank. With
  // length 9 and one decimal, the mark, the point and the decimal leave 6 digits, so fixed form
  // ends at 0.95 x 10^6. A minus sign takes one more place, which lowers the limit to 95000.
  const C cases[] = {
      {123.3f, 1, 9, "   123.3 ", ""},
      {-123.3f, 1, 9, "  -123.3 ", ""},
      {0.0f, 1, 9, "     0.0*", ""},
      {-0.0f, 2, 6, " 0.00*", ""},
      {949999.9f, 1, 9, "949999.9 ", ""},  // just below 0.95 x 10^6: fixed
      {950000.0f, 1, 9, " 0.1E+07 ", ""},
      {1.0e7f, 1, 9, " 0.1E+08 ", ""},
      {-94999.9f, 1, 9, "-94999.9 ", ""},  // negative: one place for the sign
      {-95000.0f, 1, 9, "-0.1E+06 ", ""},
      {12345678.0f, 2, 10, " 0.12E+08 ", ""},
      {0.25f, 2, 6, " 0.25 ", ""},
      {1.0e30f, 4, 9, "******** ", ""},  // exponent form wider than the field
      {1.0e30f, 0, 6, "+**** ", ""},     // no mantissa digit can be written
      {5.0f, 3, 5, "     ", "E-NDEC too large"},
      {5.0f, -1, 5, "     ", "E-NDEC too small"},
  };
  std::feclearexcept(FE_ALL_EXCEPT);
  for (const auto& c : cases) {
    FrameRun f;
    kv::Status st;
    // Filling with x shows that the whole field is rewritten, including the blanks left after an
    // NDEC error.
    std::string t(static_cast<size_t>(c.len), 'x');
    kv::RTOCH(f.run, c.v, c.dec, t, st);
    EXPECT_EQ(t, c.text) << c.v;
    EXPECT_EQ(st.trim(), c.err) << c.v;
    if (*c.err) {
      EXPECT_NE(f.take().find("(ERROR RETURN FROM ROUTINE: RTOCH )"), std::string::npos);
    }
  }
  FrameRun f;
  kv::Status st;
  std::string t(12, ' ');
  // The text for NaN and infinity is not checked; what matters is that formatting them raises no
  // flag.
  kv::RTOCH(f.run, std::numeric_limits<float>::quiet_NaN(), 2, t, st);
  kv::RTOCH(f.run, std::numeric_limits<float>::infinity(), 2, t, st);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

TEST(Conversion, LogicalAndMonth) {
  // Only the low byte counts: 0x100 and -256 (0xFFFFFF00) have a zero low byte and become 0, while
  // 0x7f01 becomes 1.
  int32_t a = 0x100, b = 0x7f01, c = -256;
  kv::KVCLOG(a);
  kv::KVCLOG(b);
  kv::KVCLOG(c);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 0);

  kv::Status st;
  int month = -1, ok = -1;
  kv::KVCMN("MAR", month, ok, st);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(month, 3);
  // The first three characters decide, so text after the month name does no harm.
  kv::KVCMN("DEC 2026", month, ok, st);
  EXPECT_EQ(month, 12);
  month = -1;
  // Month names must be in upper case, and a failed lookup leaves month untouched.
  kv::KVCMN("Mar", month, ok, st);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(month, -1);
  kv::KVCMN("MA", month, ok, st);
  EXPECT_EQ(ok, 0);
}

}  // namespace
