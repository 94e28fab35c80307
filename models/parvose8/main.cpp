// parvose8: the console program. The main-program frame lives in the library.
#include "program/main_program.hpp"

namespace {

// The model's statement routines, called in this order on every pass.
const kv::ModelProgram& model() {
  static const kv::ModelProgram m{
      "PARVOSE8", "<PARVOSE8 23-MAR-2007 (a QORDA-generated program)>", {}};
  return m;
}

}  // namespace

int main(int argc, char** argv) { return kv::program_main(model(), argc, argv); }
