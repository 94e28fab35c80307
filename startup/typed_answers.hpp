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

// A typed text.
void KVINCS(Run& run, MutText answer, Status& st);

// A one-letter answer among choices (lower case).
void ANSCK(Run& run, MutText answer, Text choices, Status& st);

// Whether to try another file name.
void KVDFNM(Run& run, bool& yes, Status& st);
// array points to element 1 of an array of size elements.
void KVINI2(Run& run, int unit, Text style, int size, int* array, int start, int count, int stride,
            bool& done, Status& st);

// KVINI2 from the terminal in the usual style.
void KVINIA(Run& run, int size, int* array, int start, int count, int stride, Status& st);

// One typed integer.
void KVINNT(Run& run, int& value, Status& st);

// One typed integer not below minimum.
void KVINIM(Run& run, int& value, int minimum, Status& st);

// One typed integer between low and high.
void KVBET(Run& run, int low, int high, int& value, Status& st);

// input with the case of its letters swapped.
void CHCS(Run& run, Text input, MutText output, Status& st);

// CHCS for a text of one character.
void CHCS1(Run& run, Text input, MutText output, Status& st);

}  // namespace kv
