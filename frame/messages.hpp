// The message engine and its fronts, the error-return trace and the fatal
// banner. Every line the programs show goes through here.
//
// Destinations: 't' terminal (by the log mode), 'u' unit (0 = terminal),
// 'b' both, 'f' unit only. Line modes: 'x' one leading blank, 'a' none.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

void KVTOG(Run& run, char dest, int unit, Text f1, Text f2, Text f3, Text t1, Text t2, Text t3,
           int i1, int i2, float r1, float r2, Status& st);
void KVTO(Run& run, Text fmt, Status& st);
void KVTO1(Run& run, Text fmt, Text t1, int i1, Status& st);
void KVTO2(Run& run, Text f1, Text f2, Text t1, Text t2, int i1, int i2, Status& st);
void KVTOAC(Run& run, char dest, int unit, int size, const Text* arr, int first, int count,
            Status& st);
void KVTOW(Run& run, char dest, int unit, char mode, Text line, Status& st);
void KVTOWE(Run& run, char dest, int unit, char mode, Text line);
void KVWIDE(Run& run, int unit, int& width, Status& st);

// Error-return trace and fatal banner.
void PERET(Run& run, Text name);
void PERETM(Run& run, Text name, Text msg);
void KVPGER(Run& run, int unit);
void KVNCAL(Run& run, Text name, Status& st);
void INCPAR(Run& run, int required, int current, Text name, Status& st);

// End of the run: reports, closes the log, Stored-input and Report files and
// ends the process by throwing RunEnd{0 or 1}. Never returns.
[[noreturn]] void KVSTOP(Run& run, Text status);

}  // namespace kv
