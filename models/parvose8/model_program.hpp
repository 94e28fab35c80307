// The model as the main program and the auxiliary-file writer see it: its
// name, its statement routines and its procedures; the tables the writer
// checks the model description against.
#pragma once

#include "program/main_program.hpp"
#include "program/model_exports.hpp"

namespace kv::parvose8 {

const ModelProgram& model_program();
const ModelExports& model_exports();

}  // namespace kv::parvose8
