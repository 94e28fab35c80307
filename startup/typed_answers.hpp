// Typed answers on top of the input-line engine: a text, a one-letter
// choice, yes/no for another file name, lists of integers, one integer,
// bounds, and the case swap of letters.
//
// A wrong answer is asked again in recovery mode and is an error in batch
// mode. The caller writes the question; these routines write only the
// complaints.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

void KVINCS(Run& run, MutText answer, Status& st);
void ANSCK(Run& run, MutText answer, Text choices, Status& st);
void KVDFNM(Run& run, bool& yes, Status& st);
// array points to element 1 of an array of size elements.
void KVINI2(Run& run, int unit, Text style, int size, int* array, int start, int count, int stride,
            bool& done, Status& st);
void KVINIA(Run& run, int size, int* array, int start, int count, int stride, Status& st);
void KVINNT(Run& run, int& value, Status& st);
void KVINIM(Run& run, int& value, int minimum, Status& st);
void KVBET(Run& run, int low, int high, int& value, Status& st);
void CHCS(Run& run, Text input, MutText output, Status& st);
void CHCS1(Run& run, Text input, MutText output, Status& st);

}  // namespace kv
