// The C++ header the build writes from a model description: everything the
// model code would otherwise repeat by number. For a model NAME the header
// declares, in namespace kv::NAME,
// - set::S, coef::C and subset::SMALL_in_BIG: the number of every set,
//   coefficient and subset, named as the description names them;
// - desc::kCoefficients: each coefficient's type and argument sets;
// - desc::kSets: each set's name, the size the model fixes for it (0: the
//   data give it) and the SUBSET statements that follow its SET statement;
// - desc::kFormulas: each formula routine's statement number and the
//   coefficient it writes, with the description line it stands on and the
//   zero-divide defaults in force there (those a formula that divides takes);
// - desc::kMappings: each projection mapping and the set it maps onto;
// - desc::kRoutines: the statements each statement routine carries out.
// The header is stamped as generated; the build writes it again whenever
// the description changes.
#pragma once

#include <string>

#include "tools/axwrite/model_desc.hpp"

namespace kv::axw {

// The header's text for description d, read from the file named source (its
// name alone goes into the stamp). false with err naming the line when a
// name of the description cannot be a C++ name or two names meet.
bool model_header(const ModelDesc& d, const std::string& source, std::string& text, DescError& err);

// The size set s (1-based) has whatever its SET statement finds, when the
// description fixes it: its element names, or a set formed from sets of
// fixed names; 0 otherwise.
int fixed_set_size(const ModelDesc& d, int s);

}  // namespace kv::axw
