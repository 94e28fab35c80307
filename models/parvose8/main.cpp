// parvose8: the console program. The main-program frame lives in the library.
#include "models/parvose8/model_program.hpp"
#include "program/main_program.hpp"

int main(int argc, char** argv) {
  // The statement routines need the model tables that the main program
  // reads from the auxiliary files; while it does not read them, the
  // passes run without the routines.
  kv::ModelProgram p = kv::parvose8::model_program();
  p.statements.clear();
  return kv::program_main(p, argc, argv);
}
