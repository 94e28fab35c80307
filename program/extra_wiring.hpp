// The extra statements of a Command file as the main program runs them:
// counted once the Command file is stored, checked and stored once the
// model tables are read, carried out after the statement routines of every
// pass.
#pragma once

#include "program/main_state.hpp"

namespace kv {

ExtraStatementHooks extra_statement_hooks();

}  // namespace kv
