// Parking the accuracy-summary arrays and the multi-step solutions on their
// work files while they are not needed, and bringing them back.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Parks the accuracy-summary arrays: QGWMVK, then frees them.
void QGWDMV(Run& run, Status& st);

// Makes the accuracy-summary arrays anew (TNUMMV entries) and, when read, reads them back from
// their work file.
void QGARMV(Run& run, int read, Status& st);

// Writes the accuracy-summary arrays to their work file when it is used.
void QGWMVK(Run& run, Status& st);

// Reads the accuracy-summary arrays back from their work file when it is used.
void QGRMVK(Run& run, Status& st);

// Parks the multi-step solutions on their work file (C values each) and keeps MSTSOL of size 1.
void QGWDMSTSOL(Run& run, int C, int print, Status& st);

// Makes MSTSOL anew (MBNCOL rows) and, when read, reads it back from its work file.
void QGARMSTSOL(Run& run, int read, int& C, int print, Status& st);

}  // namespace kv
