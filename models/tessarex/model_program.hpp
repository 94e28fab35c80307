// The model as the main program and the auxiliary-file writer see it: its
// name, its 35 statement routines and its procedures; the tables the writer
// checks the model description against.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"
#include "program/main_program.hpp"
#include "program/model_exports.hpp"

namespace kv::tessarex {

const ModelProgram& model_program();
const ModelExports& model_exports();

// Statement routine m (1..35), named M0000m in its trace.
void run_routine(Run& run, int m, Status& st);

}  // namespace kv::tessarex
