#include "tools/axwrite/aux_image.hpp"

#include <algorithm>
#include <array>

#include "hafile/ha_payload.hpp"

namespace kv::axw {

const AxtArray* AuxImage::find(std::string_view header) const {
  for (const AxtArray& a : axt)
    if (a.header == header) return &a;
  return nullptr;
}

namespace {

std::string fit(const std::string& s, int w) {
  std::string r = s.substr(0, static_cast<size_t>(w));
  r.resize(static_cast<size_t>(w), ' ');
  return r;
}

class Builder {
 public:
  explicit Builder(AuxImage& img) : img_(img) {}

  void header(const char* h) {
    AxsRecord r;
    r.is_header = true;
    r.payload.assign(h, h + 4);
    img_.axs.push_back(std::move(r));
  }
  // A plain record: begins with 4 blanks; the caller adds the fields.
  PayloadOut& begin() {
    o_.clear();
    o_.blanks(4);
    return o_;
  }
  void end() {
    AxsRecord r;
    r.payload = o_.copy();
    img_.axs.push_back(std::move(r));
  }
  void ints(std::initializer_list<int32_t> v) {
    PayloadOut& o = begin();
    for (int32_t x : v) o.int4(x);
    end();
  }

  void chars(const char* h, int slen, const std::vector<std::string>& v) {
    AxtArray a;
    a.header = h;
    a.chars = true;
    a.slen = slen;
    for (const std::string& s : v) a.strs.push_back(fit(s, slen));
    img_.axt.push_back(std::move(a));
  }
  void flags(const char* h, const std::string& v) {
    std::vector<std::string> s;
    for (char c : v) s.push_back(std::string(1, c));
    chars(h, 1, s);
  }
  void ints(const char* h, const std::vector<int32_t>& v, int n2 = 1) {
    AxtArray a;
    a.header = h;
    a.n1 = n2 > 0 ? static_cast<int>(v.size()) / n2 : 0;
    a.n2 = n2;
    a.ints = v;
    img_.axt.push_back(std::move(a));
  }

 private:
  AuxImage& img_;
  PayloadOut o_;
};

const char* kind_code(StmtKind k) {
  switch (k) {
    case StmtKind::File:
      return "fl";
    case StmtKind::Declaration:
      return "cd";
    case StmtKind::ZeroDivide:
      return "zd";
    case StmtKind::Set:
      return "st";
    case StmtKind::Subset:
      return "ss";
    case StmtKind::Mapping:
      return "pm";
    case StmtKind::Read:
      return "rd";
    case StmtKind::Formula:
    case StmtKind::Assertion:
      return "fm";
    case StmtKind::Write:
      return "wr";
    case StmtKind::Display:
      return "ds";
    case StmtKind::Check:
      return "cv";
    case StmtKind::Transfer:
      return "tr";
  }
  return "  ";
}

// ---- the action list and the READ, WRITE and TRANSFER tables ----

bool writes_set_elements(const Statement& s) { return s.what == 's' || s.what == 'S'; }

bool on_header_file(const ModelDesc& d, int file) {
  return file > 0 && d.files[static_cast<size_t>(file - 1)].form == 'h';
}

// One action per statement: its kind (IGTP), the number of its entries
// (NCSR) and the entries (CSRI).
struct ActionList {
  std::vector<std::string> igtp;
  std::vector<int32_t> ncsr, csri;
  int numds = 0, numas = 0;  // DISPLAYs and ASSERTIONs among them
};

std::vector<int32_t> action_entries(const ModelDesc& d, const Statement& s) {
  switch (s.kind) {
    case StmtKind::Set: {
      const int sizecoef = d.sets[static_cast<size_t>(s.obj - 1)].sizecoef;
      if (sizecoef > 0) return {sizecoef};
      return {};
    }
    case StmtKind::File:
    case StmtKind::Declaration:
    case StmtKind::ZeroDivide:
    case StmtKind::Subset:
    case StmtKind::Transfer:
      return {};
    case StmtKind::Read:
      // Every READ is also done on the preliminary pass (-1).
      return {s.obj, -1};
    case StmtKind::Formula:
    case StmtKind::Assertion: {
      std::vector<int32_t> e{s.kind == StmtKind::Assertion ? -100 : s.obj};
      e.insert(e.end(), s.reads.begin(), s.reads.end());
      return e;
    }
    case StmtKind::Write:
      // A write of set elements or of a variable needs no coefficient.
      return {writes_set_elements(s) || s.what == 'v' ? 0 : s.obj};
    case StmtKind::Mapping:
    case StmtKind::Display:
    case StmtKind::Check:
      return {s.obj};
  }
  return {};
}

ActionList action_list(const ModelDesc& d) {
  ActionList al;
  for (const Statement& s : d.stmts) {
    al.igtp.push_back(kind_code(s.kind));
    const std::vector<int32_t> e = action_entries(d, s);
    al.ncsr.push_back(static_cast<int32_t>(e.size()));
    al.csri.insert(al.csri.end(), e.begin(), e.end());
    if (s.kind == StmtKind::Display) ++al.numds;
    if (s.kind == StmtKind::Assertion) ++al.numas;
  }
  return al;
}

// Per READ: its file (RDFN), the set or element of each argument (RDAG,
// READs x 7, an element as its negated number), whether the file is a
// header-array file (RDIN) and the header (RDHD).
struct ReadTable {
  std::vector<int32_t> rdfn, rdag;
  std::string rdin;
  std::vector<std::string> rdhd;
};

ReadTable read_table(const ModelDesc& d) {
  ReadTable t;
  std::vector<std::array<int32_t, 7>> keys;
  for (const Statement& s : d.stmts) {
    if (s.kind != StmtKind::Read) continue;
    t.rdfn.push_back(s.file);
    t.rdhd.push_back(s.header);
    t.rdin.push_back(d.files[static_cast<size_t>(s.file - 1)].form == 'h' ? 'y' : 'n');
    std::array<int32_t, 7> key{};
    for (size_t j = 0; j < s.args.size(); ++j)
      key[j] = s.args[j].element > 0 ? -s.args[j].element : s.args[j].set;
    keys.push_back(key);
  }
  const int nrd = static_cast<int>(t.rdfn.size());
  t.rdag.assign(static_cast<size_t>(nrd) * 7, 0);
  for (int r = 0; r < nrd; ++r)
    for (int j = 0; j < 7; ++j)
      t.rdag[static_cast<size_t>(j * nrd + r)] =
          keys[static_cast<size_t>(r)][static_cast<size_t>(j)];
  return t;
}

// Per WRITE: its file (WRFN), header (WRHD) and value type (WRVL: "v" set
// elements, "c" a coefficient).
struct WriteTable {
  std::vector<int32_t> wrfn;
  std::vector<std::string> wrhd;
  std::string wrvl;
};

WriteTable write_table(const ModelDesc& d) {
  WriteTable t;
  for (const Statement& s : d.stmts) {
    if (s.kind != StmtKind::Write) continue;
    t.wrfn.push_back(s.file);
    t.wrhd.push_back(s.header);
    t.wrvl.push_back(writes_set_elements(s) || s.what == 'v' ? 'v' : 'c');
  }
  return t;
}

// Per TRANSFER: the file read (TRF1), the file written (TRF2), the header.
struct TransferTable {
  std::vector<int32_t> trf1, trf2;
  std::vector<std::string> trhd;
};

TransferTable transfer_table(const ModelDesc& d) {
  TransferTable t;
  for (const Statement& s : d.stmts) {
    if (s.kind != StmtKind::Transfer) continue;
    t.trf1.push_back(s.file);
    t.trf2.push_back(s.file2);
    t.trhd.push_back(s.header);
  }
  return t;
}

// The sets of every coefficient's arguments, one coefficient after another.
std::vector<int32_t> coefficient_sets(const ModelDesc& d) {
  std::vector<int32_t> cstn;
  for (const CoefDef& c : d.coefs) cstn.insert(cstn.end(), c.sets.begin(), c.sets.end());
  return cstn;
}

// The counts and program flags the Statement file carries.
void counts(const ModelDesc& d, const ActionList& al, const ReadTable& rt, const WriteTable& wt,
            const TransferTable& tt, size_t ncsstn, AuxImage& img) {
  img.NUMCS = static_cast<int>(d.coefs.size());
  img.NUMFL = static_cast<int>(d.files.size());
  img.NUMST = static_cast<int>(d.sets.size());
  img.NUMSS = static_cast<int>(d.subsets.size());
  img.NUMRD = static_cast<int>(rt.rdfn.size());
  img.NUMWR = static_cast<int>(wt.wrfn.size());
  img.NUMDS = al.numds;
  img.NUMAS = al.numas;
  img.NUMTR = static_cast<int>(tt.trf1.size());
  img.NUMIG = static_cast<int>(al.igtp.size());
  img.NCSSTN = static_cast<int>(ncsstn);
  img.NCSRIG = static_cast<int>(al.csri.size());
  img.NUMVC = static_cast<int>(d.vars.size());
  img.NUMEQ = static_cast<int>(d.eqs.size());
  img.NUMCP = static_cast<int>(d.comps.size());
  for (const VarDef& v : d.vars) {
    const int n = static_cast<int>(v.sets.size());
    img.NVCSTN += n;
    if (v.status == 'c') {
      ++img.NUMCVC;
      img.NCVCSN += n;
    }
    if (v.status == 'c' || v.status == 'b') {
      ++img.NUMBVC;
      img.NBVCSN += n;
    }
  }
  for (const VarDef& e : d.eqs) img.NEQSTN += static_cast<int>(e.sets.size());
  // Variables or equations: the model has equations (flag 2), simulates
  // (flag 5) and does its final updates (flag 3), with the flags 4 and 14
  // that go with them.
  if (img.NUMVC > 0 || img.NUMEQ > 0)
    img.flags[1] = img.flags[2] = img.flags[3] = img.flags[4] = img.flags[13] = 1;
  img.flags[0] = al.numds > 0 ? 1 : 0;
  img.flags[7] = (img.NUMWR > 0 || img.NUMTR > 0) ? 1 : 0;
  img.flags[15] = al.numas > 0 ? 1 : 0;
}

// ---- Auxiliary Statement file ----

// The version, the counts, the program flags, the information file and the
// creation text.
void statement_file_head(Builder& b, const ModelDesc& d, const AuxImage& img) {
  b.header("XSVN");
  b.ints({kAuxVersion});
  b.header("BENF");
  b.ints({img.NUMCVC, img.NCVCSN, img.NUMBVC, img.NBVCSN});
  b.ints({img.NUMIG, img.NCSRIG, 0});
  b.header("RVEN");
  b.ints({0, 0, 0, 0, 0, 0, 0, 0});
  b.header("BPNF");
  {
    PayloadOut& o = b.begin();
    for (int f : img.flags) o.int4(f);
    b.end();
  }
  b.ints({img.NUMCS, img.NUMVC, img.NUMEQ, img.NUMFL, img.NUMST, img.NUMSS, img.NUMRD, img.NUMWR,
          img.NUMDS, img.NVCSTN, img.NEQSTN, img.NCSSTN, img.NUMAS, img.NUMTR, img.NUMCP});
  b.ints({img.NUMEQ, img.NUMDS, img.NUMWR, img.NUMEQ, 0});
  {
    PayloadOut& o = b.begin();
    o.text(d.information, 512);
    b.end();
  }
  {
    PayloadOut& o = b.begin();
    o.text(d.stamp, 40);
    b.end();
  }
}

// A record holding only the statement's tag.
void tag_record(Builder& b, const char* tag) {
  b.begin().text(tag, 2);
  b.end();
}

// A record holding the tag and the statement's action number.
void tag_record(Builder& b, const char* tag, int ig) {
  PayloadOut& o = b.begin();
  o.text(tag, 2);
  o.int4(ig);
  b.end();
}

void set_records(Builder& b, const ModelDesc& d, const Statement& s) {
  const SetDef& sd = d.sets[static_cast<size_t>(s.obj - 1)];
  tag_record(b, "st");
  PayloadOut& o = b.begin();
  o.int4(s.obj);
  o.text(sd.name, 12);
  o.int4(sd.maxsize);
  o.text("n", 1);
  o.text(std::string(1, sd.szst), 1);
  o.text(std::string(1, sd.elst), 1);
  o.int4(sd.file);
  o.text(sd.header, 4);
  o.int4(0);  // ISIN
  o.int4(0);  // IEIN
  // Operation markers in ISCN and IECN.
  const int marker = sd.setcnd == 'p'   ? -140
                     : sd.setcnd == 'u' ? (sd.disjoint ? -112 : -110)
                     : sd.setcnd == 'i' ? -120
                     : sd.setcnd == 'c' ? -100
                                        : 0;
  o.int4(sd.sizecoef);  // SZCN
  o.int4(marker);       // ISCN
  o.int4(marker);       // IECN
  o.text("", 6);        // ISTEM
  o.text(std::string(1, sd.setcnd), 1);
  o.int4(sd.op1);
  o.int4(sd.op2);
  o.int4(0);  // ISCOMP
  o.text(s.postsim ? "y" : "n", 1);
  b.end();
}

void subset_records(Builder& b, const ModelDesc& d, const Statement& s) {
  const SubsetDef& ss = d.subsets[static_cast<size_t>(s.obj - 1)];
  tag_record(b, "ss");
  PayloadOut& o = b.begin();
  o.int4(s.obj);
  o.int4(ss.small);
  o.int4(ss.big);
  o.text(std::string(1, ss.kind), 1);
  o.int4(ss.file);
  o.text(ss.header, 4);
  o.text(d.sets[static_cast<size_t>(ss.small - 1)].name, 12);
  o.text(d.sets[static_cast<size_t>(ss.big - 1)].name, 12);
  o.text(s.postsim ? "y" : "n", 1);
  b.end();
}

void mapping_records(Builder& b, const ModelDesc& d, const Statement& s) {
  const SetDef& p = d.sets[static_cast<size_t>(s.from - 1)];
  tag_record(b, "pm");
  PayloadOut& o = b.begin();
  o.int4(s.obj);
  o.int4(s.from);
  o.int4(p.op1);
  o.int4(p.op2);
  o.int4(s.to);
  b.end();
}

// A WRITE of the element names of one set, or of all sets.
void set_write_records(Builder& b, const ModelDesc& d, const Statement& s, int ig) {
  const SetDef* sd = s.what == 's' ? &d.sets[static_cast<size_t>(s.obj - 1)] : nullptr;
  const bool header_file = on_header_file(d, s.file);
  tag_record(b, "wr", ig);
  PayloadOut& o = b.begin();
  o.text("s", 1);
  o.int4(sd ? -s.obj : -1);
  o.int4(0);
  o.int4(s.file);
  o.int4(0);
  o.text(header_file ? "h" : "t", 1);
  o.text(s.header, 4);
  o.text("", 4);
  o.int4(static_cast<int32_t>(s.longname.size()));
  o.text(sd ? "s" : "S", 1);
  o.int4(0);
  o.text(sd ? sd->name : "", 15);
  o.int4(0);
  o.text("n", 1);
  o.text(header_file ? "" : "row", 3);
  o.text(" ", 1);
  o.int4(0);
  o.text("n", 1);
  o.text(sd ? sd->label : "", 80);
  o.text(" ", 1);
  o.int4(0);
  o.text("n", 1);
  b.end();
  PayloadOut& l = b.begin();
  l.text(s.longname, static_cast<int>(s.longname.size()));
  b.end();
}

// The records of a READ, a WRITE of a coefficient or a mapping, or a
// DISPLAY; readno counts the READs. false (err set) when the statement
// has too many subset maps.
bool part_records(Builder& b, const ModelDesc& d, const Statement& s, int ig, int& readno,
                  DescError& err) {
  // A variable's records are a real coefficient's, with its number.
  CoefDef var;
  if (s.what == 'v') {
    const VarDef& v = d.vars[static_cast<size_t>(s.obj - 1)];
    var.name = v.name;
    var.label = v.label;
    var.sets = v.sets;
  }
  const CoefDef& c = s.what == 'v' ? var : d.coefs[static_cast<size_t>(s.obj - 1)];
  tag_record(b, s.what == 'm' ? "wm" : kind_code(s.kind), ig);
  if (s.what == 'm') {
    // The mapping record: kind of write, coefficient, name, domain, range.
    int range = 0;
    for (const Statement& m : d.stmts)
      if (m.kind == StmtKind::Mapping && m.obj == s.obj) range = m.to;
    PayloadOut& o = b.begin();
    o.text(std::string(1, s.wmkind), 1);
    o.int4(s.obj);
    o.text(c.name, 12);
    o.int4(c.sets[0]);
    o.int4(range);
    b.end();
  }
  bool sub = false, elem = false;
  for (const PartArg& a : s.args) {
    if (a.element > 0)
      elem = true;
    else if (!a.maps.empty())
      sub = true;
  }
  const char actp = sub ? 'S' : (elem ? 'c' : 's');
  const int n = static_cast<int>(c.sets.size());
  const bool header_file = s.kind != StmtKind::Display && on_header_file(d, s.file);
  if (s.kind == StmtKind::Read) ++readno;
  PayloadOut& o = b.begin();
  o.text(std::string(1, actp), 1);
  o.int4(s.obj);
  o.int4(n);
  for (int set : c.sets) o.int4(set);
  o.int4(s.kind == StmtKind::Display ? 0 : s.file);  // FLNO
  o.int4(0);                                         // NWFLNO: NUMFL + 1
  o.text(header_file ? "h" : "t", 1);                // FLKIND
  o.text(s.header, 4);
  o.text("", 4);                                    // XHEADR
  o.int4(static_cast<int32_t>(s.longname.size()));  // LNGLEN
  o.text(std::string(1, c.type), 1);
  o.int4(c.memory ? 1 : 0);  // CSOW
  o.text(c.name, 15);
  o.int4(0);                                        // UPDMOD
  o.text(s.kind == StmtKind::Read ? "y" : "n", 1);  // PREPAS
  o.text(header_file ? "" : "row", 3);              // TXOO
  o.text(" ", 1);                                   // SEPAR
  o.int4(s.kind == StmtKind::Read ? readno : 0);    // READNO
  o.text("n", 1);                                   // UPDFLG
  o.text(c.label, 80);                              // STLABL
  o.text(" ", 1);
  o.int4(s.what == 'v' ? 1 : 0);      // ISVAR
  o.text(s.optional ? "y" : "n", 1);  // OPTRD
  b.end();
  if (s.kind == StmtKind::Write) {
    PayloadOut& l = b.begin();
    l.text(s.longname, static_cast<int>(s.longname.size()));
    b.end();
  }
  if (actp == 'S') {
    PayloadOut& p = b.begin();
    for (const PartArg& a : s.args) p.int4(a.element);
    for (const PartArg& a : s.args) p.int4(a.set);
    int m = 0;
    for (const PartArg& a : s.args) {
      p.int4(static_cast<int32_t>(a.maps.size()));
      m += static_cast<int>(a.maps.size());
    }
    if (m > 60) {
      err.line = s.line;
      err.message = "more than 60 subset maps in one statement";
      return false;
    }
    p.int4(m);
    for (const PartArg& a : s.args)
      for (int k : a.maps) p.int4(k);
    p.int4(0);
    b.end();
  } else if (actp == 'c') {
    PayloadOut& p = b.begin();
    for (const PartArg& a : s.args) p.int4(a.element);
    p.int4(0);
    b.end();
  }
  return true;
}

void check_records(Builder& b, const ModelDesc& d, const Statement& s) {
  const CoefDef& c = d.coefs[static_cast<size_t>(s.obj - 1)];
  tag_record(b, "cv");
  PayloadOut& o = b.begin();
  o.text("s", 1);
  o.text(s.relation, 2);
  o.text(s.bound, 20);
  o.int4(s.obj);
  o.int4(static_cast<int32_t>(c.sets.size()));
  for (int set : c.sets) o.int4(set);
  o.text(c.name, 12);
  o.int4(0);
  b.end();
}

void transfer_records(Builder& b, const Statement& s) {
  tag_record(b, "tr");
  PayloadOut& o = b.begin();
  o.text(s.header, 4);
  o.int4(s.file);
  o.int4(s.file2);
  b.end();
}

// The records of every statement, in action order.
bool statement_records(Builder& b, const ModelDesc& d, DescError& err) {
  b.header("BCBC");
  int ig = 0, readno = 0;
  for (const Statement& s : d.stmts) {
    ++ig;
    switch (s.kind) {
      case StmtKind::File:
      case StmtKind::Declaration:
      case StmtKind::ZeroDivide:
        break;  // an action without records
      case StmtKind::Set:
        set_records(b, d, s);
        break;
      case StmtKind::Subset:
        subset_records(b, d, s);
        break;
      case StmtKind::Mapping:
        mapping_records(b, d, s);
        break;
      case StmtKind::Write:
        if (writes_set_elements(s)) {
          set_write_records(b, d, s, ig);
          break;
        }
        [[fallthrough]];
      case StmtKind::Read:
      case StmtKind::Display:
        if (!part_records(b, d, s, ig, readno, err)) return false;
        break;
      case StmtKind::Formula:
      case StmtKind::Assertion:
        break;  // carried out by the model's own code; no record
      case StmtKind::Check:
        check_records(b, d, s);
        break;
      case StmtKind::Transfer:
        transfer_records(b, s);
        break;
    }
  }
  return true;
}

// ---- Auxiliary Table file ----

// The post-simulation flags ("y" in the part, "n" not) of the statements'
// actions, or of the objects of one kind their declarations number.
std::string postsim_flags(const ModelDesc& d, size_t n, std::initializer_list<StmtKind> kinds) {
  std::string f(n, 'n');
  for (const Statement& s : d.stmts)
    for (StmtKind k : kinds)
      if (s.kind == k && s.postsim && s.obj >= 1 && static_cast<size_t>(s.obj) <= n)
        f[static_cast<size_t>(s.obj - 1)] = 'y';
  return f;
}
std::string action_postsim_flags(const ModelDesc& d) {
  std::string f;
  for (const Statement& s : d.stmts) f += s.postsim ? 'y' : 'n';
  return f;
}

// How much of each coefficient the model's statements assign: "a" all of
// it (a FORMULA, a mapping, a READ of the whole), "s" some (READs of parts
// only), "n" none. The checker of extra statements reads it.
std::string assignment_status(const ModelDesc& d) {
  std::string cas(d.coefs.size(), 'n');
  for (const Statement& s : d.stmts) {
    if (s.obj < 1 || s.obj > static_cast<int>(cas.size())) continue;
    char& c = cas[static_cast<size_t>(s.obj - 1)];
    if (s.kind == StmtKind::Formula || s.kind == StmtKind::Mapping) {
      c = 'a';
    } else if (s.kind == StmtKind::Read) {
      const std::vector<int>& sets = d.coefs[static_cast<size_t>(s.obj - 1)].sets;
      bool whole = true;
      for (size_t i = 0; i < s.args.size(); ++i) {
        const PartArg& a = s.args[i];
        if (a.element != 0 || i >= sets.size() || a.set != sets[i]) whole = false;
      }
      if (whole) {
        c = 'a';
      } else if (c == 'n') {
        c = 's';
      }
    }
  }
  return cas;
}

void coefficient_table(Builder& b, const ModelDesc& d, const std::vector<int32_t>& cstn) {
  std::vector<std::string> csnm, cslb;
  std::vector<int32_t> cnin, csmd, csmc, csdi, csrp;
  std::string cstp, csow, csnu;
  // A mapping carries its domain and codomain set numbers; a coefficient
  // the description marks fixed carries 1 in both (handled as fixed).
  std::vector<int32_t> dom(d.coefs.size(), 0), cod(d.coefs.size(), 0);
  for (const Statement& s : d.stmts)
    if (s.kind == StmtKind::Mapping && s.obj >= 1 && s.obj <= static_cast<int>(d.coefs.size())) {
      dom[static_cast<size_t>(s.obj - 1)] = s.from;
      cod[static_cast<size_t>(s.obj - 1)] = s.to;
    }
  for (const CoefDef& c : d.coefs) {
    const size_t k = csnm.size();
    csnm.push_back(c.name);
    cslb.push_back(c.label);
    cnin.push_back(static_cast<int32_t>(c.sets.size()));
    cstp += c.type;
    csow += c.memory ? 'y' : 'n';
    csnu += c.equations ? 'y' : 'n';
    csmd.push_back(dom[k] > 0 ? dom[k] : c.fixed ? 1 : 0);
    csmc.push_back(cod[k] > 0 ? cod[k] : c.fixed ? 1 : 0);
    csdi.push_back(0);
    csrp.push_back(0);
  }
  const std::string no(d.coefs.size(), 'n');
  b.chars("CSNM", 12, csnm);
  b.ints("CNIN", cnin);
  b.ints("CSTN", cstn);
  b.flags("CSOW", csow);
  b.flags("CSSM", no);
  b.flags("CSTP", cstp);
  b.flags("CSAS", assignment_status(d));
  b.flags("CSNU", csnu);
  b.ints("CSMD", csmd);
  b.ints("CSMC", csmc);
  b.flags("CSIU", no);
  b.ints("CSDI", csdi);
  b.chars("CSLB", 80, cslb);
  b.ints("CSRP", csrp);
  b.flags("CSRT", "");
  b.ints("NUCS", {static_cast<int32_t>(d.coefs.size())});
  b.flags("CSPI", postsim_flags(d, d.coefs.size(), {StmtKind::Declaration, StmtKind::Mapping}));
}

// The fixed element names of every set with them, one set after another
// (each set's from its ELAD on).
std::vector<std::string> set_elements(const ModelDesc& d) {
  std::vector<std::string> stel;
  for (const SetDef& s : d.sets)
    if (s.elst == 'f') stel.insert(stel.end(), s.elements.begin(), s.elements.end());
  return stel;
}

void set_table(Builder& b, const ModelDesc& d) {
  std::vector<std::string> stnm, stlb, steh;
  std::vector<int32_t> szub, elad, stef;
  std::string elst;
  int nel = 0;
  for (const SetDef& s : d.sets) {
    stnm.push_back(s.name);
    stlb.push_back(s.label);
    szub.push_back(s.maxsize);
    if (s.elst == 'f') {
      elad.push_back(nel + 1);
      nel += static_cast<int>(s.elements.size());
      elst += 'f';
    } else {
      // Names read or formed at run time: a status other than "u", which
      // start-up turns into "k" (known); "u" for a set without names.
      elad.push_back(0);
      elst += s.elst == ' ' ? 'u' : s.elst;
    }
    steh.push_back(s.header);
    stef.push_back(s.file);
  }
  const size_t nst = d.sets.size();
  const std::vector<int32_t> zeros(nst, 0);
  b.chars("STNM", 12, stnm);
  b.ints("SZUB", szub);
  b.ints("ELAD", elad);
  b.chars("STLB", 80, stlb);
  b.chars("STEH", 4, steh);
  b.ints("STEF", stef);
  b.flags("ELST", elst);
  b.flags("STTP", std::string(nst, 'n'));
  b.ints("STIS", zeros);
  b.ints("STIE", zeros);
  b.ints("STSI", zeros);
  b.ints("STEI", zeros);
  b.chars("STTM", 6, std::vector<std::string>(nst));
  b.flags("STPS", postsim_flags(d, nst, {StmtKind::Set}));
}

void subset_table(Builder& b, const ModelDesc& d) {
  std::vector<int32_t> ssls, ssbs, ssef;
  std::vector<std::string> sseh;
  for (const SubsetDef& ss : d.subsets) {
    ssls.push_back(ss.small);
    ssbs.push_back(ss.big);
    ssef.push_back(ss.file);
    sseh.push_back(ss.header);
  }
  b.ints("SSLS", ssls);
  b.ints("SSBS", ssbs);
  b.ints("SSEF", ssef);
  b.chars("SSEH", 4, sseh);
  b.flags("SSPS", postsim_flags(d, d.subsets.size(), {StmtKind::Subset}));
}

void file_table(Builder& b, const ModelDesc& d) {
  std::vector<std::string> fltp, flln, flan;
  std::string flst, flfm, flus;
  for (const FileDef& f : d.files) {
    fltp.push_back(f.type);
    flus += f.updated ? 'y' : 'n';
    flst += f.actual.empty() ? 'n' : 'a';
    flfm += f.form;
    flln.push_back(f.name);
    flan.push_back(f.actual);
  }
  const size_t nfl = d.files.size();
  b.flags("FLSM", std::string(nfl, 'y'));
  b.chars("FLTP", 3, fltp);
  b.flags("FLST", flst);
  b.flags("FLFM", flfm);
  b.chars("FLLN", 20, flln);
  b.chars("FLAN", 40, flan);
  b.chars("FLTO", 3, std::vector<std::string>(nfl));
  b.flags("FLSP", std::string(nfl, 'n'));
  b.flags("FLUS", flus + 'n');  // one entry more than the files
}

// The variable and equation tables of a model that simulates, and the
// types of the condensed and condensed-and-backsolved lists.
void variable_tables(Builder& b, const ModelDesc& d) {
  if (!d.vars.empty()) {
    std::vector<std::string> nm, lb, lc, cvtp, bvtp;
    std::vector<int32_t> nin, stn, zeros, lev;
    std::string stat, pg, tp;
    for (const VarDef& v : d.vars) {
      nm.push_back(v.name);
      lb.push_back(v.label);
      lc.push_back("");
      nin.push_back(static_cast<int32_t>(v.sets.size()));
      stn.insert(stn.end(), v.sets.begin(), v.sets.end());
      zeros.push_back(0);
      lev.push_back(v.levels ? 1 : 0);
      stat += v.status;
      pg += 'y';
      tp += v.type;
      if (v.status == 'c') cvtp.push_back(std::string(1, v.type));
      if (v.status == 'c' || v.status == 'b') bvtp.push_back(std::string(1, v.type));
    }
    b.chars("VCNM", 15, nm);
    b.flags("VCST", stat);
    b.ints("VNIN", nin);
    b.ints("VSTN", stn);
    b.flags("VCPG", pg);
    b.chars("VCLB", 80, lb);
    b.ints("NCSV", zeros);
    b.ints("CSMV", {});
    b.ints("VCLV", lev);
    b.chars("VCLC", 16, lc);
    b.flags("VCTP", tp);
    b.chars("CVTP", 1, cvtp);
    b.chars("BVTP", 1, bvtp);
  }
  if (!d.eqs.empty()) {
    std::vector<std::string> nm, lb;
    std::vector<int32_t> nin, stn;
    for (const VarDef& e : d.eqs) {
      nm.push_back(e.name);
      lb.push_back(e.label);
      nin.push_back(static_cast<int32_t>(e.sets.size()));
      stn.insert(stn.end(), e.sets.begin(), e.sets.end());
    }
    b.chars("EQNM", 20, nm);
    b.chars("EQLB", 80, lb);
    b.flags("EQST", std::string(d.eqs.size(), 'c'));
    b.ints("ENIN", nin);
    b.ints("ESTN", stn);
    b.flags("EQPG", std::string(d.eqs.size(), 'y'));
  }
}

}  // namespace

bool derive(const ModelDesc& d, AuxImage& img, DescError& err) {
  img = AuxImage{};
  err = DescError{};
  Builder b(img);
  const ActionList al = action_list(d);
  const ReadTable rt = read_table(d);
  const WriteTable wt = write_table(d);
  const TransferTable tt = transfer_table(d);
  const std::vector<int32_t> cstn = coefficient_sets(d);
  counts(d, al, rt, wt, tt, cstn.size(), img);

  statement_file_head(b, d, img);
  if (!statement_records(b, d, err)) return false;

  b.chars("DTXT", 40, {d.stamp});
  b.flags("90CD", "y");
  b.ints("TPCR", {0});
  b.chars("IGTP", 2, al.igtp);
  b.ints("NCSR", al.ncsr);
  b.ints("CSRI", al.csri);
  b.flags("IGPS", action_postsim_flags(d));
  coefficient_table(b, d, cstn);
  set_table(b, d);
  subset_table(b, d);
  file_table(b, d);
  b.ints("RDFN", rt.rdfn);
  b.ints("RDAG", rt.rdag, 7);
  b.flags("RDIN", rt.rdin);
  b.chars("RDHD", 4, rt.rdhd);
  b.ints("TRF1", tt.trf1);
  b.ints("TRF2", tt.trf2);
  b.chars("TRHD", 4, tt.trhd);
  b.ints("WRFN", wt.wrfn);
  b.chars("WRHD", 4, wt.wrhd);
  b.flags("WRVL", wt.wrvl);
  variable_tables(b, d);
  // The complementarities: 11 integers each (none set), and the name in
  // characters 4 to 23 of 63.
  std::vector<std::string> cpch;
  for (const std::string& c : d.comps) cpch.push_back("   " + c);
  const int ncp = static_cast<int>(d.comps.size());
  b.ints("CPIN", std::vector<int32_t>(static_cast<size_t>(11 * ncp), 0), ncp);
  img.axt.back().n1 = 11;  // 11 x NUMCP
  b.chars("CPCH", 63, cpch);
  b.flags("CSRC", std::string(d.coefs.size(), 'n'));
  b.chars("STEL", 12, set_elements(d));
  return true;
}

}  // namespace kv::axw
