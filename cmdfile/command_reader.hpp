// The Command-file reader: checks every statement against the prototypes,
// reports syntax errors with their lines, and stores each accepted
// statement in normalised form (words separated by one blank, every word
// matched against a list of alternatives stored as the full alternative) in
// the Command-file store. Called twice: a silent count pass that measures
// the file and a store pass that fills the store.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/command_store.hpp"

namespace kv {

// The 200 debug flags, indexed 1 to 200 ([0] unused).
using DebugFlags = std::array<int, 201>;

// The lines of an open Command file.
class CmfLines {
 public:
  virtual ~CmfLines() = default;
  // 0 when positioned at the first line, else the I/O status.
  virtual int rewind() = 0;
  // 0 with the next line, -1 at the end of the file, else the I/O status.
  virtual int read(std::string& line) = 0;
  // Closes the file, keeping it, and gives its unit back.
  virtual void close() {}
  // The unit named in read-error reports.
  virtual int unit() const { return 0; }
};

// Lines held in memory.
class MemoryLines : public CmfLines {
 public:
  explicit MemoryLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  int rewind() override {
    next_ = 0;
    return 0;
  }
  int read(std::string& line) override {
    if (next_ >= lines_.size()) return -1;
    line = lines_[next_++];
    return 0;
  }
  void close() override { closed_ = true; }
  bool closed() const { return closed_; }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
  bool closed_ = false;
};

// The lines of the formatted file open on a unit of the file layer.
class UnitLines : public CmfLines {
 public:
  UnitLines(Run& run, int unit) : run_(run), unit_(unit) {}
  int rewind() override;
  int read(std::string& line) override;
  void close() override;
  int unit() const override { return unit_; }

 private:
  Run& run_;
  int unit_;
};

// Reads the Command file (count pass when count_pass, else store pass).
void QGRCMF(Run& run, CmfLines& file, KVCM& cm, bool count_pass, const DebugFlags& debg,
            Status& st);
// The same for the Command file open on a unit.
void QGRCMF(Run& run, int unit, KVCM& cm, bool count_pass, const DebugFlags& debg, Status& st);

// Reads the whole file against the prototypes; complete is 0 after a
// syntax error.
void CMRDF(Run& run, CmfLines& file, const std::vector<std::string>& protos, bool count_pass,
           KVCM& cm, int& complete, Status& st);

// The n-th blank-separated word of a prototype (positions 1-based).
void CMSUBW(Run& run, Text proto, int n, bool& found, int& ws, int& we, Status& st);

// Matches one statement word against one prototype word.
void CMMAT(Run& run, Text word, Text protoword, int& match, std::string& matched, int& mlen,
           Status& st);

// Shows a stored statement with a marker under character position pos of
// CMCH and the heading line ("sy" syntax, "sm" semantic).
void CMSEP(Run& run, Text type, int stmt, int pos, const KVCM& cm, Status& st);

// The text of stored statement i (from |CMST(i)| to CMEN(i)).
std::string stored_statement(const KVCM& cm, int i);

// Start-up sequence of the store: allocate, count, re-allocate, store.
void read_command_file(Run& run, CmfLines& file, const DebugFlags& debg, Status& st);

}  // namespace kv
