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
    r.payload = o_.buf();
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

}  // namespace

bool derive(const ModelDesc& d, AuxImage& img, DescError& err) {
  img = AuxImage{};
  err = DescError{};
  Builder b(img);
  const int ncs = static_cast<int>(d.coefs.size());
  const int nst = static_cast<int>(d.sets.size());
  const int nfl = static_cast<int>(d.files.size());

  // Action list, READ, WRITE and TRANSFER tables.
  std::vector<std::string> igtp;
  std::vector<int32_t> ncsr, csri;
  std::vector<int32_t> rdfn, rdag, wrfn, trf1, trf2;
  std::vector<std::string> rdhd, wrhd, trhd;
  std::string rdin, wrvl;
  std::vector<std::array<int32_t, 7>> rdkeys;
  int numds = 0, numas = 0;
  for (const Statement& s : d.stmts) {
    igtp.push_back(kind_code(s.kind));
    std::vector<int32_t> e;
    switch (s.kind) {
      case StmtKind::Set:
        if (d.sets[static_cast<size_t>(s.obj - 1)].sizecoef > 0)
          e.push_back(d.sets[static_cast<size_t>(s.obj - 1)].sizecoef);
        break;
      case StmtKind::Subset:
      case StmtKind::Transfer:
        break;
      case StmtKind::Read:
        // Every READ is also done on the preliminary pass (-1).
        e = {s.obj, -1};
        break;
      case StmtKind::Formula:
      case StmtKind::Assertion:
        e.push_back(s.kind == StmtKind::Assertion ? -100 : s.obj);
        for (int c : s.reads) e.push_back(c);
        break;
      case StmtKind::Write:
        // A write of set elements needs no coefficient.
        e.push_back(s.what == 's' || s.what == 'S' ? 0 : s.obj);
        break;
      case StmtKind::Mapping:
      case StmtKind::Display:
      case StmtKind::Check:
        e.push_back(s.obj);
        break;
    }
    ncsr.push_back(static_cast<int32_t>(e.size()));
    csri.insert(csri.end(), e.begin(), e.end());
    if (s.kind == StmtKind::Read) {
      rdfn.push_back(s.file);
      rdhd.push_back(s.header);
      rdin.push_back(d.files[static_cast<size_t>(s.file - 1)].form == 'h' ? 'y' : 'n');
      std::array<int32_t, 7> key{};
      for (size_t j = 0; j < s.args.size(); ++j)
        key[j] = s.args[j].element > 0 ? -s.args[j].element : s.args[j].set;
      rdkeys.push_back(key);
    } else if (s.kind == StmtKind::Write) {
      wrfn.push_back(s.file);
      wrhd.push_back(s.header);
      wrvl.push_back(s.what == 's' || s.what == 'S' ? 'v' : 'c');
    } else if (s.kind == StmtKind::Transfer) {
      trf1.push_back(s.file);
      trf2.push_back(s.file2);
      trhd.push_back(s.header);
    } else if (s.kind == StmtKind::Display) {
      ++numds;
    } else if (s.kind == StmtKind::Assertion) {
      ++numas;
    }
  }
  const int nrd = static_cast<int>(rdfn.size());
  rdag.assign(static_cast<size_t>(nrd) * 7, 0);
  for (int r = 0; r < nrd; ++r)
    for (int j = 0; j < 7; ++j)
      rdag[static_cast<size_t>(j * nrd + r)] =
          rdkeys[static_cast<size_t>(r)][static_cast<size_t>(j)];

  std::vector<int32_t> cstn;
  for (const CoefDef& c : d.coefs) cstn.insert(cstn.end(), c.sets.begin(), c.sets.end());

  img.NUMCS = ncs;
  img.NUMFL = nfl;
  img.NUMST = nst;
  img.NUMSS = static_cast<int>(d.subsets.size());
  img.NUMRD = nrd;
  img.NUMWR = static_cast<int>(wrfn.size());
  img.NUMDS = numds;
  img.NUMAS = numas;
  img.NUMTR = static_cast<int>(trf1.size());
  img.NUMIG = static_cast<int>(igtp.size());
  img.NCSSTN = static_cast<int>(cstn.size());
  img.NCSRIG = static_cast<int>(csri.size());
  img.flags[0] = numds > 0 ? 1 : 0;
  img.flags[7] = (img.NUMWR > 0 || img.NUMTR > 0) ? 1 : 0;
  img.flags[15] = numas > 0 ? 1 : 0;

  // ---- Auxiliary Statement file: counts ----
  b.header("XSVN");
  b.ints({kAuxVersion});
  b.header("BENF");
  b.ints({0, 0, 0, 0});
  b.ints({img.NUMIG, img.NCSRIG, 0});
  b.header("RVEN");
  b.ints({0, 0, 0, 0, 0, 0, 0, 0});
  b.header("BPNF");
  {
    PayloadOut& o = b.begin();
    for (int f : img.flags) o.int4(f);
    b.end();
  }
  b.ints({ncs, 0, 0, nfl, nst, img.NUMSS, nrd, img.NUMWR, numds, 0, 0, img.NCSSTN, numas, img.NUMTR,
          0});
  b.ints({0, numds, img.NUMWR, 0, 0});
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

  // ---- statement records ----
  b.header("BCBC");
  int ig = 0, readno = 0;
  for (const Statement& s : d.stmts) {
    ++ig;
    switch (s.kind) {
      case StmtKind::Set: {
        const SetDef& sd = d.sets[static_cast<size_t>(s.obj - 1)];
        b.begin().text("st", 2);
        b.end();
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
                           : sd.setcnd == 'u' ? -110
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
        o.text("n", 1);
        b.end();
        break;
      }
      case StmtKind::Subset: {
        const SubsetDef& ss = d.subsets[static_cast<size_t>(s.obj - 1)];
        b.begin().text("ss", 2);
        b.end();
        PayloadOut& o = b.begin();
        o.int4(s.obj);
        o.int4(ss.small);
        o.int4(ss.big);
        o.text(std::string(1, ss.kind), 1);
        o.int4(ss.file);
        o.text(ss.header, 4);
        o.text(d.sets[static_cast<size_t>(ss.small - 1)].name, 12);
        o.text(d.sets[static_cast<size_t>(ss.big - 1)].name, 12);
        o.text("n", 1);
        b.end();
        break;
      }
      case StmtKind::Mapping: {
        const SetDef& p = d.sets[static_cast<size_t>(s.from - 1)];
        b.begin().text("pm", 2);
        b.end();
        PayloadOut& o = b.begin();
        o.int4(s.obj);
        o.int4(s.from);
        o.int4(p.op1);
        o.int4(p.op2);
        o.int4(s.to);
        b.end();
        break;
      }
      case StmtKind::Write:
        if (s.what == 's' || s.what == 'S') {
          // Elements of one set, or of all sets.
          const SetDef* sd = s.what == 's' ? &d.sets[static_cast<size_t>(s.obj - 1)] : nullptr;
          {
            PayloadOut& o = b.begin();
            o.text("wr", 2);
            o.int4(ig);
            b.end();
          }
          PayloadOut& o = b.begin();
          o.text("s", 1);
          o.int4(sd ? -s.obj : -1);
          o.int4(0);
          o.int4(s.file);
          o.int4(0);
          o.text(s.file > 0 && d.files[static_cast<size_t>(s.file - 1)].form == 'h' ? "h" : "t", 1);
          o.text(s.header, 4);
          o.text("", 4);
          o.int4(static_cast<int32_t>(s.longname.size()));
          o.text(sd ? "s" : "S", 1);
          o.int4(0);
          o.text(sd ? sd->name : "", 15);
          o.int4(0);
          o.text("n", 1);
          o.text(s.file > 0 && d.files[static_cast<size_t>(s.file - 1)].form == 'h' ? "" : "row",
                 3);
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
          break;
        }
        [[fallthrough]];
      case StmtKind::Read:
      case StmtKind::Display: {
        const CoefDef& c = d.coefs[static_cast<size_t>(s.obj - 1)];
        const char* kind = s.what == 'm' ? "wm" : kind_code(s.kind);
        {
          PayloadOut& o = b.begin();
          o.text(kind, 2);
          o.int4(ig);
          b.end();
        }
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
        const bool header_file = s.kind != StmtKind::Display && s.file > 0 &&
                                 d.files[static_cast<size_t>(s.file - 1)].form == 'h';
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
        o.int4(0);  // CSOW
        o.text(c.name, 15);
        o.int4(0);                                        // UPDMOD
        o.text(s.kind == StmtKind::Read ? "y" : "n", 1);  // PREPAS
        o.text(header_file ? "" : "row", 3);              // TXOO
        o.text(" ", 1);                                   // SEPAR
        o.int4(s.kind == StmtKind::Read ? readno : 0);    // READNO
        o.text("n", 1);                                   // UPDFLG
        o.text(c.label, 80);                              // STLABL
        o.text(" ", 1);
        o.int4(0);                          // ISVAR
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
        break;
      }
      case StmtKind::Formula:
      case StmtKind::Assertion:
        break;  // carried out by the model's own code; no record
      case StmtKind::Check: {
        const CoefDef& c = d.coefs[static_cast<size_t>(s.obj - 1)];
        b.begin().text("cv", 2);
        b.end();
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
        break;
      }
      case StmtKind::Transfer: {
        b.begin().text("tr", 2);
        b.end();
        PayloadOut& o = b.begin();
        o.text(s.header, 4);
        o.int4(s.file);
        o.int4(s.file2);
        b.end();
        break;
      }
    }
  }

  // ---- Auxiliary Table file ----
  std::vector<std::string> csnm, cslb, stnm, stlb, steh, sttm, sseh, flln, flan, fltp, flto, stel;
  std::vector<int32_t> cnin, csmd, csmc, csdi, csrp, szub, elad, stef, zeros_st, ssls, ssbs, ssef,
      zeros_ss;
  std::string csow, cssm, cstp, csas, csnu, csiu, cspi, csrc, elst, sttp, stps, ssps, flsm, flst,
      flfm, flsp, flus;
  for (const CoefDef& c : d.coefs) {
    csnm.push_back(c.name);
    cslb.push_back(c.label);
    cnin.push_back(static_cast<int32_t>(c.sets.size()));
    csow += 'n';
    cssm += 'n';
    cstp += c.type;
    csas += 'n';
    csnu += 'n';
    csmd.push_back(c.fixed ? 1 : 0);
    csmc.push_back(c.fixed ? 1 : 0);
    csiu += 'n';
    csdi.push_back(0);
    csrp.push_back(0);
    cspi += 'n';
    csrc += 'n';
  }
  int nel = 0;
  for (const SetDef& s : d.sets) {
    stnm.push_back(s.name);
    stlb.push_back(s.label);
    szub.push_back(s.maxsize);
    if (s.elst == 'f') {
      elad.push_back(nel + 1);
      for (const std::string& e : s.elements) stel.push_back(e);
      nel += static_cast<int>(s.elements.size());
      elst += 'f';
    } else {
      elad.push_back(0);
      elst += 'u';
    }
    steh.push_back(s.header);
    stef.push_back(s.file);
    sttp += 'n';
    zeros_st.push_back(0);
    sttm.push_back("");
    stps += 'n';
  }
  for (const SubsetDef& ss : d.subsets) {
    ssls.push_back(ss.small);
    ssbs.push_back(ss.big);
    ssef.push_back(ss.file);
    sseh.push_back(ss.header);
    ssps += 'n';
  }
  for (const FileDef& f : d.files) {
    flsm += 'y';
    fltp.push_back(f.type);
    flst += f.actual.empty() ? 'n' : 'a';
    flfm += f.form;
    flln.push_back(f.name);
    flan.push_back(f.actual);
    flto.push_back("");
    flsp += 'n';
    flus += 'n';
  }
  flus += 'n';  // one entry more than the files

  b.chars("DTXT", 40, {d.stamp});
  b.flags("90CD", "y");
  b.ints("TPCR", {0});
  b.chars("IGTP", 2, igtp);
  b.ints("NCSR", ncsr);
  b.ints("CSRI", csri);
  b.flags("IGPS", std::string(igtp.size(), 'n'));
  b.chars("CSNM", 12, csnm);
  b.ints("CNIN", cnin);
  b.ints("CSTN", cstn);
  b.flags("CSOW", csow);
  b.flags("CSSM", cssm);
  b.flags("CSTP", cstp);
  b.flags("CSAS", csas);
  b.flags("CSNU", csnu);
  b.ints("CSMD", csmd);
  b.ints("CSMC", csmc);
  b.flags("CSIU", csiu);
  b.ints("CSDI", csdi);
  b.chars("CSLB", 80, cslb);
  b.ints("CSRP", csrp);
  b.flags("CSRT", "");
  b.ints("NUCS", {ncs});
  b.flags("CSPI", cspi);
  b.chars("STNM", 12, stnm);
  b.ints("SZUB", szub);
  b.ints("ELAD", elad);
  b.chars("STLB", 80, stlb);
  b.chars("STEH", 4, steh);
  b.ints("STEF", stef);
  b.flags("ELST", elst);
  b.flags("STTP", sttp);
  b.ints("STIS", zeros_st);
  b.ints("STIE", zeros_st);
  b.ints("STSI", zeros_st);
  b.ints("STEI", zeros_st);
  b.chars("STTM", 6, sttm);
  b.flags("STPS", stps);
  b.ints("SSLS", ssls);
  b.ints("SSBS", ssbs);
  b.ints("SSEF", ssef);
  b.chars("SSEH", 4, sseh);
  b.flags("SSPS", ssps);
  b.flags("FLSM", flsm);
  b.chars("FLTP", 3, fltp);
  b.flags("FLST", flst);
  b.flags("FLFM", flfm);
  b.chars("FLLN", 20, flln);
  b.chars("FLAN", 40, flan);
  b.chars("FLTO", 3, flto);
  b.flags("FLSP", flsp);
  b.flags("FLUS", flus);
  b.ints("RDFN", rdfn);
  b.ints("RDAG", rdag, 7);
  b.flags("RDIN", rdin);
  b.chars("RDHD", 4, rdhd);
  b.ints("TRF1", trf1);
  b.ints("TRF2", trf2);
  b.chars("TRHD", 4, trhd);
  b.ints("WRFN", wrfn);
  b.chars("WRHD", 4, wrhd);
  b.flags("WRVL", wrvl);
  b.ints("CPIN", {}, 0);
  img.axt.back().n1 = 11;  // 11 x NUMCP, no complementarities
  b.chars("CPCH", 63, {});
  b.flags("CSRC", csrc);
  b.chars("STEL", 12, stel);
  return true;
}

}  // namespace kv::axw
