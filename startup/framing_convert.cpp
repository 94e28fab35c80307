// Testing and converting binary files between the 0xFD framing and the
// 4-byte framing, byte by byte.
#include "startup/framing_convert.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/le_bytes.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "startup/start_up.hpp"

namespace kv {

// Tests whether a binary file has the other of two record framings and, when asked, copies it
// record by record into this build's own. KVCVBF asks run control whether to convert; KVNYRCVB
// then calls KVTCLF twice, first to test the file and then to copy it to a name found by KVNYRTMN.
// KVNYRTBF uses just the test and turns a match into an iostat. KVTCLF does the reading and
// writing, with GET_RL and WR_LSE for the variable-length fields. The compiler identifier decides
// which framing counts as the other one.
std::string compiler_identifier(Run& run) {
  FixedStr<6> id;
  Status own;
  KVCCMP(run, id, own);
  return std::string(id.trim());
}

// The known compilers: two of them write the 0xFD framing, one the 4-byte
// framing; the status value for "no file handle free" of each.
char build_framing_kind(Run& run) {
  const std::string id = compiler_identifier(run);
  if (id == "GNUCC" || id == "NYRVF") return 'n';
  if (id == "ZEBRF") return 'z';
  // KVCVBF takes the blank as nothing to convert, while KVNYRTBF (once testing is on) and KVNYRCVB
  // raise an internal error on it.
  return ' ';
}

int no_file_handle_iostat(Run& run) {
  const std::string id = compiler_identifier(run);
  if (id == "GNUCC") return kIosNoFileHandle;
  if (id == "NYRVF") return 62;
  return 0;
}

namespace {

// Reads exactly one byte: 0, -1 at end of file, or an iostat.
int read_byte(Run& run, int unit, unsigned char& b) {
  size_t got = 0;
  return fl_read_bytes(run, unit, &b, 1, got);
}

}  // namespace

// The two low bits of the first byte count the bytes that follow (0 to 3), its six high bits are
// the lowest bits of the length, and a further byte adds the next eight. For 300 the bytes are 177
// and 4: extra is 1, v is 176 + 1024 = 1200, and 1200 >> 2 is 300. An end of file before the first
// byte is a normal end: endflag is 1, length stays -1 and st is left alone.
void GET_RL(Run& run, int unit, int silent, int& length, int& extra, int& endflag, Status& st) {
  (void)silent;
  length = -1;
  extra = -1;
  endflag = 0;
  unsigned char b = 0;
  int ios = read_byte(run, unit, b);
  if (ios < 0) {
    endflag = 1;
    return;
  }
  if (ios > 0) return KVRERR(run, unit, ios, st);
  extra = b % 4;
  uint32_t v = b & ~3u;
  for (int i = 1; i <= extra; ++i) {
    ios = read_byte(run, unit, b);
    if (ios < 0) return KVEOFE(run, unit, st);  // the field is cut short
    if (ios > 0) return KVRERR(run, unit, ios, st);
    v += static_cast<uint32_t>(b) << (8 * i);
  }
  length = static_cast<int>(v >> 2);
}

// The bytes are built in start order and written backwards for "e", so that the byte with the
// count comes last and the field can be read from the record's end. 302 is written as 185, 4 at
// the start and as 4, 185 at the end. extra returns the bytes beyond the first, which the caller
// needs for the closing field.
void WR_LSE(Run& run, int unit, Text position, int value, int& extra, Status& st) {
  Trace tr(run, "WR_LSE", st);
  unsigned char bytes[4];
  int added = 0;
  const uint32_t v = static_cast<uint32_t>(value);
  if (v < 64) {
    bytes[0] = static_cast<unsigned char>(4 * v);
  } else {
    uint32_t q = v >> 6;
    // The count has two bits, so three more bytes are the limit; with the six bits in the first
    // byte they hold values up to 1073741823.
    while (q > 0 && added < 3) {
      bytes[1 + added] = static_cast<unsigned char>(q % 256);
      ++added;
      q >>= 8;
    }
    bytes[0] = static_cast<unsigned char>(4 * (v % 64) + static_cast<uint32_t>(added));
  }
  extra = added;
  const bool start = eq_fixed(position, "s");
  if (!start && !eq_fixed(position, "e")) {
    return tr.internal("E-Unexpected ACTION");
  }
  for (int i = 0; i <= added; ++i) {
    const unsigned char c = start ? bytes[i] : bytes[added - i];
    const int ios = fl_write_bytes(run, unit, &c, 1);
    if (ios > 0) {
      KVWERR(run, unit, ios, st);
      return tr.fail();
    }
  }
}

// A file that cannot be opened or is not of the framing is no error in st: it ends with finished 1
// and success 0. Callers therefore look at st first and then at both flags.
void KVTCLF(Run& run, Text rdcode, Text inname, Text wrcode, Text outname, int silent,
            int& finished, int& success, Status& st) {
  Trace tr(run, "KVTCLF", st);
  finished = 0;
  success = 0;
  FixedStr<80> reason;
  char in = ' ', out = ' ';
  bool test = false;
  // The codes ending in q only test: they go no further than the first length field, which has to
  // be 4.
  if (eq_fixed(rdcode, "nyr"))
    in = 'n';
  else if (eq_fixed(rdcode, "nyq"))
    in = 'n', test = true;
  else if (eq_fixed(rdcode, "zeb"))
    in = 'z';
  else if (eq_fixed(rdcode, "zeq"))
    in = 'z', test = true;
  else {
    return tr.internal("E-Unexpected RDFLTP");
  }
  if (eq_fixed(wrcode, "nyr"))
    out = 'n';
  else if (eq_fixed(wrcode, "zeb"))
    out = 'z';
  else if (!trimmed(wrcode).empty()) {
    return tr.internal("E-Unexpected WRFLTP");
  }
  int uin = 0, uout = 0;
  KVUNIT(run, "new", uin, st);
  if (st.error()) return;
  KVUNIT(run, "new", uout, st);
  if (st.error()) {
    // A separate status, so that st keeps the error of the failed request while the first unit is
    // given back.
    Status own;
    KVUNIT(run, "end", uin, own);
    return;
  }
  const std::string iname(trimmed(inname));
  const std::string oname(trimmed(outname));
  // Set once the open has succeeded, so that finish_files cannot delete a file this call did not
  // create.
  bool out_created = false;
  // Closes both files and returns both units; a copy that is not complete
  // is deleted (every exit path, with or without an error).
  auto finish_files = [&]() {
    fl_close(run, uin, false);
    // success decides here whether the copy is kept, so it must have its final value before finish
    // or fail is called.
    fl_close(run, uout, out_created && success == 0);
    Status own;
    KVUNIT(run, "end", uin, own);
    KVUNIT(run, "end", uout, own);
  };
  // The end without an error of the routine's own; a failed note before it
  // goes on without a trace line, as the routine has always done.
  auto finish = [&]() {
    tr.traced();
    finished = 1;
    if (success == 0 && silent == 0) {
      Status own;
      KVTO1(run, "\\n %t.\\n", reason, 0, own);
    }
    finish_files();
  };
  auto fail = [&](const char* how) {  // error with the trace of this routine
    // "m" is for errors met in this routine itself, "p" for a status that GET_RL or WR_LSE brought
    // back.
    if (how[0] == 'm')
      tr.fail();
    else
      tr.trace_now();
    finish_files();
  };
  auto rd = [&](void* p, size_t n, size_t& got) { return fl_read_bytes(run, uin, p, n, got); };
  // Exactly n bytes of the input; a short read is an end inside a record.
  auto read_all = [&](void* p, size_t n) {
    size_t got = 0;
    const int ios = rd(p, n, got);
    if (ios > 0) {
      KVRERR(run, uin, ios, st);
      return false;
    }
    if (got < n) {
      KVEOFE(run, uin, st);
      return false;
    }
    return true;
  };
  auto write_all = [&](const void* p, size_t n) {
    if (const int ios = fl_write_bytes(run, uout, p, n); ios > 0) {
      KVWERR(run, uout, ios, st);
      return false;
    }
    return true;
  };
  auto write_int4 = [&](int64_t v) {
    unsigned char b4[4];
    put_int4(b4, static_cast<int32_t>(v));
    return write_all(b4, 4);
  };

  FlOpenSpec ispec;
  ispec.status = FlStatus::Old;
  ispec.form = FlForm::Unformatted;
  ispec.access = FlAccess::Stream;
  ispec.readonly = true;
  if (fl_open(run, uin, iname, ispec) != 0) {
    if (!silent) KVTO1(run, "Unable to open old file \\b%t", inname, 0, st);
    return finish();
  }
  if (out != ' ') {
    // The old file has to go first, because the open below accepts only a name not in use.
    if (fl_exists(oname)) {
      if (fl_delete(oname) != 0) {
        if (!silent) KVTO1(run, "Unable to delete existing version of file \\b%t", outname, 0, st);
        return finish();
      }
    }
    FlOpenSpec ospec;
    ospec.status = FlStatus::New;  // exclusive: refuses an existing name or a link
    ospec.form = FlForm::Unformatted;
    ospec.access = FlAccess::Stream;
    if (fl_open(run, uout, oname, ospec) != 0) {
      if (!silent) KVTO1(run, "Unable to open new file \\b%t", outname, 0, st);
      return finish();
    }
    out_created = true;
    if (out == 'n') {
      const unsigned char h = 253;
      if (!write_all(&h, 1)) return fail("m");
    }
  }
  const char* not_this = in == 'n' ? "This is not a Nyrol file" : "This is not a Zebrund file";
  // Header of the input. A file that ends before its first byte is not of
  // the framing.
  {
    unsigned char h = 0;
    const int ios = read_byte(run, uin, h);
    if (ios != 0) {
      reason = not_this;
      return finish();
    }
    if (in == 'n' && h != 253) {
      reason = not_this;
      return finish();
    }
    if (in == 'z') {
      // This framing has no header byte: the byte just read belongs to the first length, so the
      // file goes back to its start.
      const int r = fl_rewind(run, uin);
      if (r > 0) {
        Status own;
        KVTO2(run, "\\n Error rewinding unit %i. IOSTAT=%i.", "\\x", " ", " ", uin, r, own);
        st.set("E-Rewind error");
        return fail("m");
      }
    }
  }
  const int64_t insize = fl_size(run, uin);
  std::vector<unsigned char> buf;
  for (bool first = true;; first = false) {
    int64_t L = 0;
    int lead_extra = 0;
    if (in == 'n' && test) {
      // A test never fails: a first length field cut short is simply not
      // of the framing.
      unsigned char b = 0;
      int ios = read_byte(run, uin, b);
      // Nothing follows the header byte: a file without records passes the test.
      if (ios == -1) {
        success = 1;
        return finish();
      }
      uint32_t v = b & ~3u;
      for (int i = 1; ios == 0 && i <= b % 4; ++i) {
        unsigned char c = 0;
        ios = read_byte(run, uin, c);
        v += static_cast<uint32_t>(c) << (8 * i);
      }
      // A first byte of 16 passes: no further bytes, and 16 >> 2 is 4. reason is set either way,
      // since finish shows it only when success is 0.
      success = (ios == 0 && (v >> 2) == 4) ? 1 : 0;
      reason = not_this;
      return finish();
    }
    if (in == 'n') {
      int len = 0, extra = 0, endflag = 0;
      GET_RL(run, uin, 1, len, extra, endflag, st);
      if (st.error()) return fail("p");
      if (endflag) {
        success = 1;
        return finish();
      }
      L = len;
      lead_extra = extra;
    } else {
      unsigned char b4[4];
      size_t got = 0;
      const int ios = rd(b4, 4, got);
      // An end exactly between two records is the good end of the file; one to three bytes are a
      // length cut short.
      if (ios == -1) {
        success = 1;
        return finish();
      }
      if (ios > 0) {
        KVRERR(run, uin, ios, st);
        return fail("m");
      }
      if (got < 4) {
        if (test) {
          reason = not_this;
          return finish();
        }
        KVEOFE(run, uin, st);
        return fail("m");
      }
      L = get_int4(b4);
      if (L < 0) {
        reason = not_this;
        return finish();
      }
    }
    // With test set, this is reached only for the 4-byte framing, as the other test has returned
    // above. A test thus never gets to the data.
    if (test && first) {
      success = (L == 4) ? 1 : 0;
      reason = not_this;
      return finish();
    }
    int out_extra = 0;
    if (out == 'n') {
      WR_LSE(run, uout, "s", static_cast<int>(L), out_extra, st);
      if (st.error()) return fail("p");
    } else if (out == 'z' && !write_int4(L)) {
      return fail("m");
    }
    // The data: a length beyond what the file holds ends inside the data.
    if (fl_tell(run, uin) + L > insize) {
      KVEOFE(run, uin, st);
      return fail("m");
    }
    // Copied in pieces, so that a large record needs no buffer of its size.
    for (int64_t left = L; left > 0;) {
      const size_t k = static_cast<size_t>(std::min<int64_t>(left, int64_t{1} << 20));
      buf.resize(k);
      if (!read_all(buf.data(), k)) return fail("m");
      if (out != ' ' && !write_all(buf.data(), k)) return fail("m");
      left -= static_cast<int64_t>(k);
    }
    int64_t trail = 0;
    if (in == 'n') {
      // The closing field holds the data length plus the size k of the opening field. For L = 300,
      // k is 2 and v is 302, so n is 2; bytes 4 and 185 make w = 1209, and (1209 >> 2) - 2 is 300
      // again. n has to come from v and not from k: L = 63 has one opening byte, but v = 64 takes
      // two at the end.
      const int64_t k = lead_extra + 1;
      const int64_t v = L + k;
      const int n = v <= 63 ? 1 : v <= 16383 ? 2 : v <= 4194303 ? 3 : 4;
      uint64_t w = 0;
      unsigned char b = 0;
      for (int i = 0; i < n; ++i) {
        if (!read_all(&b, 1)) return fail("m");
        w = (w << 8) | b;
      }
      // b now holds the last byte, whose low bits count the field's extra bytes; if they disagree
      // with n, this is no closing field for L.
      if ((b & 3) + 1 != n) {
        reason = not_this;
        return finish();
      }
      trail = static_cast<int64_t>(w >> 2) - k;
    } else {
      unsigned char b4[4];
      if (!read_all(b4, 4)) return fail("m");
      trail = get_int4(b4);
    }
    if (trail != L) {
      reason = not_this;
      return finish();
    }
    if (out == 'n') {
      int ex = 0;
      // out_extra comes from the copy's own opening field, and the 1 is its first byte: L = 300
      // gives 302.
      WR_LSE(run, uout, "e", static_cast<int>(L + out_extra + 1), ex, st);
      if (st.error()) return fail("p");
    } else if (out == 'z' && !write_int4(L)) {
      return fail("m");
    }
  }
}

// Tries numbered names until one does not exist and can be created: day 7, count 12 and suffix
// ".tmg" give g0070012.tmg. The trial file is deleted again, so the caller gets a name and has to
// create the file itself.
void KVNYRTMN(Run& run, Text suffix, MutText name, Status& st) {
  Trace tr(run, "KVNYRTMN", st);
  FixedStr<512> tmp;
  if (const char* e = std::getenv("TEMP")) tmp = e;
  if (tmp.is_blank()) tmp = ".";
  const std::string dir(tmp.text().sub(1, QBSLL(tmp)).sv());
  const int day = run.get<KVRCONM>().KVIRCON[49];
  // The check also keeps the number to three digits; with more, the unsigned 3 - d3.size() below
  // would wrap round.
  if (day < 1 || day > 366) {
    return tr.internal("E-Unexpected DAYNO");
  }
  std::string d3 = std::to_string(day);
  d3.insert(0, 3 - d3.size(), '0');
  for (int n = 1; n <= 999999; ++n) {
    std::string c4 = n >= 10000 ? "****" : std::to_string(n);
    if (c4.size() < 4) c4.insert(0, 4 - c4.size(), '0');
    const std::string cand = dir + "/g" + d3 + c4 + suffix.str();
    bool exists = false, opened = false;
    int other = 0;
    if (fl_inquire(run, cand, exists, opened, other) != 0 || exists) continue;
    int u = 0;
    KVUNIT(run, "new", u, st);
    if (st.error()) return;
    FlOpenSpec how;
    how.status = FlStatus::New;
    how.form = FlForm::Formatted;
    const bool ok = fl_open(run, u, cand, how) == 0 && fl_close(run, u, true) == 0;
    Status own;
    KVUNIT(run, "end", u, own);
    if (!ok) continue;
    name.assign(Text(cand));
    return;
  }
  tr.internal("E-Cannot find new temporary file name");
}

// iostat is written only on a match, so the caller has to give it a value beforehand.
void KVNYRTBF(Run& run, Text name, int& iostat, Status& st) {
  Trace tr(run, "KVNYRTBF", st);
  bool on = false;
  KVTLF(run, on, st);
  if (st.error()) return;
  if (!on) return;
  const char kind = build_framing_kind(run);
  if (kind == ' ') {
    return tr.internal("E-Unexpected CMPILE");
  }
  const char* code = kind == 'n' ? "zeq" : "nyq";
  int fin = 0, succ = 0;
  KVTCLF(run, code, name, " ", " ", 1, fin, succ, st);
  if (st.error()) return;
  if (fin && succ) iostat = kind == 'n' ? 21 : 22;
}

// opname is set to name at the start and changed only after a complete copy, so an early return
// without an error leaves the original name to open. In a build of kind 'n' the file is tested
// with "zeq", then read with "zeb" and written with "nyr".
void KVNYRCVB(Run& run, Text name, int report, int& converted, MutText opname, Status& st) {
  Trace tr(run, "KVNYRCVB", st);
  converted = 0;
  if (opname.len < name.len) {
    return tr.internal("E-CONVNM not long enough");
  }
  opname.assign(name);
  const char kind = build_framing_kind(run);
  if (kind == ' ') {
    return tr.internal("E-Unexpected CMPILE");
  }
  const char* tcode = kind == 'n' ? "zeq" : "nyq";
  const char* rcode = kind == 'n' ? "zeb" : "nyr";
  const char* wcode = kind == 'n' ? "nyr" : "zeb";
  int fin = 0, succ = 0;
  KVTCLF(run, tcode, name, " ", " ", 1, fin, succ, st);
  if (st.error()) return;
  if (!(fin && succ)) return;
  FixedStr<512> tmp;
  KVNYRTMN(run, ".tmg", tmp, st);
  if (st.error()) return;
  KVTCLF(run, rcode, name, wcode, tmp, 1, fin, succ, st);
  if (st.error()) return;
  // KVTCLF has already deleted a copy that did not succeed, so there is nothing to clear up here.
  if (!(fin && succ)) return;
  converted = 1;
  opname.assign(tmp);
  if (report) {
    const char* fmt = kind == 'n' ? "[Converted Zebrund file \\b\"%t\" to Nyrol file \\b\"%t\".]"
                                  : "[Converted Nyrol file \\b\"%t\" to Zebrund file \\b\"%t\".]";
    KVTO2(run, fmt, "\\x", trimmed(name), tmp.trim(), 0, 0, st);
    if (st.error()) return;
  }
}

void KVCVBF(Run& run, Text name, int& converted, MutText opname, Status& st) {
  Trace tr(run, "KVCVBF", st);
  converted = 0;
  if (opname.len < name.len) {
    return tr.internal("E-CONVNM not long enough");
  }
  opname.assign(name);
  // Comes before run control is asked, so a build of unknown framing opens the file as it is.
  if (build_framing_kind(run) == ' ') return;
  bool convert = false, report = false;
  KVCLF(run, convert, report, st);
  if (st.error()) return;
  if (!convert) return;
  KVNYRCVB(run, name, report ? 1 : 0, converted, opname, st);
}

}  // namespace kv
