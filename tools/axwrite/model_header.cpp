#include "tools/axwrite/model_header.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

namespace kv::axw {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The element names of set s when the description fixes them.
std::optional<std::vector<std::string>> fixed_names(const ModelDesc& d, int s) {
  const SetDef& sd = d.sets[static_cast<size_t>(s - 1)];
  if (sd.setcnd == ' ') {
    if (sd.elst == 'f') return sd.elements;
    return std::nullopt;
  }
  const auto a = fixed_names(d, sd.op1);
  const auto b = fixed_names(d, sd.op2);
  if (!a || !b) return std::nullopt;
  const auto in = [](const std::vector<std::string>& v, const std::string& x) {
    return std::any_of(v.begin(), v.end(),
                       [&](const std::string& y) { return lower(y) == lower(x); });
  };
  std::vector<std::string> out;
  switch (sd.setcnd) {
    case 'p':
      for (const std::string& y : *b)
        for (const std::string& x : *a) out.push_back(x + "_" + y);
      break;
    case 'u':
      out = *a;
      for (const std::string& y : *b)
        if (!in(*a, y)) out.push_back(y);
      break;
    case 'i':
      for (const std::string& x : *a)
        if (in(*b, x)) out.push_back(x);
      break;
    default:
      for (const std::string& x : *a)
        if (!in(*b, x)) out.push_back(x);
      break;
  }
  return out;
}

const char* const kReserved[] = {
    "alignas",   "alignof",  "and",   "asm",      "auto",     "bool",     "break",     "case",
    "catch",     "char",     "class", "const",    "continue", "default",  "delete",    "do",
    "double",    "else",     "enum",  "explicit", "export",   "extern",   "false",     "float",
    "for",       "friend",   "goto",  "if",       "inline",   "int",      "long",      "mutable",
    "namespace", "new",      "not",   "operator", "or",       "private",  "protected", "public",
    "register",  "return",   "short", "signed",   "sizeof",   "static",   "struct",    "switch",
    "template",  "this",     "throw", "true",     "try",      "typedef",  "typeid",    "typename",
    "union",     "unsigned", "using", "virtual",  "void",     "volatile", "while",     "xor",
    "EOF",       "NULL",     "errno", "assert",   "stdin",    "stdout",   "stderr"};

bool cxx_name(const std::string& n) {
  if (n.size() >= 2 && n[0] == '_' && std::isupper(static_cast<unsigned char>(n[1]))) return false;
  if (n.find("__") != std::string::npos) return false;
  for (const char* r : kReserved)
    if (n == r) return false;
  return true;
}

std::string quoted(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

class Writer {
 public:
  Writer(const ModelDesc& d, DescError& err) : d_(d), err_(err) {}

  bool names() {
    std::map<std::string, int> seen;  // exact C++ names of one namespace
    const auto take = [&](std::map<std::string, int>& m, const std::string& n, int line) {
      if (!cxx_name(n)) return fail(line, "\"" + n + "\" cannot be a name of the model code");
      const auto [it, fresh] = m.emplace(n, line);
      if (!fresh)
        return fail(line, "the model code's name \"" + n + "\" is also that of line " +
                              std::to_string(it->second));
      return true;
    };
    for (const SetDef& s : d_.sets)
      if (!take(seen, s.name, s.line)) return false;
    std::map<std::string, int> coefs;
    for (const CoefDef& c : d_.coefs)
      if (!take(coefs, c.name, c.line)) return false;
    std::map<std::string, int> subs;
    for (const SubsetDef& s : d_.subsets)
      if (!take(subs, subset_name(s), s.line)) return false;
    std::map<std::string, int> fams;
    for (const FamilyDef& f : d_.families)
      if (!take(fams, f.name, f.line)) return false;
    return true;
  }

  std::string text(const std::string& source) const {
    std::ostringstream o;
    const std::string m = lower(d_.model);
    size_t most = 1;
    for (const CoefDef& c : d_.coefs) most = std::max(most, c.sets.size());
    o << "// Generated from the model description " << source
      << " by axheader at build time.\n"
         "// Do not edit: change the description; the build writes this file again.\n"
         "#pragma once\n\n"
         "#include <array>\n"
         "#include <string_view>\n\n"
         "namespace kv::"
      << m << " {\n\n";
    // Numbers by name.
    o << "// The sets, in the order of their SET statements.\nnamespace set {\n";
    for (size_t i = 0; i < d_.sets.size(); ++i)
      o << "inline constexpr int " << d_.sets[i].name << " = " << i + 1 << ";\n";
    o << "}  // namespace set\n\n";
    o << "// The subsets, SMALL_in_BIG, in the order of their SUBSET statements.\n"
         "namespace subset {\n";
    for (size_t i = 0; i < d_.subsets.size(); ++i)
      o << "inline constexpr int " << subset_name(d_.subsets[i]) << " = " << i + 1 << ";\n";
    o << "}  // namespace subset\n\n";
    o << "// The coefficients, in the order of their declarations.\nnamespace coef {\n";
    for (size_t i = 0; i < d_.coefs.size(); ++i)
      o << "inline constexpr int " << d_.coefs[i].name << " = " << i + 1 << ";\n";
    o << "}  // namespace coef\n\n";
    o << "// The slice families, in the order of their family lines.\nnamespace family {\n";
    for (size_t i = 0; i < d_.families.size(); ++i)
      o << "inline constexpr int " << d_.families[i].name << " = " << i + 1 << ";\n";
    o << "}  // namespace family\n\n";

    o << "namespace desc {\n\n";
    int nformulas = 0;
    for (const Statement& s : d_.stmts) nformulas += s.kind == StmtKind::Formula ? 1 : 0;
    o << "inline constexpr int kNumSets = " << d_.sets.size()
      << ";\ninline constexpr int kNumSubsets = " << d_.subsets.size()
      << ";\ninline constexpr int kNumCoefficients = " << d_.coefs.size()
      << ";\ninline constexpr int kNumStatements = " << d_.stmts.size()
      << ";\ninline constexpr int kNumFormulas = " << nformulas
      << ";\ninline constexpr int kMaxArguments = " << most << ";\n\n";

    o << "// Coefficient n is row n-1: its name, type ('r' real, 'i' integer), number\n"
         "// of arguments and their sets, first first, and its description line.\n"
         "struct Coefficient {\n  std::string_view name;\n  char type;\n  int nargs;\n"
         "  std::array<int, kMaxArguments> sets;\n  int line;\n};\n"
         "inline constexpr std::array<Coefficient, kNumCoefficients> kCoefficients = {{\n";
    for (const CoefDef& c : d_.coefs) {
      o << "    {" << quoted(c.name) << ", '" << c.type << "', " << c.sets.size() << ", {";
      for (size_t k = 0; k < c.sets.size(); ++k)
        o << (k ? ", " : "") << "set::" << d_.sets[static_cast<size_t>(c.sets[k] - 1)].name;
      o << "}, " << c.line << "},\n";
    }
    o << "}};\n\n";

    // The SUBSET statements after each SET statement: the subsets that
    // stand between it and the next SET statement.
    std::vector<std::vector<int>> after(d_.sets.size() + 1);
    int last_set = 0;
    for (const Statement& s : d_.stmts) {
      if (s.kind == StmtKind::Set) last_set = s.obj;
      if (s.kind == StmtKind::Subset) after[static_cast<size_t>(last_set)].push_back(s.obj);
    }
    o << "// Set n is row n-1: its name, the size the model fixes for it (0: the\n"
         "// data give it), its SET statement, the first of the subsets whose SUBSET\n"
         "// statements follow that statement and their count, and its description line.\n"
         "struct Set {\n  std::string_view name;\n  int fixed_size;\n  int statement;\n"
         "  int first_subset, subsets;\n  int line;\n};\n"
         "inline constexpr std::array<Set, kNumSets> kSets = {{\n";
    for (size_t i = 0; i < d_.sets.size(); ++i) {
      const std::vector<int>& a = after[i + 1];
      o << "    {" << quoted(d_.sets[i].name) << ", " << fixed_set_size(d_, static_cast<int>(i) + 1)
        << ", " << statement_of(StmtKind::Set, static_cast<int>(i) + 1) << ", "
        << (a.empty() ? 0 : a.front()) << ", " << a.size() << ", " << d_.sets[i].line << "},\n";
    }
    o << "}};\n\n";

    o << "// Subset n is row n-1: its small and big sets, its SUBSET statement and\n"
         "// its description line.\n"
         "struct Subset {\n  int small, big;\n  int statement;\n  int line;\n};\n"
         "inline constexpr std::array<Subset, kNumSubsets> kSubsets = {{\n";
    for (size_t i = 0; i < d_.subsets.size(); ++i) {
      const SubsetDef& s = d_.subsets[i];
      o << "    {set::" << d_.sets[static_cast<size_t>(s.small - 1)].name
        << ", set::" << d_.sets[static_cast<size_t>(s.big - 1)].name << ", "
        << statement_of(StmtKind::Subset, static_cast<int>(i) + 1) << ", " << s.line << "},\n";
    }
    o << "}};\n\n";

    int nmappings = 0;
    for (const Statement& s : d_.stmts) nmappings += s.kind == StmtKind::Mapping ? 1 : 0;
    o << "// The projection mappings, in the order of their MAPPING statements: the\n"
         "// integer coefficient that holds each, the product set it maps from, the\n"
         "// factor it maps onto and its description line.\n"
         "struct Mapping {\n  int coefficient;\n  int from, to;\n  int line;\n};\n"
         "inline constexpr std::array<Mapping, "
      << nmappings << "> kMappings = {{\n";
    for (const Statement& s : d_.stmts) {
      if (s.kind != StmtKind::Mapping) continue;
      o << "    {coef::" << d_.coefs[static_cast<size_t>(s.obj - 1)].name
        << ", set::" << d_.sets[static_cast<size_t>(s.from - 1)].name
        << ", set::" << d_.sets[static_cast<size_t>(s.to - 1)].name << ", " << s.line << "},\n";
    }
    o << "}};\n\n";

    o << "// Formula routine S0000n is row n-1: the FORMULA statements in the order\n"
         "// of the description, each with its statement number, the coefficient it\n"
         "// writes, its description line and the zero-divide settings in force at\n"
         "// it: the default of a division of zero by zero and of a nonzero by zero\n"
         "// (on: a default value, else off), each from the last zerodivide line\n"
         "// above it (line 0: none, off).\n"
         "struct ZeroDivideDefault {\n  bool on;\n  float value;\n  int line;\n};\n"
         "struct Formula {\n  int statement;\n  int writes;\n  int line;\n"
         "  ZeroDivideDefault zero, nonzero;\n};\n"
         "inline constexpr std::array<Formula, kNumFormulas> kFormulas = {{\n";
    const Statement* zero = nullptr;
    const Statement* nonzero = nullptr;
    for (size_t i = 0; i < d_.stmts.size(); ++i) {
      const Statement& s = d_.stmts[i];
      if (s.kind == StmtKind::ZeroDivide) (s.what == 'n' ? nonzero : zero) = &s;
      if (s.kind != StmtKind::Formula) continue;
      o << "    {" << i + 1 << ", coef::" << d_.coefs[static_cast<size_t>(s.obj - 1)].name << ", "
        << s.line << ", " << zero_divide(zero) << ", " << zero_divide(nonzero) << "},\n";
    }
    o << "}};\n\n";

    o << "// Statement n is row n-1: its kind ('f' a file, 'c' a coefficient's\n"
         "// declaration, 'z' a zero-divide setting, 'S' SET, 's' SUBSET, 'm' MAPPING,\n"
         "// 'r' READ, 'F' FORMULA, 'a' ASSERTION, 'w' WRITE, 'd' DISPLAY, 'k' a range\n"
         "// check, 't' TRANSFER), what it is of (the file, set, subset or\n"
         "// coefficient; for a FORMULA its routine) and its description line.\n"
         "struct Statement {\n  char kind;\n  int of;\n  int line;\n};\n"
         "inline constexpr std::array<Statement, kNumStatements> kStatements = {{\n";
    int routine = 0;
    for (const Statement& s : d_.stmts) {
      const int of = s.kind == StmtKind::Formula ? ++routine : s.obj;
      o << "    {'" << kind_letter(s.kind) << "', " << of << ", " << s.line << "},\n";
    }
    o << "}};\n\n";

    o << "// The statement routines the description marks: each carries out its\n"
         "// statements from first to last (first > last: none).\n"
         "struct Routine {\n  std::string_view name;\n  int first, last;\n  int line;\n};\n"
         "inline constexpr std::array<Routine, "
      << d_.routines.size() << "> kRoutines = {{\n";
    for (size_t i = 0; i < d_.routines.size(); ++i) {
      const RoutineMark& r = d_.routines[i];
      const int last = i + 1 < d_.routines.size() ? d_.routines[i + 1].first - 1
                                                  : static_cast<int>(d_.stmts.size());
      o << "    {" << quoted(r.name) << ", " << r.first << ", " << last << ", " << r.line << "},\n";
    }
    o << "}};\n\n";
    families(o);
    o << "}  // namespace desc\n\n}  // namespace kv::" << m << "\n";
    return o.str();
  }

 private:
  // The families: each slice's coefficient and the formula routines that
  // make it, the FORMULA of the work array just before the slice's and the
  // slice's own; and the routine of the k-th FORMULA of a coefficient.
  void families(std::ostringstream& o) const {
    std::vector<int> writes;  // the coefficient each formula routine writes
    for (const Statement& s : d_.stmts)
      if (s.kind == StmtKind::Formula) writes.push_back(s.obj);
    int most = 0;
    for (const FamilyDef& f : d_.families) most = std::max(most, f.count);
    o << "// The slice families in the order of their family lines: the table\n"
         "// sliced, the work array, the set whose first elements are sliced, the\n"
         "// number of slices and, for slice k at row k-1, its coefficient, the\n"
         "// formula routine of the FORMULA of the work array just before the\n"
         "// slice's (0: none) and that of the slice's FORMULA (0: none).\n"
         "struct FamilySlice {\n  int coefficient;\n  int work_routine, slice_routine;\n};\n"
         "inline constexpr int kMaxSlices = "
      << most
      << ";\n"
         "struct Family {\n  std::string_view name;\n  int table, work, over, count;\n"
         "  std::array<FamilySlice, kMaxSlices> slices;\n  int line;\n};\n"
         "inline constexpr std::array<Family, "
      << d_.families.size() << "> kFamilies = {{\n";
    for (const FamilyDef& f : d_.families) {
      o << "    {" << quoted(f.name) << ", coef::" << coef_name(f.table)
        << ", coef::" << coef_name(f.work)
        << ", set::" << d_.sets[static_cast<size_t>(f.over - 1)].name << ", " << f.count
        << ",\n     {{";
      for (int k = 1; k <= f.count; ++k) {
        const int c = f.first + k - 1;
        int work = 0, slice = 0;
        for (size_t r = 0; r < writes.size(); ++r)
          if (writes[r] == c) {
            slice = static_cast<int>(r) + 1;
            if (r > 0 && writes[r - 1] == f.work) work = static_cast<int>(r);
            break;
          }
        o << (k > 1 ? ",\n      " : "") << "{coef::" << coef_name(c) << ", " << work << ", "
          << slice << "}";
      }
      o << "}},\n     " << f.line << "},\n";
    }
    o << "}};\n\n";
    o << "// The formula routine of the k-th FORMULA (k from 1) of coefficient c; 0\n"
         "// when the description has fewer.\n"
         "constexpr int formula_routine(int c, int k) {\n"
         "  for (size_t r = 0; r < kFormulas.size(); ++r)\n"
         "    if (kFormulas[r].writes == c && --k == 0) return static_cast<int>(r) + 1;\n"
         "  return 0;\n}\n\n";
  }
  const std::string& coef_name(int c) const { return d_.coefs[static_cast<size_t>(c - 1)].name; }
  // A zero-divide setting as the header holds it: its value as the 4-byte
  // real the formulas divide in, written exactly.
  static std::string zero_divide(const Statement* s) {
    if (s == nullptr) return "{false, 0.0f, 0}";
    const std::string line = std::to_string(s->line);
    if (s->bound.empty()) return "{false, 0.0f, " + line + "}";
    char v[40];
    std::snprintf(v, sizeof v, "%.9ef",
                  static_cast<double>(std::strtof(s->bound.c_str(), nullptr)));
    return std::string("{true, ") + v + ", " + line + "}";
  }
  bool fail(int line, const std::string& m) {
    err_.line = line;
    err_.message = m;
    return false;
  }
  std::string subset_name(const SubsetDef& s) const {
    return d_.sets[static_cast<size_t>(s.small - 1)].name + "_in_" +
           d_.sets[static_cast<size_t>(s.big - 1)].name;
  }
  static char kind_letter(StmtKind k) {
    switch (k) {
      case StmtKind::File:
        return 'f';
      case StmtKind::Declaration:
        return 'c';
      case StmtKind::ZeroDivide:
        return 'z';
      case StmtKind::Set:
        return 'S';
      case StmtKind::Subset:
        return 's';
      case StmtKind::Mapping:
        return 'm';
      case StmtKind::Read:
        return 'r';
      case StmtKind::Formula:
        return 'F';
      case StmtKind::Assertion:
        return 'a';
      case StmtKind::Write:
        return 'w';
      case StmtKind::Display:
        return 'd';
      case StmtKind::Check:
        return 'k';
      case StmtKind::Transfer:
        return 't';
    }
    return '?';
  }
  int statement_of(StmtKind k, int obj) const {
    for (size_t i = 0; i < d_.stmts.size(); ++i)
      if (d_.stmts[i].kind == k && d_.stmts[i].obj == obj) return static_cast<int>(i) + 1;
    return 0;
  }

  const ModelDesc& d_;
  DescError& err_;
};

}  // namespace

int fixed_set_size(const ModelDesc& d, int s) {
  const SetDef& sd = d.sets[static_cast<size_t>(s - 1)];
  if (sd.setcnd == ' ' && sd.szst == 'f' && sd.elst == ' ') return sd.maxsize;
  const auto names = fixed_names(d, s);
  return names ? static_cast<int>(names->size()) : 0;
}

bool model_header(const ModelDesc& d, const std::string& source, std::string& text,
                  DescError& err) {
  err = DescError{};
  Writer w(d, err);
  if (!w.names()) return false;
  text = w.text(source);
  return true;
}

}  // namespace kv::axw
