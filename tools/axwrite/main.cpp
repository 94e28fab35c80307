// axwrite: writes a model's Auxiliary Statement and Table files from its
// model description.
//   axwrite DESCRIPTION OUTPUT-ROOT
// writes OUTPUT-ROOT.axs and OUTPUT-ROOT.axt. A model with code of its own
// takes its FORMULA actions from the code and is checked against it. An
// inconsistent description is refused with a message naming its line (every
// fault of the formulas and the code's rows at once); the exit code is then
// 1.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "startup/quiet_run.hpp"
#include "tools/axwrite/aux_emit.hpp"
#include "tools/axwrite/aux_image.hpp"
#include "tools/axwrite/model_code.hpp"
#include "tools/axwrite/model_desc.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: axwrite DESCRIPTION OUTPUT-ROOT\n";
    return 1;
  }
  const std::string desc = argv[1];
  const std::string root = argv[2];
  std::ifstream in(desc, std::ios::binary);
  if (!in) {
    std::cerr << "axwrite: cannot read " << desc << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  kv::axw::ModelDesc model;
  kv::axw::DescError err;
  kv::axw::AuxImage img;
  std::vector<kv::axw::DescError> faults;
  bool ok = kv::axw::parse(text.str(), model, err);
  if (ok) {
    if (const kv::ModelExports* code = kv::axw::model_code(model.model))
      ok = kv::axw::bind_model_code(model, *code, err, &faults);
  }
  if (ok) ok = kv::axw::derive(model, img, err);
  if (!ok) {
    if (faults.empty()) faults.push_back(err);
    for (const kv::axw::DescError& f : faults)
      std::cerr << desc << ":" << (f.line > 0 ? std::to_string(f.line) + ": " : " ") << f.message
                << "\n";
    return 1;
  }
  kv::QuietRun q;
  kv::Run& run = q.run;
  kv::Status st;
  std::string msg;
  if (!kv::axw::write_axs(run, img, root + ".axs", msg) ||
      !kv::axw::write_axt(run, img, root + ".axt", msg)) {
    std::cerr << "axwrite: " << msg << "\n";
    std::remove((root + ".axs").c_str());
    return 1;
  }
  return 0;
}
