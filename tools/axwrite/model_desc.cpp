/*
 * Turns the text of a model description into a ModelDesc, one line at a time. Each line is cut
 * into tokens, its first word picks the method that reads the rest, and that method checks the
 * statement against what earlier lines declared before adding to the description, so a name must
 * be declared before it is used. Objects refer to each other by numbers counted from 1, with 0 for
 * none. Errors go through one function that records line and message and gives false, which
 * callers pass up, so the first fault ends the parse. Family lines are rewritten as ordinary lines
 * and fed through the same entry, and a closing step checks what cannot be judged until the last
 * line is read.
 */
#include "tools/axwrite/model_desc.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace kv::axw {

// A line of 0 or less marks a fault of the whole description, so the message then stands without a
// line number.
std::string DescError::text() const {
  if (line <= 0) return message;
  return "line " + std::to_string(line) + ": " + message;
}

namespace {

// The text of a quoted token is held without its quotes. The flag is what tells a quoted "(" or
// "to" from the real bracket or keyword, so tests for punctuation and keywords must look at it as
// well as at the text.
struct Tok {
  std::string s;
  bool quoted = false;
};

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a plain char above 127 can be.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Names match without regard to case, while the declared spelling is what the description keeps
// and the messages show.
bool same_name(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

// Holds references to the caller's description and error, so both must outlive it. line() is to be
// called once for each line in order, then finish() once. After either gives false the description
// is only partly filled.
class Parser {
 public:
  Parser(ModelDesc& d, DescError& e) : d_(d), e_(e) {}

  bool line(int no, const std::string& raw) {
    no_ = no;
    // A blank line or one with only a comment gives no tokens and passes as correct, without
    // counting as a first statement.
    if (!tokenize(raw)) return false;
    if (t_.empty()) return true;
    at_ = 0;
    if (t_[0].quoted) return fail("a statement begins with a keyword");
    const std::string kw = lower(t_[0].s);
    at_ = 1;
    const bool header_kw = kw == "model" || kw == "stamp" || kw == "information";
    if (header_kw && started_) return fail("\"" + kw + "\" must come before the first statement");
    // The first line with another keyword closes the header part, whatever that keyword is; a
    // routine or variable line does so too, though it adds no Statement.
    if (!header_kw) started_ = true;
    if (kw == "model") return header_text(d_.model, 8, "model name", false);
    if (kw == "stamp") return header_text(d_.stamp, 40, "stamp", true);
    if (kw == "information") return header_text(d_.information, 512, "Information file name", true);
    // These are refused by keyword before any of their text is read. A "write variable" line is
    // the opposite case: write() accepts it only inside the part.
    if (post_ != 0 &&
        (kw == "variable" || kw == "equation" || kw == "complementarity" || kw == "transfer"))
      return fail("a " + kw + " cannot be in the post-simulation part");
    if (kw == "file") return file();
    if (kw == "set") return set();
    if (kw == "subset") return subset();
    if (kw == "coefficient") return coefficient();
    if (kw == "mapping") return mapping();
    if (kw == "read") return read();
    if (kw == "family") return family();
    // The two-word forms must be tried before the plain ones, or "family" would be read as a
    // coefficient name. A coefficient that is itself called FAMILY can therefore not be the target
    // of a formula line.
    if (kw == "formula" && peek_second("family")) return formula_family();
    if (kw == "formula") return formula(false);
    if (kw == "assertion") return formula(true);
    if (kw == "write" && peek_second("family")) return write_family();
    if (kw == "write") return write();
    if (kw == "display") return display();
    if (kw == "check") return check();
    if (kw == "transfer") return transfer();
    if (kw == "zerodivide") return zerodivide();
    if (kw == "postsim") return postsim();
    if (kw == "variable") return variable(false);
    if (kw == "equation") return variable(true);
    if (kw == "complementarity") return complementarity();
    if (kw == "routine") return routine();
    return fail("unknown statement \"" + t_[0].s + "\"");
  }

  bool finish() {
    no_ = 0;
    if (d_.model.empty()) return fail("the description has no \"model\" line");
    if (d_.stamp.empty()) return fail("the description has no \"stamp\" line");
    // A mark holds the number of the first statement after it. With 10 statements in all, a
    // routine line at the very end holds 11, and 11 > 10 shows that nothing followed it. Earlier
    // empty routines are caught by routine() when the next one begins.
    if (!d_.routines.empty() && d_.routines.back().first > static_cast<int>(d_.stmts.size())) {
      no_ = d_.routines.back().line;
      return fail("routine \"" + d_.routines.back().name + "\" has no statements");
    }
    if (post_ != 0) {
      no_ = post_;
      return fail("the post-simulation part begun here has no \"postsim end\"");
    }
    // This runs last because it needs the full list of statements, and it moves no_ from line to
    // line as it goes.
    return ordinary_statements_use_no_postsim_part();
  }

 private:
  // Gives false in every case, so a method can report and leave in one statement. The line
  // reported is whatever no_ holds at that moment.
  bool fail(const std::string& m) {
    e_.line = no_;
    e_.message = m;
    return false;
  }

  // Makes three kinds of token: quoted texts, the single characters ( ) and comma, and words. For
  // example, read A(S,"b") gives read, A, (, S, a comma, b marked as quoted, and ).
  bool tokenize(const std::string& raw) {
    t_.clear();
    size_t i = 0;
    while (i < raw.size()) {
      const char c = raw[i];
      // A # outside quotes ends the line, even directly after a word. Inside quotes it is ordinary
      // text, because the quote branch below takes everything up to the closing quote in one step.
      if (c == '#') break;
      // The carriage return counts as a blank, so lines that end in CR LF read the same as lines
      // that end in LF.
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
        continue;
      }
      if (c == '"') {
        // There is no escape character: the next double quote closes the text, so a quoted text
        // cannot hold one. An empty pair of quotes gives a quoted token with empty text.
        const size_t j = raw.find('"', i + 1);
        if (j == std::string::npos) return fail("a quoted text is not closed");
        t_.push_back({raw.substr(i + 1, j - i - 1), true});
        i = j + 1;
        continue;
      }
      if (c == '(' || c == ')' || c == ',') {
        t_.push_back({std::string(1, c), false});
        ++i;
        continue;
      }
      // The character at i is no separator here, so the word gets at least one character and the
      // loop moves on. Methods that look at the first character of an unquoted token rely on this.
      size_t j = i;
      while (j < raw.size() && raw[j] != ' ' && raw[j] != '\t' && raw[j] != '\r' && raw[j] != '(' &&
             raw[j] != ')' && raw[j] != ',' && raw[j] != '"' && raw[j] != '#')
        ++j;
      t_.push_back({raw.substr(i, j - i), false});
      i = j;
    }
    return true;
  }

  bool more() const { return at_ < t_.size(); }
  // Looks at the second token wherever the reading position is, since it helps to choose the
  // method before anything more is taken.
  bool peek_second(const char* k) const {
    return t_.size() > 1 && !t_[1].quoted && lower(t_[1].s) == k;
  }
  bool peek_kw(const char* k) const { return more() && !t_[at_].quoted && lower(t_[at_].s) == k; }
  // Leaves the position alone when the word does not match, so optional words can be tried one
  // after another.
  bool take_kw(const char* k) {
    if (!peek_kw(k)) return false;
    ++at_;
    return true;
  }
  bool expect_kw(const char* k) {
    if (take_kw(k)) return true;
    return fail(std::string("expected \"") + k + "\"" +
                (more() ? " before \"" + t_[at_].s + "\"" : " at the end"));
  }
  // Refuses quoted tokens and punctuation, so a missing name is reported here instead of a bracket
  // being taken as the name.
  bool word(std::string& w, const char* what) {
    if (!more() || t_[at_].quoted || t_[at_].s == "(" || t_[at_].s == ")" || t_[at_].s == ",")
      return fail(std::string("expected ") + what);
    w = t_[at_++].s;
    return true;
  }
  bool quoted(std::string& w, const char* what) {
    if (!more() || !t_[at_].quoted)
      return fail(std::string("expected ") + what + " in double quotes");
    w = t_[at_++].s;
    return true;
  }
  // Methods call this before they append their object or statement, so a line with words left over
  // adds neither.
  bool end() {
    if (more()) return fail("unexpected \"" + t_[at_].s + "\"");
    return true;
  }
  bool number(int& v, const char* what) {
    std::string w;
    if (!word(w, what)) return false;
    char* e = nullptr;
    // A number too large for long comes back as LONG_MAX or LONG_MIN, and the range test refuses
    // both. The test of *e refuses a word such as 12a, where the conversion stops early.
    const long x = std::strtol(w.c_str(), &e, 10);
    if (*e != '\0' || x < 0 || x > 1000000)
      return fail(std::string("expected ") + what + ", not \"" + w + "\"");
    v = static_cast<int>(x);
    return true;
  }

  bool header_text(std::string& dst, size_t maxlen, const char* what, bool quote) {
    std::string v;
    if (quote ? !quoted(v, what) : !word(v, what)) return false;
    if (v.size() > maxlen)
      return fail(std::string(what) + " longer than " + std::to_string(maxlen) + " characters");
    // A text that is already filled means the keyword was given before. This works because an
    // empty text is refused just below and can never be stored.
    if (!dst.empty()) return fail(std::string("a second ") + what);
    if (v.empty()) return fail(std::string(what) + " is empty");
    dst = v;
    return end();
  }

  // The name must not be empty, which holds for names taken with word(). The length is tested
  // first, then the first character, then the whole name, so the message tells the first rule
  // broken.
  bool check_name(const std::string& n, size_t maxlen, const char* what) {
    if (n.size() > maxlen)
      return fail(std::string(what) + " \"" + n + "\" longer than " + std::to_string(maxlen) +
                  " characters");
    if (!std::isalpha(static_cast<unsigned char>(n[0])))
      return fail(std::string(what) + " \"" + n + "\" does not begin with a letter");
    for (char c : n)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
        return fail(std::string(what) + " \"" + n +
                    "\" holds a character other than letters, digits and _");
    return true;
  }
  // Sets and coefficients share one name space, files have their own.
  bool check_new_object(const std::string& n) {
    // Mappings and the slices of families are held among the coefficients, so these two loops
    // cover them too.
    for (const SetDef& s : d_.sets)
      if (same_name(s.name, n))
        return fail("duplicate name \"" + n + "\" (a set of line " + std::to_string(s.line) + ")");
    for (const CoefDef& c : d_.coefs)
      if (same_name(c.name, n))
        return fail("duplicate name \"" + n + "\" (a coefficient of line " +
                    std::to_string(c.line) + ")");
    return true;
  }
  bool header(std::string& h) {
    if (!quoted(h, "a header")) return false;
    if (h.size() > 4) return fail("header \"" + h + "\" longer than 4 characters");
    // An empty header has no character other than a blank either, so this test refuses it as well.
    if (h.find_first_not_of(' ') == std::string::npos) return fail("a blank header");
    // The size test keeps a header of one character from being read past its end; "X" alone is
    // allowed, and "xx" is refused like "XX".
    if (h.size() >= 2 && std::toupper(static_cast<unsigned char>(h[0])) == 'X' &&
        std::toupper(static_cast<unsigned char>(h[1])) == 'X')
      return fail("header \"" + h + "\" begins with XX, which the system keeps for itself");
    return true;
  }
  bool label(std::string& l) {
    // The label is optional: without the keyword this gives true and leaves the text as it was.
    if (!take_kw("label")) return true;
    if (!quoted(l, "a label")) return false;
    if (l.size() > 80) return fail("label longer than 80 characters");
    return true;
  }

  // Gives the place in the list plus 1, so 0 is free to mean not found. Code that goes back to the
  // list must subtract 1 again.
  int find_set(const std::string& n) const {
    for (size_t i = 0; i < d_.sets.size(); ++i)
      if (same_name(d_.sets[i].name, n)) return static_cast<int>(i) + 1;
    return 0;
  }
  int find_coef(const std::string& n) const {
    for (size_t i = 0; i < d_.coefs.size(); ++i)
      if (same_name(d_.coefs[i].name, n)) return static_cast<int>(i) + 1;
    return 0;
  }
  bool set_ref(int& s) {
    std::string n;
    if (!word(n, "a set name")) return false;
    s = find_set(n);
    if (s == 0) return fail("unknown set \"" + n + "\"");
    return true;
  }
  bool coef_ref(int& c) {
    std::string n;
    if (!word(n, "a coefficient name")) return false;
    c = find_coef(n);
    if (c == 0)
      return fail(find_set(n) ? "\"" + n + "\" is a set, not a coefficient"
                              : "unknown coefficient \"" + n + "\"");
    return true;
  }
  bool file_ref(int& f, const char* use) {
    std::string n;
    if (!word(n, "a logical file name")) return false;
    for (size_t i = 0; i < d_.files.size(); ++i)
      if (same_name(d_.files[i].name, n)) {
        // Reading is allowed from old files and writing to new ones only. The one way to write
        // back to an old file is the "updated" form of transfer(), which does not ask here for a
        // file to write.
        f = static_cast<int>(i) + 1;
        const FileDef& fd = d_.files[i];
        if (std::string(use) == "read" && fd.type != "old")
          return fail("file \"" + n + "\" is new: nothing can be read from it");
        if (std::string(use) == "write" && fd.type != "new")
          return fail("file \"" + n + "\" is old: nothing can be written to it");
        return true;
      }
    return fail("unknown file \"" + n + "\"");
  }

  // A statement that uses a coefficient must follow a READ or FORMULA of it.
  bool produced(int c) {
    // Looks through the statements kept so far, so the order of lines counts. The current
    // statement is not among them yet: "formula A reads A" needs an earlier READ or FORMULA of A.
    // A mapping counts because its statement also gives the values. A READ of only a part, or an
    // optional one, counts as well.
    for (const Statement& o : d_.stmts)
      if ((o.kind == StmtKind::Read || o.kind == StmtKind::Formula ||
           o.kind == StmtKind::Mapping) &&
          o.obj == c)
        return true;
    return fail("coefficient \"" + d_.coefs[static_cast<size_t>(c - 1)].name +
                "\" is used before any READ or FORMULA gives it values");
  }

  bool file() {
    FileDef f;
    f.line = no_;
    if (!word(f.name, "a logical file name") || !check_name(f.name, 20, "file name")) return false;
    for (const FileDef& o : d_.files)
      if (same_name(o.name, f.name))
        return fail("duplicate file \"" + f.name + "\" (line " + std::to_string(o.line) + ")");
    if (take_kw("actual")) {
      if (!quoted(f.actual, "an actual file name")) return false;
      if (f.actual.empty() || f.actual.size() > 40)
        return fail("actual file name empty or longer than 40 characters");
    }
    if (take_kw("old"))
      f.type = "old";
    else if (take_kw("new"))
      f.type = "new";
    else
      return fail("expected \"old\" or \"new\"");
    // The word "header" may be left out; either way the file keeps the form that FileDef starts
    // with.
    if (take_kw("text"))
      f.form = 't';
    else
      take_kw("header");
    if (take_kw("updated")) {
      if (f.type != "old") return fail("only an old file can be updated");
      f.updated = true;
    }
    if (!end()) return false;
    d_.files.push_back(f);
    Statement st = started(StmtKind::File);
    // The object is appended first, so the size of the list is its number. Other declarations take
    // their numbers in the same order.
    st.obj = static_cast<int>(d_.files.size());
    d_.stmts.push_back(st);
    return true;
  }

  // The szst code tells where the size comes from: 'f' fixed here, 'c' from a coefficient, 'e'
  // from the element names read. The elst code tells where the names come from, and a blank there
  // means the elements have no names, which later rules out set operations, subsets by name and
  // writing the set.
  bool set() {
    SetDef s;
    s.line = no_;
    if (!word(s.name, "a set name") || !check_name(s.name, 12, "set name") ||
        !check_new_object(s.name))
      return false;
    if (!label(s.label)) return false;
    if (take_kw("elements")) {
      s.szst = 'f';
      s.elst = 'f';
      // Takes the rest of the line as names, so a label has to stand before "elements". With no
      // names at all the set is accepted with a maximum size of 0.
      while (more()) {
        std::string e;
        if (!word(e, "an element name") || !check_name(e, 12, "element name")) return false;
        for (const std::string& o : s.elements)
          if (same_name(o, e))
            return fail("duplicate element \"" + e + "\" in set \"" + s.name + "\"");
        s.elements.push_back(e);
      }
      s.maxsize = static_cast<int>(s.elements.size());
    } else if (take_kw("size")) {
      // A digit settles the choice, because a coefficient name begins with a letter and cannot be
      // mistaken for a size.
      if (more() && !t_[at_].quoted && std::isdigit(static_cast<unsigned char>(t_[at_].s[0]))) {
        s.szst = 'f';
        s.elst = ' ';
        if (!number(s.maxsize, "a set size")) return false;
      } else {
        s.szst = 'c';
        s.elst = ' ';
        if (!coef_ref(s.sizecoef)) return false;
        const CoefDef& c = d_.coefs[static_cast<size_t>(s.sizecoef - 1)];
        if (c.type != 'i' || !c.sets.empty())
          return fail("the size of set \"" + s.name +
                      "\" must come from an integer coefficient without arguments");
        if (!expect_kw("maxsize") || !number(s.maxsize, "a maximum size")) return false;
        // The size is needed when the set is set up, so its coefficient must already have values
        // from an earlier statement.
        if (!produced(s.sizecoef)) return false;
      }
    } else if (take_kw("read")) {
      s.szst = 'e';
      s.elst = 'r';
      if (!file_ref(s.file, "read") || !expect_kw("header") || !header(s.header)) return false;
      if (d_.files[static_cast<size_t>(s.file - 1)].form != 'h')
        return fail("element names are read from a header-array file only");
      if (!expect_kw("maxsize") || !number(s.maxsize, "a maximum size")) return false;
    } else if (peek_kw("product") || peek_kw("union") || peek_kw("intersection") ||
               peek_kw("complement")) {
      const std::string op = lower(t_[at_++].s);
      if (!set_ref(s.op1) || !set_ref(s.op2)) return false;
      const SetDef& a = d_.sets[static_cast<size_t>(s.op1 - 1)];
      const SetDef& b = d_.sets[static_cast<size_t>(s.op2 - 1)];
      // The operations work on element names, and a set given only by its size has none to
      // combine.
      if (a.elst == ' ' || b.elst == ' ')
        return fail("the " + op + " of \"" + a.name + "\" and \"" + b.name +
                    "\" needs sets with element names");
      s.szst = 'f';
      if (op == "product") {
        // With two equal factors, the "to" set of a mapping would fit both, and could not tell
        // which projection is meant.
        if (s.op1 == s.op2) return fail("a product of \"" + a.name + "\" with itself");
        s.setcnd = 'p';
        s.elst = 'p';
        // The maximum size is a bound worked out from the operands, not the real size. For A of at
        // most 3 and B of at most 4 elements, the product gets 12, the union 7 and the
        // intersection 3.
        s.maxsize = a.maxsize * b.maxsize;
      } else if (op == "union") {
        s.setcnd = 'u';
        s.elst = 'U';
        s.maxsize = a.maxsize + b.maxsize;
        // Only a union takes this word; after another operation it is left over and end() refuses
        // the line.
        s.disjoint = take_kw("disjoint");
      } else if (op == "intersection") {
        s.setcnd = 'i';
        s.elst = 'I';
        s.maxsize = std::min(a.maxsize, b.maxsize);
      } else {
        std::vector<int> path;
        // The larger set is named first: "complement A B" needs B to be a subset of A. The test
        // for equal sets is separate because subset_path counts a set as a subset of itself. The
        // path is not used further.
        if (!subset_path(s.op2, s.op1, path) || s.op1 == s.op2)
          return fail("the complement needs \"" + b.name + "\" to be a subset of \"" + a.name +
                      "\"");
        s.setcnd = 'c';
        s.elst = 'C';
        // The bound stays that of the larger set, since the subset may turn out to have no
        // elements at run time.
        s.maxsize = a.maxsize;
      }
      if (s.maxsize > 1000000)
        return fail("set \"" + s.name + "\" may have more than 1000000 elements");
    } else {
      return fail("expected \"elements\", \"size\", \"read\" or a set operation");
    }
    if (!end()) return false;
    d_.sets.push_back(s);
    Statement st = started(StmtKind::Set);
    st.obj = static_cast<int>(d_.sets.size());
    d_.stmts.push_back(st);
    return true;
  }

  // True when small is big or a subset (through declared subsets) of it;
  // path gets the subset numbers from small up to big.
  bool subset_path(int small, int big, std::vector<int>& path, int depth = 0) const {
    // Equal sets leave the path empty, so an empty chain in an argument means that no subset step
    // is applied.
    if (small == big) return true;
    // A chain without repeats cannot have more steps than there are subsets, so this bounds the
    // search. subset() refuses loops as they are declared.
    if (depth > static_cast<int>(d_.subsets.size())) return false;
    // Searches in depth and takes the first chain found in order of declaration. If subset 1 is A
    // of B and subset 2 is B of C, going from A to C gives the path 1, 2. A step that leads
    // nowhere is taken off again, so a failed search leaves the path as it was.
    for (size_t k = 0; k < d_.subsets.size(); ++k) {
      if (d_.subsets[k].small != small) continue;
      path.push_back(static_cast<int>(k) + 1);
      if (subset_path(d_.subsets[k].big, big, path, depth + 1)) return true;
      path.pop_back();
    }
    return false;
  }

  bool subset() {
    SubsetDef ss;
    ss.line = no_;
    if (!set_ref(ss.small) || !expect_kw("of") || !set_ref(ss.big)) return false;
    const SetDef& a = d_.sets[static_cast<size_t>(ss.small - 1)];
    const SetDef& b = d_.sets[static_cast<size_t>(ss.big - 1)];
    if (ss.small == ss.big) return fail("set \"" + a.name + "\" cannot be a subset of itself");
    for (const SubsetDef& o : d_.subsets)
      if (o.small == ss.small && o.big == ss.big)
        return fail("duplicate subset \"" + a.name + "\" of \"" + b.name + "\" (line " +
                    std::to_string(o.line) + ")");
    std::vector<int> back;
    // If the larger set already leads up to the smaller one, the new pair would close a circle.
    // With B of A declared, "subset A of B" is refused here.
    if (subset_path(ss.big, ss.small, back))
      return fail("subsets of \"" + a.name + "\" and \"" + b.name + "\" form a loop");
    if (take_kw("numbers")) {
      ss.kind = 'n';
      if (!file_ref(ss.file, "read") || !expect_kw("header") || !header(ss.header)) return false;
    } else {
      ss.kind = 'e';
      // Without "numbers" the elements are matched by name, so both sets must have names. The
      // names themselves may still come from a file.
      if (a.elst == ' ' || b.elst == ' ')
        return fail("subset \"" + a.name + "\" by element names needs sets with element names");
    }
    if (a.maxsize > b.maxsize)
      return fail("subset \"" + a.name + "\" may have more elements (" + std::to_string(a.maxsize) +
                  ") than \"" + b.name + "\" (" + std::to_string(b.maxsize) + ")");
    // Only when both lists of names stand in the description can they be compared now; names read
    // from a file or made by a set operation are left alone.
    if (a.elst == 'f' && b.elst == 'f')
      for (const std::string& e : a.elements) {
        bool in = false;
        for (const std::string& o : b.elements) in = in || same_name(o, e);
        if (!in)
          return fail("element \"" + e + "\" of \"" + a.name + "\" is not in \"" + b.name + "\"");
      }
    if (!end()) return false;
    d_.subsets.push_back(ss);
    Statement st = started(StmtKind::Subset);
    st.obj = static_cast<int>(d_.subsets.size());
    d_.stmts.push_back(st);
    return true;
  }

  // The arguments "(SET, ...)" of a coefficient, variable or equation,
  // where they are given.
  bool arguments(std::vector<int>& sets) {
    // No opening bracket means no arguments, and the list stays empty: the object is then a single
    // value.
    if (!more() || t_[at_].quoted || t_[at_].s != "(") return true;
    ++at_;
    // Each round must begin with a set name, so "()" and "(A,)" are both refused. The same set may
    // be named more than once, as in a matrix A(S,S).
    for (;;) {
      int s = 0;
      if (!set_ref(s)) return false;
      sets.push_back(s);
      if (more() && t_[at_].s == "," && !t_[at_].quoted) {
        ++at_;
        continue;
      }
      if (more() && t_[at_].s == ")" && !t_[at_].quoted) {
        ++at_;
        return true;
      }
      return fail("expected \",\" or \")\" in the arguments");
    }
  }

  bool coefficient() {
    CoefDef c;
    c.line = no_;
    if (take_kw("real"))
      c.type = 'r';
    else if (take_kw("integer"))
      c.type = 'i';
    else
      return fail("expected \"real\" or \"integer\"");
    if (!word(c.name, "a coefficient name") || !check_name(c.name, 12, "coefficient name") ||
        !check_new_object(c.name))
      return false;
    if (!arguments(c.sets)) return false;
    if (c.sets.size() > 7) return fail("coefficient \"" + c.name + "\" has more than 7 arguments");
    // The options may come in any order. The first word that is none of them ends the loop, and
    // end() then reports it.
    for (;;) {
      if (peek_kw("label")) {
        if (!c.label.empty()) return fail("a second label");
        if (!label(c.label)) return false;
      } else if (take_kw("fixed")) {
        c.fixed = true;
      } else if (take_kw("memory")) {
        c.memory = true;
      } else if (take_kw("equations")) {
        c.equations = true;
      } else {
        break;
      }
    }
    if (!end()) return false;
    d_.coefs.push_back(c);
    Statement st = started(StmtKind::Declaration);
    // The declaration is itself a statement, so it takes a statement number and moves the numbers
    // of all that follow it.
    st.obj = static_cast<int>(d_.coefs.size());
    d_.stmts.push_back(st);
    return true;
  }

  // A variable or an equation: NAME[(SET, ...)] [label "..."], then for a
  // variable its status and type words.
  bool variable(bool equation) {
    VarDef v;
    v.line = no_;
    const char* what = equation ? "equation name" : "variable name";
    if (!word(v.name, equation ? "an equation name" : "a variable name") ||
        !check_name(v.name, equation ? 20 : 15, what))
      return false;
    // Variables and equations are compared only with their own kind, so a variable may share its
    // name with an equation, a set or a coefficient.
    for (const VarDef& o : equation ? d_.eqs : d_.vars)
      if (same_name(o.name, v.name))
        return fail("duplicate name \"" + v.name + "\" (line " + std::to_string(o.line) + ")");
    if (!arguments(v.sets)) return false;
    if (v.sets.size() > 7) return fail("\"" + v.name + "\" has more than 7 arguments");
    for (;;) {
      if (peek_kw("label")) {
        if (!v.label.empty()) return fail("a second label");
        if (!label(v.label)) return false;
      } else if (!equation && take_kw("condensed")) {
        v.status = 'c';
      } else if (!equation && take_kw("backsolved")) {
        v.status = 'b';
      } else if (!equation && take_kw("omitted")) {
        v.status = 'o';
      } else if (!equation && take_kw("substituted")) {
        v.status = 's';
      } else if (!equation && take_kw("change")) {
        v.type = 'c';
      } else if (!equation && take_kw("levels")) {
        v.levels = true;
      } else {
        break;
      }
    }
    // No Statement is made for a variable or an equation, so these lines do not change the
    // statement numbers that the routine marks count by.
    if (!end()) return false;
    (equation ? d_.eqs : d_.vars).push_back(v);
    return true;
  }

  // A complementarity of a model that simulates: its name only.
  bool complementarity() {
    std::string name;
    if (!word(name, "a complementarity name") || !check_name(name, 20, "complementarity name"))
      return false;
    for (const std::string& o : d_.comps)
      if (same_name(o, name)) return fail("duplicate name \"" + name + "\"");
    if (!end()) return false;
    d_.comps.push_back(name);
    return true;
  }

  // NAME or NAME(arg, ...): the part of a coefficient a statement takes.
  bool part(Statement& st) {
    if (!coef_ref(st.obj)) return false;
    const CoefDef& c = d_.coefs[static_cast<size_t>(st.obj - 1)];
    // Without brackets the statement takes the whole coefficient: each argument gets its declared
    // set, no element and no subset steps.
    if (!(more() && !t_[at_].quoted && t_[at_].s == "(")) {
      for (int s : c.sets) st.args.push_back({s, 0, {}});
      return true;
    }
    ++at_;
    for (;;) {
      if (!more()) return fail("the arguments are not closed");
      const size_t k = st.args.size();
      // Tested before the set of argument k is looked up, so that lookup stays inside the list. It
      // also refuses an opening bracket after a coefficient without arguments.
      if (k >= c.sets.size())
        return fail("coefficient \"" + c.name + "\" has " + std::to_string(c.sets.size()) +
                    " arguments, not more");
      const int cs = c.sets[k];
      const SetDef& cset = d_.sets[static_cast<size_t>(cs - 1)];
      PartArg a;
      // A quoted argument picks one element, held by its number from 1: with the elements a, b and
      // c, "b" gives 2. Only a set with its names listed in the description can be searched here.
      if (t_[at_].quoted) {
        const std::string e = t_[at_++].s;
        if (cset.elst != 'f')
          return fail("element \"" + e + "\" of set \"" + cset.name +
                      "\", whose names are not fixed in the model");
        for (size_t j = 0; j < cset.elements.size(); ++j)
          if (same_name(cset.elements[j], e)) a.element = static_cast<int>(j) + 1;
        if (a.element == 0)
          return fail("\"" + e + "\" is not an element of set \"" + cset.name + "\"");
        a.set = cs;
      } else {
        if (!set_ref(a.set)) return false;
        // An unquoted argument is the declared set or a subset of it. The subset numbers that lead
        // up to the declared set are kept in maps; for the declared set itself maps stays empty.
        if (!subset_path(a.set, cs, a.maps))
          return fail("set \"" + d_.sets[static_cast<size_t>(a.set - 1)].name + "\" is not \"" +
                      cset.name + "\" or a subset of it (argument " + std::to_string(k + 1) +
                      " of \"" + c.name + "\")");
      }
      st.args.push_back(a);
      if (more() && !t_[at_].quoted && t_[at_].s == ",") {
        ++at_;
        continue;
      }
      if (more() && !t_[at_].quoted && t_[at_].s == ")") {
        ++at_;
        break;
      }
      return fail("expected \",\" or \")\" in the arguments");
    }
    // Too many arguments were refused in the loop, so only too few can be found here.
    if (st.args.size() != c.sets.size())
      return fail("coefficient \"" + c.name + "\" has " + std::to_string(c.sets.size()) +
                  " arguments, not " + std::to_string(st.args.size()));
    return true;
  }

  // mapping M from P to A: the projection of the product set P onto its
  // factor A, held in the integer coefficient M(P) that it declares.
  bool mapping() {
    CoefDef c;
    c.line = no_;
    c.type = 'i';
    if (!word(c.name, "a mapping name") || !check_name(c.name, 12, "mapping name") ||
        !check_new_object(c.name))
      return false;
    // One statement both declares the integer coefficient and fills it, so no Declaration is made
    // for it. Code that looks for declared coefficients must therefore look at Mapping statements
    // too.
    Statement st = started(StmtKind::Mapping);
    if (!expect_kw("from") || !set_ref(st.from) || !expect_kw("to") || !set_ref(st.to))
      return false;
    const SetDef& p = d_.sets[static_cast<size_t>(st.from - 1)];
    if (p.setcnd != 'p') return fail("set \"" + p.name + "\" is not a product set");
    if (st.to != p.op1 && st.to != p.op2)
      return fail("set \"" + d_.sets[static_cast<size_t>(st.to - 1)].name +
                  "\" is not a factor of \"" + p.name + "\"");
    if (!label(c.label) || !end()) return false;
    c.sets.push_back(st.from);
    d_.coefs.push_back(c);
    st.obj = static_cast<int>(d_.coefs.size());
    d_.stmts.push_back(st);
    return true;
  }

  // A statement of this line, and its keeping once the line is ended.
  Statement started(StmtKind kind) const {
    // Only fills in the kind, the line and whether the part is open now; nothing is added to the
    // description until the caller appends the result.
    Statement st;
    st.kind = kind;
    st.line = no_;
    st.postsim = post_ != 0;
    return st;
  }

  // postsim begin | postsim end: the statements between them, and the
  // files, sets, subsets and coefficients they declare, are the
  // post-simulation part.
  bool postsim() {
    if (take_kw("begin")) {
      if (post_ != 0)
        return fail("the post-simulation part is already begun (line " + std::to_string(post_) +
                    ")");
      if (!end()) return false;
      // The line number also serves as the flag that the part is open, which works because parse()
      // counts lines from 1.
      post_ = no_;
      return true;
    }
    if (!expect_kw("end")) return false;
    if (post_ == 0) return fail("\"postsim end\" without \"postsim begin\"");
    if (!end()) return false;
    post_ = 0;
    return true;
  }

  // No statement outside the post-simulation part names a file, set,
  // subset or coefficient that the part declares.
  bool ordinary_statements_use_no_postsim_part() {
    // One mark for each object, indexed by its number from 1, so slot 0 is there only to keep the
    // numbers as they are. The marks are filled in a first pass over the statements and looked up
    // in a second.
    std::vector<char> fl(d_.files.size() + 1), st(d_.sets.size() + 1), ss(d_.subsets.size() + 1),
        cs(d_.coefs.size() + 1);
    for (const Statement& s : d_.stmts) {
      if (!s.postsim) continue;
      switch (s.kind) {
        case StmtKind::File:
          fl[static_cast<size_t>(s.obj)] = 1;
          break;
        case StmtKind::Set:
          st[static_cast<size_t>(s.obj)] = 1;
          break;
        case StmtKind::Subset:
          ss[static_cast<size_t>(s.obj)] = 1;
          break;
        case StmtKind::Declaration:
        case StmtKind::Mapping:
          cs[static_cast<size_t>(s.obj)] = 1;
          break;
        default:
          break;
      }
    }
    // Since names are declared before use, only an ordinary statement that follows a "postsim end"
    // can fail here. Setting no_ makes the report name that statement's line.
    for (const Statement& s : d_.stmts) {
      if (s.postsim) continue;
      no_ = s.line;
      auto used = [&](const std::vector<char>& part, int n, const std::string& name) {
        // Numbers that point to no object pass, so 0 for none and the -1 that stands for the
        // terminal need no test of their own by the callers.
        if (n < 1 || static_cast<size_t>(n) >= part.size() || part[static_cast<size_t>(n)] == 0)
          return true;
        return fail("\"" + name + "\" belongs to the post-simulation part");
      };
      const auto at = [](int n) { return static_cast<size_t>(n - 1); };
      // The test n > 0 must stand before the name is fetched: the name is worked out before used()
      // runs, and number 0 would index outside the list.
      auto set = [&](int n) { return used(st, n, n > 0 ? d_.sets[at(n)].name : ""); };
      auto coef = [&](int n) { return used(cs, n, n > 0 ? d_.coefs[at(n)].name : ""); };
      auto file = [&](int n) { return used(fl, n, n > 0 ? d_.files[at(n)].name : ""); };
      // A transfer that updates its own source holds that file's number negated, hence the
      // absolute value. From here on, ok && stops at the first fault, so its message is not
      // overwritten by a later one.
      bool ok = file(s.file) && file(std::abs(s.file2));
      for (const PartArg& a : s.args) {
        ok = ok && set(a.set);
        for (int m : a.maps) ok = ok && used(ss, m, d_.sets[at(d_.subsets[at(m)].small)].name);
      }
      for (int c : s.reads) ok = ok && coef(c);
      switch (s.kind) {
        case StmtKind::Set: {
          const SetDef& sd = d_.sets[static_cast<size_t>(s.obj - 1)];
          ok = ok && set(sd.op1) && set(sd.op2) && coef(sd.sizecoef) && file(sd.file);
          break;
        }
        case StmtKind::Subset: {
          const SubsetDef& sd = d_.subsets[static_cast<size_t>(s.obj - 1)];
          ok = ok && set(sd.small) && set(sd.big) && file(sd.file);
          break;
        }
        case StmtKind::Declaration:
          for (int n : d_.coefs[static_cast<size_t>(s.obj - 1)].sets) ok = ok && set(n);
          break;
        case StmtKind::Mapping:
          ok = ok && set(s.from) && set(s.to);
          break;
        case StmtKind::Write:
          // What obj counts depends on the kind of WRITE: a set for 's', nothing for 'S',
          // otherwise a coefficient. A write of a variable, whose obj counts variables, never
          // comes here because it is accepted only inside the part.
          ok = ok && (s.what == 's' ? set(s.obj) : s.what == 'S' || coef(s.obj));
          break;
        case StmtKind::Read:
        case StmtKind::Formula:
        case StmtKind::Display:
        case StmtKind::Check:
          ok = ok && coef(s.obj);
          break;
        default:
          break;
      }
      if (!ok) return false;
    }
    return true;
  }
  bool kept(const Statement& st) {
    if (!end()) return false;
    d_.stmts.push_back(st);
    return true;
  }

  bool read() {
    Statement st = started(StmtKind::Read);
    if (!part(st) || !expect_kw("from") || !file_ref(st.file, "read")) return false;
    // Only a header-array file asks for a header; a read from a text file goes straight on to
    // "optional" or the end of the line.
    if (d_.files[static_cast<size_t>(st.file - 1)].form == 'h') {
      if (!expect_kw("header") || !header(st.header)) return false;
    }
    if (take_kw("optional")) st.optional = true;
    return kept(st);
  }

  bool formula(bool assertion) {
    Statement st = started(assertion ? StmtKind::Assertion : StmtKind::Formula);
    if (!assertion && !coef_ref(st.obj)) return false;
    // Commas between the names are skipped, so "reads A, B" and "reads A B" are the same. Each
    // coefficient must already have values and may be named once.
    if (take_kw("reads")) {
      while (more()) {
        if (t_[at_].s == "," && !t_[at_].quoted) {
          ++at_;
          continue;
        }
        int c = 0;
        if (!coef_ref(c) || !produced(c)) return false;
        for (int o : st.reads)
          if (o == c)
            return fail("coefficient \"" + d_.coefs[static_cast<size_t>(c - 1)].name +
                        "\" named twice");
        st.reads.push_back(c);
      }
    }
    if (assertion && st.reads.empty()) return fail("an assertion reads at least one coefficient");
    return kept(st);
  }

  // The coefficient of a mapping looks like any other integer coefficient in the list; the Mapping
  // statement that holds its number is what tells them apart.
  int find_mapping(int coef) const {
    for (const Statement& o : d_.stmts)
      if (o.kind == StmtKind::Mapping && o.obj == coef) return coef;
    return 0;
  }

  // The word after "write" selects the kind, and with it the list that obj counts in: sets,
  // coefficients or variables. These words come before names, so a coefficient called SET, SETS,
  // MAPPING or VARIABLE is not reached by a plain write.
  bool write() {
    Statement st = started(StmtKind::Write);
    if (take_kw("sets")) {
      st.what = 'S';
    } else if (take_kw("set")) {
      st.what = 's';
      if (!set_ref(st.obj)) return false;
      if (d_.sets[static_cast<size_t>(st.obj - 1)].elst == ' ')
        return fail("set \"" + d_.sets[static_cast<size_t>(st.obj - 1)].name +
                    "\" has no element names to write");
    } else if (take_kw("mapping")) {
      st.what = 'm';
      if (!coef_ref(st.obj)) return false;
      if (!find_mapping(st.obj))
        return fail("\"" + d_.coefs[static_cast<size_t>(st.obj - 1)].name + "\" is not a mapping");
      for (int s : d_.coefs[static_cast<size_t>(st.obj - 1)].sets) st.args.push_back({s, 0, {}});
      st.wmkind = 'i';
    } else if (take_kw("variable")) {
      // The simulation results of a variable, on the passes after the
      // simulation only.
      st.what = 'v';
      std::string name;
      if (!word(name, "a variable name")) return false;
      for (size_t k = 0; k < d_.vars.size(); ++k)
        if (same_name(d_.vars[k].name, name)) st.obj = static_cast<int>(k) + 1;
      if (st.obj == 0) return fail("unknown variable \"" + name + "\"");
      const VarDef& v = d_.vars[static_cast<size_t>(st.obj - 1)];
      if (!st.postsim) return fail("a variable is written only in the post-simulation part");
      // Only condensed and backsolved variables have results to write.
      if (v.status != 'c' && v.status != 'b')
        return fail("variable \"" + v.name + "\" is omitted or substituted: it has no results");
      for (int s : v.sets) st.args.push_back({s, 0, {}});
    } else if (!part(st) || !produced(st.obj)) {
      return false;
    }
    if (!expect_kw("to")) return false;
    if (st.what == 'S' && peek_kw("terminal"))
      return fail("the elements of all sets go to a header-array file");
    if (take_kw("terminal")) {
      // The terminal is no declared file, so it gets -1, which cannot be the number of one, and no
      // header is asked for.
      st.file = -1;
    } else {
      if (!file_ref(st.file, "write")) return false;
      if (st.what == 'S') {
        if (d_.files[static_cast<size_t>(st.file - 1)].form != 'h')
          return fail("the elements of all sets go to a header-array file");
      } else if (d_.files[static_cast<size_t>(st.file - 1)].form == 'h') {
        if (!expect_kw("header") || !header(st.header)) return false;
        for (const Statement& o : d_.stmts)
          if ((o.kind == StmtKind::Write || o.kind == StmtKind::Transfer) && o.file == st.file &&
              same_name(o.header, st.header))
            return fail("header \"" + st.header + "\" is written twice to file \"" +
                        d_.files[static_cast<size_t>(st.file - 1)].name + "\" (line " +
                        std::to_string(o.line) + ")");
      }
    }
    // A mapping starts with 'i' and changes to 'c' when "names" follows. For other kinds of WRITE
    // the word is not taken and ends as an unexpected one.
    if (st.what == 'm' && take_kw("names")) st.wmkind = 'c';
    if (take_kw("longname")) {
      if (!quoted(st.longname, "a long name")) return false;
      if (st.longname.size() > 70) return fail("long name longer than 70 characters");
      if (!slice_element_fits(st)) return false;
    }
    return kept(st);
  }

  // "%e" in a long name: the element of the sliced set that a slice of a
  // family holds, put in at run time. Only the WRITE of a slice has one,
  // once, and its long name holds an element name of 12 characters.
  bool slice_element_fits(const Statement& st) {
    const size_t at = st.longname.find("%e");
    if (at == std::string::npos) return true;
    if (st.longname.find("%e", at + 2) != std::string::npos)
      return fail("a long name names its slice's element (\"%e\") once");
    bool slice = false;
    if (st.what == 'c')
      for (const FamilyDef& f : d_.families)
        slice = slice || (st.obj >= f.first && st.obj < f.first + f.count);
    if (!slice) return fail("only the long name of a slice of a family names its element");
    // The two characters of "%e" give way to at most 12. A long name of 60 characters comes to 60
    // - 2 + 12 = 70 and fits, while one of 61 does not.
    if (st.longname.size() - 2 + 12 > 70)
      return fail("long name longer than 70 characters with an element name of 12");
    return true;
  }

  bool display() {
    Statement st = started(StmtKind::Display);
    if (!part(st) || !produced(st.obj)) return false;
    return kept(st);
  }

  bool check() {
    Statement st = started(StmtKind::Check);
    if (!coef_ref(st.obj) || !produced(st.obj)) return false;
    if (d_.coefs[static_cast<size_t>(st.obj - 1)].type != 'r')
      return fail("a range check needs a real coefficient");
    std::string rel;
    // The comparison is read as a word, so it needs blanks around it: "A >= 0" is read, but "A>=0"
    // is taken as one name.
    if (!word(rel, "a comparison")) return false;
    if (rel == ">=")
      st.relation = "GE";
    else if (rel == ">")
      st.relation = "GT";
    else if (rel == "<=")
      st.relation = "LE";
    else if (rel == "<")
      st.relation = "LT";
    else
      return fail("expected one of >= > <= <, not \"" + rel + "\"");
    if (!word(st.bound, "a bound")) return false;
    char* e = nullptr;
    // Only the place where the conversion stops matters here; the bound itself is kept as the text
    // that was written.
    std::strtod(st.bound.c_str(), &e);
    if (*e != '\0') return fail("the bound \"" + st.bound + "\" is not a number");
    if (st.bound.size() > 20) return fail("the bound is longer than 20 characters");
    for (int s : d_.coefs[static_cast<size_t>(st.obj - 1)].sets) st.args.push_back({s, 0, {}});
    return kept(st);
  }

  // zerodivide [nonzero] default VALUE | zerodivide [nonzero] off: the
  // default the formulas after it take for a division of zero (or of a
  // nonzero) by zero. The model code takes it from the header of the
  // model's numbers (each formula's settings in force), as a 4-byte real:
  // a value that is none is refused, and so is one no formula that divides
  // takes (bind_model_code). The statement has its action and no records.
  bool zerodivide() {
    Statement st = started(StmtKind::ZeroDivide);
    // The letter holds which division is meant: 'n' for a nonzero and 'z' for zero divided by
    // zero. With "off" the bound stays empty, which is how the statement differs from one with a
    // default.
    st.what = take_kw("nonzero") ? 'n' : 'z';
    if (take_kw("off")) return kept(st);
    if (!expect_kw("default") || !word(st.bound, "a default value")) return false;
    char* e = nullptr;
    const float v = std::strtof(st.bound.c_str(), &e);
    // strtof also accepts words such as inf and nan, and hexadecimal numbers. The list of allowed
    // characters refuses those and leaves plain decimal forms such as -1.5e3.
    if (*e != '\0' || st.bound.find_first_not_of("0123456789+-.eE") != std::string::npos)
      return fail("the default \"" + st.bound + "\" is not a number");
    // A value too large for the type, such as 1e39, is turned into infinity by strtof and refused
    // here.
    if (!std::isfinite(v)) return fail("the default \"" + st.bound + "\" is beyond a 4-byte real");
    return kept(st);
  }

  // The lines of the language a family line stands for, each read in turn
  // at the family line's number.
  bool expand(const std::vector<std::string>& lines) {
    // line() replaces the tokens and the reading position, so a caller must have read its own line
    // to the end before it comes here. The rewritten lines pass the same checks as typed ones, and
    // a fault shows the rewritten text under the family line's number.
    const int no = no_;
    for (const std::string& l : lines)
      if (!line(no, l)) {
        e_.message = "in \"" + l + "\": " + e_.message;
        return false;
      }
    return true;
  }
  // A text of a family line with the slice's number put in: %nn as two
  // digits, %n as it is.
  static std::string numbered(const std::string& text, int k) {
    std::string out;
    char two[8];
    std::snprintf(two, sizeof two, "%02d", k);
    for (size_t i = 0; i < text.size(); ++i) {
      // The longer mark must be tried first because it begins with the shorter one. For slice 3,
      // "T%nn" becomes "T03" and "T%n" becomes "T3". Other uses of the percent sign, such as "%e",
      // are copied as they are.
      if (text.compare(i, 3, "%nn") == 0) {
        out += two;
        i += 2;
      } else if (text.compare(i, 2, "%n") == 0) {
        out += std::to_string(k);
        i += 1;
      } else {
        out += text[i];
      }
    }
    return out;
  }
  // The pointer leads into the list of families and holds only until another family is added. The
  // formula and write lines made from it add none.
  const FamilyDef* find_family(const std::string& n) const {
    for (const FamilyDef& f : d_.families)
      if (same_name(f.name, n)) return &f;
    return nullptr;
  }
  // [A-B] after a family's name: the slices a line takes (all without).
  bool slice_range(const FamilyDef& f, int& a, int& b) {
    a = 1;
    b = f.count;
    // A range begins with a digit. Anything else is left for the caller, and the line then covers
    // all the slices.
    if (!more() || t_[at_].quoted || !std::isdigit(static_cast<unsigned char>(t_[at_].s[0])))
      return true;
    const std::string w = t_[at_++].s;
    const size_t dash = w.find('-');
    char* e = nullptr;
    a = static_cast<int>(std::strtol(w.c_str(), &e, 10));
    b = a;
    if (dash != std::string::npos) {
      // The first number must end exactly at the dash. "3-5" is one word and gives slices 3 to 5,
      // and "4" gives slice 4 alone, while "3x-5" is refused.
      if (e != w.c_str() + dash) return fail("expected slices A-B, not \"" + w + "\"");
      b = static_cast<int>(std::strtol(w.c_str() + dash + 1, &e, 10));
    }
    if (*e != '\0' || a < 1 || b < a || b > f.count)
      return fail("slices \"" + w + "\" of family \"" + f.name + "\", which has " +
                  std::to_string(f.count));
    return true;
  }
  // Two digits are enough because a family has at most 99 slices. They also explain the limit of
  // 10 characters on a family name: with them it just reaches the 12 of a coefficient name.
  std::string slice_name(const FamilyDef& f, int k) const { return numbered(f.name + "%nn", k); }

  // family NAME(SET, ...) table TABLE work WORK over SET slices N [label "..."]:
  // declares the slices NAME01 to NAMEnn over the sets given.
  bool family() {
    FamilyDef f;
    f.line = no_;
    if (!word(f.name, "a family name") || !check_name(f.name, 10, "family name")) return false;
    if (find_family(f.name)) return fail("duplicate family \"" + f.name + "\"");
    std::string sets;
    if (more() && !t_[at_].quoted && t_[at_].s == "(") {
      ++at_;
      while (more() && !(t_[at_].s == ")" && !t_[at_].quoted)) {
        // The sets are collected as text for the coefficient lines, which check them. Quotes are
        // put back so that a quoted name is refused there and does not pass as a plain one.
        sets += t_[at_].quoted ? "\"" + t_[at_].s + "\"" : t_[at_].s;
        ++at_;
      }
      if (!more()) return fail("the family's sets are not closed");
      ++at_;
      sets = "(" + sets + ")";
    }
    if (!expect_kw("table") || !coef_ref(f.table) || !expect_kw("work") || !coef_ref(f.work) ||
        !expect_kw("over") || !set_ref(f.over) || !expect_kw("slices") ||
        !number(f.count, "the number of slices"))
      return false;
    if (f.count < 1 || f.count > 99) return fail("a family has 1 to 99 slices");
    const CoefDef& w = d_.coefs[static_cast<size_t>(f.work - 1)];
    // The work array must have the sliced set among its arguments, or there would be no dimension
    // to divide into slices.
    if (std::find(w.sets.begin(), w.sets.end(), f.over) == w.sets.end())
      return fail("the work array \"" + w.name + "\" is not held over \"" +
                  d_.sets[static_cast<size_t>(f.over - 1)].name + "\"");
    std::string lab;
    // The label is not measured here; its length is checked in each coefficient line, after the
    // slice number is put in.
    if (take_kw("label") && !quoted(lab, "a label")) return false;
    if (!end()) return false;
    std::vector<std::string> lines;
    for (int k = 1; k <= f.count; ++k)
      lines.push_back("coefficient real " + slice_name(f, k) + sets +
                      (lab.empty() ? "" : " label \"" + numbered(lab, k) + "\""));
    // Taken before the lines are expanded, while the next free number is still that of the first
    // slice. Each line then adds one coefficient, so the slices follow without gaps.
    f.first = static_cast<int>(d_.coefs.size()) + 1;
    d_.families.push_back(f);
    return expand(lines);
  }

  // formula family NAME [A-B]: for each slice the FORMULA of the work array,
  // then that of the slice.
  bool formula_family() {
    // The position was left on the word "family", so this steps over it to the name.
    at_ = 2;
    std::string n;
    if (!word(n, "a family name")) return false;
    const FamilyDef* f = find_family(n);
    if (!f) return fail("unknown family \"" + n + "\"");
    int a = 0, b = 0;
    if (!slice_range(*f, a, b) || !end()) return false;
    const std::string work = d_.coefs[static_cast<size_t>(f->work - 1)].name;
    std::vector<std::string> lines;
    for (int k = a; k <= b; ++k) {
      // The work array is filled again before each slice, so slices 3-4 give four statements: the
      // work array, slice 03, the work array, slice 04. The order matters, as each slice comes
      // after its own filling of the array.
      lines.push_back("formula " + work);
      lines.push_back("formula " + slice_name(*f, k));
    }
    return expand(lines);
  }

  // write family NAME [A-B] to FILE header "H%nn" [longname "..."]: the
  // WRITE of each slice.
  bool write_family() {
    at_ = 2;
    std::string n;
    if (!word(n, "a family name")) return false;
    const FamilyDef* f = find_family(n);
    if (!f) return fail("unknown family \"" + n + "\"");
    int a = 0, b = 0;
    std::string file, hdr, lname;
    // The header is read as plain quoted text because its limit of 4 characters applies after
    // numbering: "AB%nn" has 5 characters but becomes "AB03". The file name and long name are
    // likewise checked in the lines made from them.
    if (!slice_range(*f, a, b) || !expect_kw("to") || !word(file, "a logical file name") ||
        !expect_kw("header") || !quoted(hdr, "a header"))
      return false;
    if (take_kw("longname") && !quoted(lname, "a long name")) return false;
    if (!end()) return false;
    std::vector<std::string> lines;
    for (int k = a; k <= b; ++k)
      lines.push_back("write " + slice_name(*f, k) + " to " + file + " header \"" +
                      numbered(hdr, k) + "\"" +
                      (lname.empty() ? "" : " longname \"" + numbered(lname, k) + "\""));
    return expand(lines);
  }

  // routine NAME: the statements from the next one on belong to the
  // statement routine NAME (up to the next routine line).
  bool routine() {
    RoutineMark r;
    r.line = no_;
    if (!word(r.name, "a routine name") || !check_name(r.name, 8, "routine name")) return false;
    for (const RoutineMark& o : d_.routines)
      if (same_name(o.name, r.name))
        return fail("duplicate routine \"" + r.name + "\" (line " + std::to_string(o.line) + ")");
    // If the last mark already points to the next statement number, nothing was added since, and
    // that routine is empty.
    if (!d_.routines.empty() && d_.routines.back().first == static_cast<int>(d_.stmts.size()) + 1)
      return fail("routine \"" + d_.routines.back().name + "\" has no statements");
    r.first = static_cast<int>(d_.stmts.size()) + 1;
    if (!end()) return false;
    d_.routines.push_back(r);
    return true;
  }

  bool transfer() {
    Statement st = started(StmtKind::Transfer);
    // These words stand in the place of a quoted header, and the header field then holds a marker
    // text that tells the two cases apart.
    if (take_kw("unread"))
      st.header = " % r";
    else if (take_kw("unwritten"))
      st.header = " % w";
    else if (!header(st.header))
      return false;
    if (!expect_kw("from") || !file_ref(st.file, "read") || !expect_kw("to")) return false;
    if (take_kw("updated"))
      st.file2 = -st.file;
    else if (!file_ref(st.file2, "write"))
      return false;
    for (int f : {st.file, std::abs(st.file2)})
      if (d_.files[static_cast<size_t>(f - 1)].form != 'h')
        return fail("a transfer needs header-array files");
    return kept(st);
  }

  ModelDesc& d_;
  DescError& e_;
  // The tokens of the current line only. Each call of line() replaces them, including the calls
  // made for the lines of a family.
  std::vector<Tok> t_;
  size_t at_ = 0;
  // The line that fail() reports, which the closing checks point at other lines as needed.
  int no_ = 0;
  bool started_ = false;
  int post_ = 0;  // the line of the open "postsim begin", 0 outside the part
};

}  // namespace

bool parse(const std::string& text, ModelDesc& out, DescError& err) {
  // Both results are cleared first, so nothing from an earlier call remains. When this gives
  // false, the description holds whatever was read before the fault and is not a whole model.
  out = ModelDesc{};
  err = DescError{};
  Parser p(out, err);
  std::istringstream in(text);
  std::string l;
  int no = 0;
  while (std::getline(in, l)) {
    ++no;
    if (!p.line(no, l)) return false;
  }
  // An empty text gets here without a single line and fails, as it has no "model" line.
  return p.finish();
}

}  // namespace kv::axw
