// The extra statements of a Command file (xfile, xset, xsubset, xwrite,
// xdisplay, xtransfer, xpostsim), as the main program uses them:
//
//   QGCEXS   counts them once the Command file is stored, so that the model
//            tables are made large enough;
//   QGPEAC   the extra-statement pass once the tables are read: checks every
//            statement, enters what it declares in the tables and stores it
//            as records of the EXS file; one run reports every faulty
//            statement and then stops;
//   carry_out_extras
//            after the model's statement routines of every pass, reads the
//            EXS file from its start and carries each statement out through
//            the executors of the model's own statements.
//
// The EXS file and the INF file of the statements' reports are scratch
// files: created exclusively under a name no other file has, deleted when
// the run ends however it ends.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"
#include "extras/statement_checkers.hpp"
#include "includes/statement_executor.hpp"
#include "includes/transfer_statements.hpp"
#include "modules/table_creation.hpp"

namespace kv {

// The counts of the extra statements by kind, with the sets and subsets
// they imply: a set difference implies one subset, a union ("UNION" or
// "+") or an intersection two, every element constant of an xwrite or
// xdisplay at most one set and one subset. All 0 without a Command file.
void QGCEXS(Run& run, bool cmfinuse, ExtraCounts& counts, Status& st);

// The extra-statement pass. allowed 0: the program takes no extra
// statements (the first one is refused). records: records were written,
// so the loop of carry_out_extras has work.
void QGPEAC(Run& run, ExtraCells& cells, int allowed, bool& records, Status& st);
// Its opening (the EXS and INF files) and its end: a stop after any faulty
// statement, else the end record "dn" when records were written, the file
// rewound for the loop.
void QGPEBG(Run& run, Status& st);
void QGPEND(Run& run, Status& st);

// What the loop hands the executors beside the tables: the main program's
// call of the READ, WRITE and DISPLAY executor (its units and settings, the
// pass copied in), the pass as the TRANSFER executor sees it, the strict
// element-name rules of SET statements, and the low-memory flag of the
// model.
struct ExtraPass {
  StatementCall* call = nullptr;
  TransferPass transfer;
  bool strict = false;
  bool lowmem = false;
};

// How the loop failed: a callee's error (with its trace), the loop's own
// error or an internal fault, which the main program reports as its own
// (the latter after the fatal banner).
enum class ExtraFailure { None, Callee, Own, Internal };

// Carries out the stored statements, in the order of the Command file: a
// subset gets the place of its map first on the pass that builds it.
ExtraFailure carry_out_extras(Run& run, ExtraPass& pass, Status& st);

// One subset or transfer group whose tag kind (actp) has just been read.
void QGDEAC(Run& run, ExtraPass& pass, Text actp, Status& st);

}  // namespace kv
