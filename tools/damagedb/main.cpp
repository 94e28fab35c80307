// damagedb: a damaged copy of a header-array file (tools/damagedb/damage.hpp).
//   damagedb SEED INPUT OUTPUT   one damage drawn from the seed
//   damagedb --records INPUT     the records: start, leading marker, payload
// The damage done is written to standard output. Exit code 0, or 1 with a
// one-line message after a failure. The copy is written beside OUTPUT's
// name and takes the name once complete; an OUTPUT that is the INPUT (by
// any of its names or links) is refused, so the input stays as it was.
#include <iostream>
#include <string>

#include "core/file_layer.hpp"
#include "startup/quiet_run.hpp"
#include "tools/damagedb/damage.hpp"

namespace {

constexpr int kInput = 60, kOutput = 61;

// The whole of a header-array file, read as the run's input; "" or why not.
std::string load(kv::Run& run, const std::string& path, damagedb::Bytes& f) {
  kv::FlOpenSpec how;
  how.status = kv::FlStatus::Old;
  how.form = kv::FlForm::Unformatted;
  how.access = kv::FlAccess::Stream;
  how.readonly = true;
  int ios = kv::fl_open(run, kInput, path, how);
  if (ios != 0) return "cannot read " + path + ": " + kv::fl_iomsg(ios, path);
  const int64_t size = kv::fl_size(run, kInput);
  f.resize(size > 0 ? static_cast<size_t>(size) : 0);
  size_t at = 0;
  while (ios == 0 && at < f.size()) {
    size_t got = 0;
    ios = kv::fl_read_bytes(run, kInput, f.data() + at, f.size() - at, got);
    at += got;
    if (ios == 0 && got == 0) ios = kv::kIosEof;
  }
  kv::fl_close(run, kInput);
  if (ios != 0 && !(ios == kv::kIosEof && at == f.size()))
    return "cannot read " + path + ": " + kv::fl_iomsg(ios, path);
  // Its records, from the first byte to the last.
  const std::vector<damagedb::Record> rs = damagedb::records(f);
  if (rs.empty() || rs.back().end != f.size()) return path + " is not a header-array file";
  return "";
}

// The copy, under a temporary name beside path until it is complete; a
// FIFO, character device or descriptor's name (standard output) takes it
// directly (stream then says so).
std::string save(kv::Run& run, const std::string& path, const damagedb::Bytes& o, bool& stream) {
  std::string input;
  if (kv::fl_is_run_input(run, path, input))
    return "the output " + path + " is the input " + input + ": it is not written over";
  kv::FlOpenSpec how;
  how.status = kv::FlStatus::New;
  how.staged = true;
  how.form = kv::FlForm::Unformatted;
  how.access = kv::FlAccess::Stream;
  int ios = kv::fl_open(run, kOutput, path, how);
  if (ios != 0) return "cannot create " + path + ": " + kv::fl_iomsg(ios, path);
  stream = kv::fl_is_stream(run, kOutput);
  const std::string temp = kv::fl_staged_temp(run, path);
  ios = kv::fl_write_bytes(run, kOutput, o.data(), o.size());
  const int cios = kv::fl_close(run, kOutput, ios != 0);
  if (ios == 0) ios = cios;
  if (stream) return ios == 0 ? "" : "cannot write " + path + ": " + kv::fl_iomsg(ios, path);
  bool replaced = false;
  if (ios == 0 && (ios = kv::fl_commit(run, path, replaced)) == 0) return "";
  kv::fl_delete(temp);
  return "cannot write " + path + ": " + kv::fl_iomsg(ios, path);
}

int usage() {
  std::cerr << "usage: damagedb SEED INPUT OUTPUT\n"
               "       damagedb --records INPUT\n";
  return 1;
}

int fail(const std::string& why) {
  std::cerr << "damagedb: " << why << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string a = argv[1];
  const bool listing = a == "--records" && argc == 3;
  if (!listing && (argc != 4 || a.empty() || a.size() > 19 ||
                   a.find_first_not_of("0123456789") != std::string::npos))
    return usage();
  kv::QuietRun q;
  damagedb::Bytes f;
  if (const std::string why = load(q.run, argv[2], f); !why.empty()) return fail(why);
  if (listing) {
    for (const damagedb::Record& r : damagedb::records(f))
      std::cout << r.start << " " << r.lead << " " << r.len << "\n";
    return 0;
  }
  const damagedb::Damage d = damagedb::random_damage(f, std::stoull(a));
  bool stream = false;
  if (const std::string why = save(q.run, argv[3], damagedb::damaged(f, d), stream); !why.empty())
    return fail(why);
  // Beside a copy written to a stream (standard output, perhaps) the
  // description goes to standard error, so that the stream holds the copy
  // alone.
  (stream ? std::cerr : std::cout) << damagedb::describe(d) << "\n";
  return 0;
}
