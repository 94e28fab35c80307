// tessarex: the console program. The main-program frame lives in the library.
#include "models/tessarex/model_program.hpp"
#include "program/main_program.hpp"

int main(int argc, char** argv) {
  return kv::program_main(kv::tessarex::model_program(), argc, argv);
}
