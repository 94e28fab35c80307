// Suffix table: codeword -> 4-character file suffix, tried in a fixed order;
// temporary file names "kvxx1" ... "kvx99" followed by a suffix.
#include "startup/suffix_table.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "core/file_layer.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

struct SufRow {
  const char* code;
  const char* suffix;
};

constexpr SufRow kSufTable[] = {
    {"sln", ".sl4"}, {"eq", ".eq4"},  {"env", ".en4"}, {"lu", ".lu4"},  {"rhs", ".rh4"},
    {"lhs", ".lh4"}, {"sbt", ".sbt"}, {"stp", ".st4"}, {"smd", ".d4t"}, {"tolmir_print", ".pi5"},
    {"psr", ".psr"}, {"cdc", ".qbc"}, {"cds", ".qb7"}, {"csw", ".qb8"}, {"cmw", ".qbm"},
    {"axs", ".axs"}, {"axt", ".axt"}, {"rvs", ".rvs"}, {"rvt", ".rvt"}, {"exs", ".exs"},
    {"log", ".log"}, {"qor", ".qor"}, {"inf", ".inf"}, {"rec", ".qbr"}, {"inr", ".qb0"},
    {"tbl", ".qbt"}, {"elt", ".qbe"}, {"cve", ".qb5"}, {"cnw", ".qb3"}, {"bcv", ".bcv"},
    {"cwk", ".cwk"}, {"swk", ".swk"}, {"pwk", ".pwk"}, {"ewk", ".ewk"}, {"uwk", ".uwk"},
    {"dwk", ".dwk"}, {"iwk", ".iwk"}, {"xac", ".xac"}, {"ud3", ".ud3"}, {"ud4", ".ud4"},
    {"ud5", ".ud5"}, {"ud6", ".ud6"}, {"ud7", ".ud7"}, {"ud8", ".ud8"}, {"ud9", ".ud9"},
    {"inx", ".inx"},
};
static_assert(sizeof(kSufTable) / sizeof(kSufTable[0]) == 46);

}  // namespace

void KVSUF(Run& run, Text codeword, MutText suffix, int& suflen, Status& st) {
  Trace tr(run, "KVSUF ", st);
  suflen = 4;
  for (const SufRow& r : kSufTable) {
    if (eq_fixed(codeword, Text(r.code))) {
      suffix.assign(Text(r.suffix));
      return;
    }
  }
  tr.fail("E-Unknown codeword");
}

std::string temp_name(Text suffix, int k) {
  std::string n = k >= 1 && k <= 9     ? "kvxx" + std::to_string(k)
                  : k >= 10 && k <= 99 ? "kvx" + std::to_string(k)
                  : k <= 100           ? std::string("kvxxx")
                                       : "kvxxx-" + std::to_string(::getpid());
  if (k > 101) n += "-" + std::to_string(k - 100);
  n.append(suffix.p, static_cast<size_t>(suffix.len));
  return n;
}

void KVTMN2(Run& run, Text suffix, Text avoid, MutText name, Status& st) {
  Trace tr(run, "KVTMN2", st);
  for (int n = 1; n <= 99; ++n) {
    name.assign(Text(temp_name(suffix, n)));
    int eq = 0;
    ICCHEQ(name.text(), avoid, eq, st);
    if (st.error()) return;
    if (eq) continue;
    bool exists = false, opened = false;
    int unit = 0;
    if (fl_inquire(run, trimmed(name.text()), exists, opened, unit) != 0) break;
    if (!exists) return;
  }
  name.assign(Text(temp_name(suffix, 100)));
}

std::string temp_folder_name(Text suffix, int n) {
  const char* e = std::getenv("TMPDIR");
  std::string dir = e != nullptr && *e != '\0' ? e : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/kvxx" + std::to_string(n) + std::string(trimmed(suffix));
}

namespace {

// The suffixes of the run's scratch files: RDT, element names, extra
// statements and their information file, the work files.
constexpr const char* kScratchSuffixes[] = {".rdt", ".el2", ".exs", ".inx", ".e2k", ".dwk", ".iwk",
                                            ".ewk", ".cwk", ".uwk", ".swk", ".pwk", ".pn0", ".en0",
                                            ".css", ".cdk", ".fak", ".mvk", ".s1k", ".msk", ".smk"};

bool scratch_suffix(std::string_view s) {
  for (const char* x : kScratchSuffixes)
    if (s == x) return true;
  return false;
}

// One to n digits.
bool digits_only(std::string_view d, size_t n) {
  return !d.empty() && d.size() <= n &&
         std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "kvxx" and one to three digits, or "kvx" and two or three, then a
// scratch suffix or ".log"; or a temporary log's name of its process's
// own, "kvxxx-" and the process number, then "-" and a count or not.
bool temporary_scratch_name(const std::string& n) {
  const size_t dot = n.rfind('.');
  if (dot == std::string::npos || n.compare(0, 3, "kvx") != 0) return false;
  std::string_view digits = std::string_view(n).substr(3, dot - 3);
  const std::string_view suffix = std::string_view(n).substr(dot);
  if (digits.starts_with("xx-")) {
    digits.remove_prefix(3);
    const size_t dash = digits.find('-');
    return suffix == ".log" && digits_only(digits.substr(0, dash), 10) &&
           (dash == std::string_view::npos || digits_only(digits.substr(dash + 1), 10));
  }
  if (!digits.empty() && digits.front() == 'x') digits.remove_prefix(1);
  if (!digits_only(digits, 3)) return false;
  return suffix == ".log" || scratch_suffix(suffix);
}

// The first and the last bytes of a file (up to 256 of each).
std::pair<std::string, std::string> ends_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  const std::streamoff n = std::min<std::streamoff>(size, 256);
  std::string head(static_cast<size_t>(n), '\0'), tail(static_cast<size_t>(n), '\0');
  in.seekg(0);
  in.read(head.data(), n);
  in.seekg(size - n);
  in.read(tail.data(), n);
  return {head, tail};
}

// A file as this system makes a scratch file of the suffix: empty, or a
// temporary log file begun by its banner and without the completion line
// of its run (a log that has it was kept on purpose) or holding only the
// trial record of its open, or a file of counted records (its framing
// byte first); element names and direct work records as they are.
bool made_as_scratch(const std::string& path, std::string_view suffix) {
  const auto [head, tail] = ends_of(path);
  if (head.empty()) return true;
  if (suffix == ".log")
    return head == "OPSEQ2\n" ||
           (head.find(" This KELVARO log file was created ") != std::string::npos &&
            tail.find(" This run ended ") == std::string::npos);
  if (suffix == ".inx") return false;  // text: only an empty one is known to be a scratch file
  if (suffix == ".el2" || suffix == ".dwk") return true;
  return static_cast<unsigned char>(head[0]) == 0xFD || static_cast<unsigned char>(head[0]) == 0xFC;
}

std::string in_folder(const std::string& dir, const std::string& n) {
  return (dir == "/" ? "" : dir) + "/" + n;
}

}  // namespace

void remove_stale_scratch(Run& run, const std::vector<std::string>& roots) {
  // A file another run leaves after this run began is never removed, so the
  // folders of the temporary names are swept once a run.
  KVFLAY& fl = run.mod<KVFLAY>();
  if (!fl.temp_names_swept) {
    fl.temp_names_swept = true;
    const std::string tmp = temp_folder_name("", 0);
    for (const std::string& dir : {std::string("."), tmp.substr(0, tmp.rfind('/'))}) {
      fl_remove_stale(run, dir, [&](const std::string& n) {
        return temporary_scratch_name(n) &&
               made_as_scratch(in_folder(dir, n), std::string_view(n).substr(n.rfind('.')));
      });
    }
  }
  for (const std::string& r : roots) {
    if (r.empty()) continue;
    const size_t slash = r.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : r.substr(0, slash);
    const std::string stem = slash == std::string::npos ? r : r.substr(slash + 1);
    if (stem.empty()) continue;
    fl_remove_stale(run, dir, [&](const std::string& n) {
      const std::string_view suffix = std::string_view(n).substr(std::min(stem.size(), n.size()));
      return n.size() > stem.size() && n.compare(0, stem.size(), stem) == 0 &&
             scratch_suffix(suffix) && made_as_scratch(in_folder(dir, n), suffix);
    });
  }
}

void KVTMPN(Run& run, Text suffix, MutText name, Status& st) {
  Trace tr(run, "KVTMPN", st);
  KVTMN2(run, suffix, " ", name, st);
}

}  // namespace kv
