// Parking the accuracy-summary arrays and the multi-step solutions on their
// work files while they are not needed, and bringing them back.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

void QGWDMV(Run& run, Status& st);
void QGARMV(Run& run, int read, Status& st);
void QGWMVK(Run& run, Status& st);
void QGRMVK(Run& run, Status& st);
void QGWDMSTSOL(Run& run, int C, int print, Status& st);
void QGARMSTSOL(Run& run, int read, int& C, int print, Status& st);

}  // namespace kv
