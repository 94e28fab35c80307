// The full name of one component of a variable of a list whose argument
// set numbers are packed one variable after another, as in X("food","usa").
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"
#include "hafile/hafile.hpp"
#include "simulation/choice_views.hpp"

namespace kv {

// Component cmpno of variable vcno of the nvars variables named in names:
// the name, and for one argument "(" + its item + ")", for more the
// bracketed argument text (separator between items, element names quoted
// when quote is set). len: the characters of result used.
void KVCTA2(Run& run, int vcno, int cmpno, int nvars, CStrs names, const VarArgs& args,
            Text separator, int quote, MutText result, int& len, Status& st);

}  // namespace kv
