// The names of the token types.
#include "extras/token_records.hpp"

namespace kv {

const char* tk_code(Tk t) {
  static const char* const codes[] = {"rv", "ar", "vv", "ln", "st", "in", "el", "jn",
                                      "os", "i*", "j*", "ex", "df", "mp", "np", "op",
                                      "rc", "fn", "hd", "lg", "$p", "ie"};
  return codes[static_cast<int>(t)];
}

}  // namespace kv
