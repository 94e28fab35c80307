// The model code behind a description. A model whose code tells the writer
// its tables (program/model_exports.hpp) has its FORMULA actions taken from
// the code, and its description is checked against the code: the
// coefficients in declaration order with their types and sets, every
// FORMULA at the statement number its routine passes, the statements the
// statement routines carry out in the order of their records, each
// coefficient array allocated right after the SET of its highest set, the
// mapping checks, the set names the code holds, the chains of subsets its
// formulas apply and the zero-divide defaults, each one a formula that
// divides takes.
#pragma once

#include <string>
#include <vector>

#include "program/model_exports.hpp"
#include "tools/axwrite/model_desc.hpp"

namespace kv::axw {

// The tables of the model named in a description; nullptr for a model
// without code of its own (such as the test model).
const ModelExports* model_code(const std::string& model);

// Fills each FORMULA's coefficients read from the code and checks the
// description against it. false with err naming the line (0: the whole
// description) of the first disagreement; faults, where given, gets every
// disagreement found: every fault of the formulas and their rows (each
// naming the code's row where it has one), every zero-divide default no
// formula takes, or the first of another kind.
bool bind_model_code(ModelDesc& d, const ModelExports& code, DescError& err,
                     std::vector<DescError>* faults = nullptr);

}  // namespace kv::axw
