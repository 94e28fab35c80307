// The names of single values (components) of a coefficient or variable in
// messages: component numbers (first argument fastest) turned into element
// positions (KVCNTA), positions into the argument text (KVATC2), a list of
// set names into "(A,B)" (KVAGST), and the full name of a component or of
// the object with its sets (QGCVAC).
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

// The positions args[0..narg-1] of component cmpno of an object whose
// argument sets have the sizes setsz[0..narg-1].
void KVCNTA(Run& run, int cmpno, int narg, int maxarg, const int* setsz, int* args, Status& st);

// The argument text of positions args[0..narg-1] over the sets
// setno[0..narg-1]: element names (in double quotes when quote is set) of
// sets whose names are known, else the positions; "(a,b)" for two or more,
// the bare item for one, "1" for none. out receives it; len its length.
void KVATC2(Run& run, int narg, int maxarg, const int* args, const int* setno, Text separator,
            int quote, MutText out, int& len, Status& st);

// "(" + names[list[first-1 .. first+narg-2]] + ")", separated by the first
// character of separator; len 0 (out untouched) for no names.
void KVAGST(Run& run, int narg, int maxarg, const int* list, int first, const Text* names,
            Text separator, MutText out, int& len, Status& st);

// Full name of component cmpno (usecmp set; 0: the object with its sets)
// or of the component at the positions a[0..6] (usecmp 0), of object
// number of kind "cs" (coefficient), "va" (variable), "vb" / "vc" (entry of
// the backsolved / condensed variable list).
void QGCVAC(Run& run, Text kind, int number, int usecmp, int cmpno, const int a[7], Text separator,
            int quote, MutText out, int& len, Status& st);

}  // namespace kv
