// Platform assumptions of the numeric code: x87 extended precision for the
// expressions evaluated with a 64-bit significand, IEEE single for reals.
#include <cfloat>
#include <climits>

static_assert(LDBL_MANT_DIG == 64, "long double must carry a 64-bit significand");
static_assert(sizeof(float) == 4 && FLT_MANT_DIG == 24, "float must be IEEE single");
static_assert(sizeof(int) == 4 && CHAR_BIT == 8, "int must be 32 bits");
