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

// Writes a message built from up to three format texts and their items to dest; an error
// already in the status ends the run.
void KVTOG(Run& run, char dest, int unit, Text f1, Text f2, Text f3, Text t1, Text t2, Text t3,
           int i1, int i2, float r1, float r2, Status& st);

// KVTOG to the terminal with one format text and no items.
void KVTO(Run& run, Text fmt, Status& st);

// KVTOG to the terminal with one format text, a text item and an integer item.
void KVTO1(Run& run, Text fmt, Text t1, int i1, Status& st);

// KVTOG to the terminal with two format texts, two text items and two integer items.
void KVTO2(Run& run, Text f1, Text f2, Text t1, Text t2, int i1, int i2, Status& st);

// Writes entries first .. first + count - 1 of a list of texts, one line each, to dest.
void KVTOAC(Run& run, char dest, int unit, int size, const Text* arr, int first, int count,
            Status& st);

// Writes one line to dest in line mode mode; a failed write is reported and is an error.
void KVTOW(Run& run, char dest, int unit, char mode, Text line, Status& st);

// Writes one line to dest in line mode mode, without a status (the report and trace lines).
void KVTOWE(Run& run, char dest, int unit, char mode, Text line);

// Writes out what every file unit holds in its buffer (the LOG file's lines
// so far, at each pass). A failed write is reported at once: on the LOG
// unit as KVTOW reports a line it could not write ("E-WRITE ERROR in
// KVTOW ", traced as KVTOW's), on another unit through KVWERR ("E-WRITE
// ERROR", for the caller to trace). False then.
bool write_out_units(Run& run, Status& st);
// Writes out standard output where the terminal gets lines (log mode "n"
// or "b"); a failure, or one met earlier in the run, is reported as KVTOW
// reports a line it could not write, unless the status has an error. False
// then.
bool write_out_console(Run& run, Status& st);
// From here on a failed write to the process's own console is judged as
// beside a LOG file: the terminal has gone, the record is whole. For the
// end of the run's closing lines, after it has closed the LOG file that
// took every line the terminal got.
void console_after_log(Run& run);
// From here on the run's outputs have taken their names: a failed write to
// standard output, said on standard error, says that they are complete.
void console_after_commit(Run& run);
// The run's last write to the console: standard output is flushed, and a
// write to it that failed where the screen is the run's record and was not
// said yet is said on standard error (once in the run), with where the
// outputs are kept where the run keeps them under temporary names (a
// failure before the commit, while the run had outputs, is said only here,
// when that is known). False when a failed
// write to standard output has been said: the run then ends with exit
// code 1, whatever its outcome.
bool end_console(Run& run);
// The same where the run has an error already (each error trace line): a
// failed write is reported once in the run, with no status.
void write_out_units_after_error(Run& run);

// The output width of unit (the unit table's width).
void KVWIDE(Run& run, int unit, int& width, Status& st);

// Error-return trace and fatal banner.
void PERET(Run& run, Text name);

// Writes a blank line, the trace line and the message in brackets.
void PERETM(Run& run, Text name, Text msg);

// Writes the fatal internal-error banner to unit (0: the terminal).
void KVPGER(Run& run, int unit);

// Reports that routine name must not be called here (internal error).
void KVNCAL(Run& run, Text name, Status& st);

// Checks that a capacity parameter name (current) reaches required, else "E-Parameter value
// problem".
void INCPAR(Run& run, int required, int current, Text name, Status& st);

// How the message engine ends a run it is asked to write for in a fatal
// error situation. Start-up sets the end of the run (KVSTOP) here; a run
// that was never started ends with code 1 and no close-down.
struct KVTOGM {
  void (*stop)(Run& run, Text status) = nullptr;
};

}  // namespace kv
