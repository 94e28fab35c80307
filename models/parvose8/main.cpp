// parvose8: the console program. The main-program frame lives in the library.
#include "models/parvose8/model_program.hpp"
#include "program/main_program.hpp"

int main(int argc, char** argv) {
  return kv::program_main(kv::parvose8::model_program(), argc, argv);
}
