// testmodel2: the tests' own small model as a program.
#include "models/testmodel2/model.hpp"

int main(int argc, char** argv) {
  return kv::program_main(kv::testmodel2::model_program(), argc, argv);
}
