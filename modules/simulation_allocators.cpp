// Allocators of the simulation tables, the complementarity table, the
// set-mapping store, the post-simulation pools and the nonzero arrays.
#include "modules/simulation_allocators.hpp"

#include <string>

#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/allocation_steps.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_tables.hpp"

namespace kv {

namespace {

template <class T>
void make(FArray<T>& a, std::initializer_list<int64_t> ext, T fill = T{}) {
  // A fill left out means T{}, zero for the numeric arrays, so a table that needs blanks or -1
  // must pass its own.
  a.allocate(ext, fill);
}

// Groups that may already exist are freed first; contents are not kept.
void free_first(bool exists, const std::function<void()>& rel) {
  // The caller picks one array's allocated() to stand for its whole group, so the arrays of a
  // group must be made and released together.
  if (exists) rel();
}

// One column more than MMSBT: 3 gives 4. MMSBT must have its final value before the allocators
// that use this run, because they take the extent once. The sum is done in 64 bits, so adding 1
// cannot overflow.
int64_t subtotal_cols(Run& run) { return int64_t{run.get<RVINC5>().MMSBT} + 1; }

}  // namespace

void ALLSH(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  m.MMSHK = N;
  request_arrays(
      run, "ALLSH ", [&] { m.SHOCK.deallocate(); }, [&] { make(m.SHOCK, {N}); }, st);
}

void ALLMLI(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  m.MMLIST = N;
  // The release list and the make list name the same four arrays; an array added to one must be
  // added to the other.
  request_arrays(
      run, "ALLMLI", [&] { release_all(m.EXLST, m.ENDLST, m.SHLST, m.SBLIST); },
      [&] {
        make(m.EXLST, {N});
        make(m.ENDLST, {N});
        make(m.SHLST, {N});
        make(m.SBLIST, {N});
      },
      st);
}

void ALLBNC(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  m.MBNCOL = N;
  request_arrays(
      run, "ALLBNC", [&] { release_all(m.ENDSOL, m.PNDSOL); },
      [&] {
        make(m.ENDSOL, {N}, 0.0f);
        make(m.PNDSOL, {N}, 0.0f);
      },
      st);
}

void ALLMNR(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  m.MMNROW = N;
  // The column count is fixed before the request, so CUMCOL has one row per equation row and MMSBT
  // + 1 columns: N 500 with MMSBT 3 gives 500 x 4.
  const int64_t c = subtotal_cols(run);
  request_arrays(
      run, "ALLMNR", [&] { m.CUMCOL.deallocate(); },
      [&] {
        make(m.CUMCOL, {N, c});
      },
      st);
}

void ALLMNC(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  m.MMNCOL = N;
  const int64_t c = subtotal_cols(run);
  request_arrays(
      run, "ALLMNC",
      [&] {
        release_all(m.COLPTR, m.XSHOCK, m.XSHOC2, m.XSHOC3, m.LHSMAP, m.ENV, m.BGSET1, m.SBSET1,
                    m.SHENV, m.CPXNAP, m.CPSHAP, m.CPFSOL);
      },
      [&] {
        // COLPTR has one entry more than the capacity: N 100 gives 101. N is widened first so that
        // the addition cannot overflow.
        make(m.COLPTR, {int64_t{N} + 1});
        make(m.XSHOCK, {N});
        make(m.XSHOC2, {N});
        make(m.XSHOC3, {N});
        make(m.LHSMAP, {N}, 0);
        make(m.ENV, {N});
        make(m.BGSET1, {N});
        make(m.SBSET1, {N});
        // SHENV alone in this group has a second extent, so MMSBT has to be settled before this
        // allocator is called.
        make(m.SHENV, {N, c});
        make(m.CPXNAP, {N}, ' ');
        make(m.CPSHAP, {N}, ' ');
        make(m.CPFSOL, {N}, 0.0f);
      },
      st);
}

void ALLSRW(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  // The old array goes before DSIMRW takes the new size, and its values are lost; a caller that
  // still needs them must copy them first.
  free_first(m.SIMRW.allocated(), [&] { m.SIMRW.deallocate(); });
  m.DSIMRW = N;
  request_arrays(
      run, "ALLSRW", [&] { m.SIMRW.deallocate(); }, [&] { make(m.SIMRW, {N}); }, st);
}

void ALLFGA(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  m.DVNFGA = N;
  request_arrays(
      run, "ALLFGA", [&] { m.VNFGA.deallocate(); }, [&] { make(m.VNFGA, {N}); }, st);
}

void ALLMV(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  m.DIMMV = N;
  request_arrays(
      run, "ALLMV ",
      [&] { release_all(m.MVMAXP, m.MVMAXC, m.MVMEAP, m.MVMEAC, m.MVSINT, m.MVXTPC); },
      [&] {
        make(m.MVMAXP, {N});
        make(m.MVMAXC, {N});
        make(m.MVMEAP, {N});
        make(m.MVMEAC, {N});
        make(m.MVSINT, {N});
        make(m.MVXTPC, {N}, ' ');
      },
      st);
}

void ALL_LEVRES(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  m.DLEVRES = N;
  request_arrays(
      run, "ALL_LEVRES", [&] { m.LEVRES.deallocate(); }, [&] { make(m.LEVRES, {N}); }, st);
}

void ALL_SOL1(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  // No capacity is recorded for these two arrays, so the caller has to keep N itself.
  request_arrays(
      run, "ALL_SOL1", [&] { release_all(m.FULSOL, m.CPMSOL); },
      [&] {
        make(m.FULSOL, {N});
        make(m.CPMSOL, {N});
      },
      st);
}

void ALL_LSTSOL(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  const int64_t c = subtotal_cols(run);
  if (request_arrays(
          run, "ALL_LSTSOL", [&] { m.LSTSOL.deallocate(); },
          [&] {
            make(m.LSTSOL, {N, c});
          },
          st)) {
    // The first extent is recorded only after the request has succeeded; after a failure
    // DIM1_LSTSOL keeps its former value.
    m.DIM1_LSTSOL = N;
  }
}

void ALL_MSTSOL(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  const int64_t c = subtotal_cols(run);
  // The third extent comes from DMSTSL, which must be set beforehand like MMSBT. N 1000, MMSBT 2
  // and DMSTSL 3 give 1000 x 3 x 3, or 9000 values.
  const int64_t k = m.DMSTSL;
  if (request_arrays(
          run, "ALL_MSTSOL", [&] { m.MSTSOL.deallocate(); },
          [&] {
            make(m.MSTSOL, {N, c, k});
          },
          st)) {
    m.DIM1_MSTSOL = N;
  }
}

void ALL_SCAL(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  // RSCAL answers for CSCAL too, as both are made in one request and released together.
  free_first(m.RSCAL.allocated(), [&] { release_all(m.RSCAL, m.CSCAL); });
  m.DSCAL = N;
  request_arrays(
      run, "ALL_SCAL", [&] { release_all(m.RSCAL, m.CSCAL); },
      [&] {
        make(m.RSCAL, {N});
        make(m.CSCAL, {N});
      },
      st);
}

void ALL_SIM1(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  // The release covers IKEEP1 although the second request makes it, so a repeated call clears the
  // results of both steps.
  auto rel = [&] { release_all(m.RHS, m.ITREFY, m.ITREFR, m.ITRFAR, m.ITRFDR, m.IWW, m.IKEEP1); };
  free_first(m.ITREFY.allocated(), rel);
  // RHS is sized by rows and not by N, so ALLMNR must have set MMNROW before this call.
  const int64_t rows = m.MMNROW;
  if (!request_arrays(
          run, "ALL_SIM1", rel,
          [&] {
            make(m.RHS, {rows});
            make(m.ITREFY, {N});
            make(m.ITREFR, {N});
            make(m.ITRFAR, {N});
            make(m.ITRFDR, {N});
            // The factor is applied in 64 bits, so a large N does not overflow int: N 100 gives
            // 900 entries.
            make(m.IWW, {9 * int64_t{N}});
          },
          st)) {
    return;
  }
  // The length depends on N alone: N 100 gives 1007. DKEEP1 records it in 32 bits, which limits N
  // to about 214 million.
  const int64_t keep = 10 * int64_t{N} + 7;
  m.DKEEP1 = static_cast<int32_t>(keep);
  // The release step of this second request names IKEEP1 only, so it does not touch the six arrays
  // made above.
  request_arrays(
      run, "ALL_SIM1", [&] { m.IKEEP1.deallocate(); }, [&] { make(m.IKEEP1, {keep}); }, st);
}

void ALL_NEWTERR(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  m.NEWTERR_DIM = N;
  request_arrays(
      run, "ALL_NewtErr", [&] { m.NEWTERR.deallocate(); }, [&] { make(m.NEWTERR, {N}); }, st);
}

void ALLMCO1(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5B>();
  auto rel = [&] { release_all(m.LRW, m.ADR, m.ICN, m.ENT); };
  free_first(m.LRW.allocated(), rel);
  m.MCO = N;
  request_arrays(
      run, "ALLMCO", rel,
      [&] {
        make(m.LRW, {N});
        make(m.ADR, {N});
        make(m.ICN, {N});
        make(m.ENT, {N});
      },
      st);
}

void ALL_SMVLST(Run& run, int N, Status& st) {
  auto& m = run.mod<SMVLST0>();
  // Entries start at -1 rather than the usual zero, so an entry not yet filled can be told from
  // one holding 0.
  request_arrays(
      run, "ALL_SMVLST", [&] { m.SMVLST.deallocate(); }, [&] { make(m.SMVLST, {N}, -1); }, st);
}

void ALLSMR(Run& run, int N, Status& st) {
  auto& m = run.mod<SIMRES0>();
  m.DSMRES = N;
  request_arrays(
      run, "ALLSMR", [&] { m.SIMRES.deallocate(); }, [&] { make(m.SIMRES, {N}); }, st);
}

void QGALCP(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVCOMP>();
  auto rel = [&] { release_all(m.CPINT, m.CPREAL, m.CPCHAR, m.CPEACTOL, m.CPBACTOL); };
  // The letters "pd" are the actions this table takes, and CPINT stands for all five arrays in the
  // test for an existing table. MMNCP is set inside the make step, not before it.
  run_allocator(
      run, "QGALCP", action, "pd", m.CPINT.allocated(), 0, N, rel,
      [&] {
        m.MMNCP = N;
        make(m.CPINT, {11, N});
        make(m.CPREAL, {2, N});
        make(m.CPCHAR, {N});
        make(m.CPEACTOL, {N});
        make(m.CPBACTOL, {N});
      },
      st);
}

void ALLSMV(Run& run, char action, int N, Status& st) {
  Trace tr(run, "ALLSMV", st);
  auto& m = run.mod<QGSMVL>();
  // Action "p" makes a new store without saving any values; the growing path below is the one that
  // keeps them.
  if (action == 'p') {
    m.DSMVAL = N;
    request_arrays(
        run, tr, [&] { m.STMVAL.deallocate(); }, [&] { make(m.STMVAL, {N}); }, st);
    return;
  }
  // The store only grows. With DSMVAL 100, a "d" call for 80 changes nothing, and neither does an
  // action other than "p" or "d".
  if (action != 'd' || N <= m.DSMVAL) return;
  // Keep the first TPSMVL values (never more than the store holds).
  std::vector<int32_t> tmp;
  // The copy is taken before the store is touched, so a failure here leaves STMVAL and DSMVAL as
  // they were.
  if (!save_leading(m.STMVAL, m.TPSMVL, tmp)) {
    KVAERR(run, kStatNoMemory, st);
    return tr.fail();
  }
  // Freeing the old array before requesting the new one avoids holding both at once; only the
  // saved leading values take extra room meanwhile.
  m.STMVAL.deallocate();
  m.DSMVAL = N;
  if (!request_arrays(
          run, tr, [&] { m.STMVAL.deallocate(); }, [&] { make(m.STMVAL, {N}); }, st))
    return;
  // The saved values go back to the front and the rest stays zero: TPSMVL 40 and N 250 leave
  // positions 41 to 250 at zero.
  restore_leading(m.STMVAL, tmp);
}

void ALLRCMPS(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<PSIMMOD2>();
  allocate_pool(run, "ALLRCMPS", action, "pd?", m.RCMEMPS, m.DRCMEMPS, N, true, st);
}

void ALLICMPS(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<PSIMMOD2>();
  allocate_pool(run, "ALLICMPS", action, "pd?", m.ICMEMPS, m.DICMEMPS, N, true, st);
}

void ALLMNZ(Run& run, char action, int N1, int N2, Status& st) {
  Trace tr(run, "ALLMNZ", st);
  // N2 is passed twice, so EQCOL gets the same length as EQCOEF.
  ALLMNZ2(run, action, N1, N2, N2, st);
}

void ALLMNZ2(Run& run, char action, int N1, int N2, int N3, Status& st) {
  Trace tr(run, "ALLMNZ2", st);
  auto& m = run.mod<QGMNZ>();
  auto rel = [&] { release_all(m.EQROW, m.EQCOL, m.EQCOEF); };
  if (action == 'd' || action == 'e') {
    // The arrays are freed before the sizes are checked, so with "d" or "e" the old contents are
    // gone even when a check below fails. Action "p" frees nothing here.
    rel();
  } else if (action != 'p') {
    return tr.internal("E-Unexpected ACTION");
  }
  // EQROW may not be longer than EQCOEF; equal sizes pass. N3 has no such tie and need only be
  // nonnegative.
  if (N1 > N2) {
    return tr.internal("E-MMNZ/MMNZ1 problem");
  }
  if (N3 < 0) {
    return tr.fail("E-Negative integer not allowed here");
  }
  const std::string act(1, action);
  KVTOG(run, 't', 0, "(ALLMNZ2 - ACTION=\"%s\", N1=%i, N2=%i, N3=%t, MNZNOX is FALSE)", "\\x",
        "\\x", act, std::to_string(N3), " ", N1, N2, 0.0f, 0.0f, st);
  if (st.error()) return;
  // Growth factors in the order they are tried. Action "e" starts at 1.2 and works down; the
  // others go straight to the last, which asks for the plain sizes.
  const float factors[4] = {1.2f, 1.1f, 1.05f, 1.0f};
  auto sizes = [&](float f) {
    // The three sizes are set in the module before each attempt, so after a success they describe
    // the arrays that exist.
    m.MMNZ = static_cast<int32_t>(static_cast<float>(N1) * f);
    m.MMNZ1 = static_cast<int32_t>(static_cast<float>(N2) * f);
    m.MMNZ2 = static_cast<int32_t>(static_cast<float>(N3) * f);
  };
  auto trying = [&](Text fmt) {
    KVTOG(run, 't', 0, fmt, "\\x", "\\x", "ALLMNZ2", std::to_string(m.MMNZ2), " ", m.MMNZ, m.MMNZ1,
          0.0f, 0.0f, st);
  };
  // A request may fail after one or two arrays have been made. Both exceptions therefore lead to
  // the common release, and the next attempt starts with nothing allocated.
  auto try_request = [&] {
    try {
      make(m.EQROW, {m.MMNZ});
      make(m.EQCOL, {m.MMNZ2});
      make(m.EQCOEF, {m.MMNZ1});
      return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    rel();
    return false;
  };
  for (int t = (action == 'e' ? 1 : 4); t <= 4; ++t) {
    const float f = factors[t - 1];
    sizes(f);
    trying("%t. Trying MMNZ=%i, MMNZ1=%i, MMNZ2=%t");
    if (st.error()) return;
    const bool ok = try_request();
    // A larger trial that fits is only a probe: it is freed and half its surplus is requested. If
    // 1.2 fails and 1.1 fits, an N1 of 1000000 ends at a factor of 1.05, or 1050000 entries.
    if (ok && t < 4) {
      rel();
      const float g = (f + 1.0f) * 0.5f;
      sizes(g);
      trying("%t. Trying (to be used) MMNZ=%i, MMNZ1=%i, MMNZ2=%t");
      if (st.error()) return;
      if (!try_request()) {
        KVTO(run, "\\n ** Reallocation failed.", st);
        if (st.error()) return;
        KVAERR(run, kStatNoMemory, st);
        return tr.fail();
      }
    }
    if (ok) {
      if (action != 'p') {
        KVTOG(run, 't', 0, "(Reallocated MMNZ=%i, MMNZ1=%i, MMNZ2=%t)", "\\x", "\\x",
              std::to_string(m.MMNZ2), " ", " ", m.MMNZ, m.MMNZ1, 0.0f, 0.0f, st);
        if (st.error()) return;
      }
      break;
    }
    // The plain sizes are the last resort, so failing here is an error; a failure at an earlier
    // factor only reports and moves on to the next smaller one.
    if (t == 4) {
      KVAERR(run, kStatNoMemory, st);
      return tr.fail();
    }
    KVTO1(run, "(%t - TRY %i did not work)", "ALLMNZ2", t, st);
    if (st.error()) return;
  }
  // MMNZ48 is the last position that EQROW and EQCOEF share, and MINMMNZ the last one all three
  // arrays share. Sizes 100, 150 and 80 give 100 and 80.
  m.MMNZ48 = std::min(m.MMNZ, m.MMNZ1);
  m.MINMMNZ = std::min({m.MMNZ, m.MMNZ1, m.MMNZ2});
}

void DALLMV(Run& run, Status&) {
  auto& m = run.mod<RVINC5>();
  // MVMAXP stands for the six arrays that ALLMV makes together, so a call with none allocated does
  // nothing. DIMMV keeps its value.
  if (m.MVMAXP.allocated()) release_all(m.MVMAXP, m.MVMAXC, m.MVMEAP, m.MVMEAC, m.MVSINT, m.MVXTPC);
}

void DALL_MSTSOL(Run& run, Status&) {
  auto& m = run.mod<RVINC5>();
  if (m.MSTSOL.allocated()) m.MSTSOL.deallocate();
  // The extent is cleared whether or not the array existed, so a zero here goes with an absent
  // MSTSOL.
  m.DIM1_MSTSOL = 0;
}

}  // namespace kv
