// What the routines that read a group of Command-file statements share: the
// run, the Command-file store, the status and the routine's trace, with the
// steps they all take. Each step returns false after an error, which the
// routine's guard traces when it returns.
#pragma once

#include <string>

#include "cmdfile/statement_words.hpp"
#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/command_store.hpp"

namespace kv {

struct StatementGroup : TracedSteps {
  Run& run;
  KVCM& cm;

  bool say(Text fmt) {
    KVTO(run, fmt, st);
    return ok();
  }
  bool say1(Text fmt, Text t, int i = 0) {
    KVTO1(run, fmt, t, i, st);
    return ok();
  }
  bool sayi(Text fmt, int i) { return say1(fmt, " ", i); }
  // A "key = yes|no ;" statement (CMPYN).
  bool yn(Text key, int& flag, Text yes, Text no) {
    CMPYN(run, key, flag, yes, no, cm, st);
    return ok();
  }
  // The option letter of a statement (CMPSOC).
  bool letter(Text key, int valword, Text letters, int& found, char& c) {
    CMPSOC(run, key, valword, letters, found, c, cm, st);
    return ok();
  }
  // The value of a statement (CMPSC), its word kept in w or dropped.
  bool value(Text key, char kind, int valword, int& found, std::string& w, int& iv, float& rv) {
    CMPSC(run, key, kind, valword, found, w, iv, rv, cm, st);
    return ok();
  }
  bool value(Text key, char kind, int valword, int& found, int& iv, float& rv) {
    std::string w;
    return value(key, kind, valword, found, w, iv, rv);
  }
};

}  // namespace kv
