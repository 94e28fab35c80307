// The threads a big formula's loops are shared among: the caller's and a
// small pool of workers, started when first asked for and joined at exit.
//
// A part run on a worker runs under the caller's floating-point control
// settings (x87 precision and rounding, SSE rounding and flush modes),
// starting with every exception flag clear; the flags it raises are raised
// on the caller's thread before run_parts returns, so that the checks after
// a formula see what they would see had the caller run every part.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kv::formula {

// At most this many threads share one formula's loops, in at most
// kPartsPerThread parts each.
inline constexpr int kMaxThreads = 8;
inline constexpr int kPartsPerThread = 4;

// The threads a formula's loops may be shared among: min(hardware threads,
// kMaxThreads), or the number set below.
int thread_count();

// Sets the number of threads (1: the caller's alone; 0: back to the
// default). For tests, which compare the shared loops with the caller's
// alone; not to be called while parts run.
void set_thread_count(int n);

// For tests of the default count's rules, a machine in place of this one:
// the processors the process may use, those its load leaves free, and
// whether a shared run its caller judges paid (in place of its timing; the
// run's work is given), so that what the rules do is judged by answers the
// scheduler cannot change. Null (the default): this machine. Not to be set
// while parts run; the machine must outlive its use.
struct TestMachine {
  int processors = 1;
  int free = 0;
  bool (*paid)(double work) = nullptr;
};
void set_test_machine(const TestMachine* m);

// Runs part(ctx, k) for k from 0 to n - 1 on up to thread_count()
// threads, and returns when all have ended: the calling thread and the
// workers woken for the run each take the next part not yet taken, so that
// a worker the machine wakes late (or holds up) holds up no part it has not
// taken, and the caller never waits for a worker that has none. The parts
// must touch only memory no other part writes. With the default
// count, the parts take no more threads than the caller's and one for each
// processor the machine's load leaves free, and a shared run that took
// longer than the caller's estimate of the parts alone (a machine whose
// processors are taken by others) makes the next few runs take the
// caller's thread alone (not the run that starts the workers: the caller
// may take its parts before they begin): those of them whose work (the
// elements times the steps of each, 0 where not known) is no more than the
// work of the run that lost, so that a small run's loss (workers woken
// from their sleep too late for it) keeps no bigger one from its threads.
void run_parts(int n, void (*part)(void* ctx, int k), void* ctx, double work = 0);

// Starts the workers a shared run would wake now, so that they are ready
// when the first shared run comes: for a caller that knows big formulas
// will follow, ahead of other work. The calling thread makes the first
// worker only, which makes the others; nothing else changes.
void start_threads();

// Takes into memory the pages of [from, to) not yet there before a shared
// run writes to them: one byte of each large page (2 MiB) whose first
// bytes in the range are not in memory, each page on one thread and the
// pages spread over the threads, so that parts that would write into one
// fresh page at once do not each make (and zero) a copy of it. The bytes
// keep their values. Nothing else may touch the range while it runs.
void take_fresh_pages(void* from, void* to);

// The work (elements times the steps of each) from which a formula's loops
// are shared among threads: below it, waking the workers would cost about
// what they save. (Formulas of 2^15 to 2^17 steps, 50 to 300 us on one
// thread, read arrays the shared formulas before them wrote on the other
// threads: on the caller alone they took longer than on the threads.)
inline constexpr double kSharedWork = 1 << 15;

// body(i0, i1) over runs of 0 to n - 1 that cover it in order: one run
// where the work is below kSharedWork, else up to kPartsPerThread runs for
// each thread, shared among them. The runs must write disjoint memory and
// read nothing another writes.
template <class F>
void in_runs(int64_t n, double work, F&& body) {
  const int threads = work >= kSharedWork ? thread_count() : 1;
  const int parts =
      static_cast<int>(std::min<int64_t>(n, threads > 1 ? kPartsPerThread * threads : 1));
  if (parts < 2) return body(int64_t{0}, n);
  struct Ctx {
    F* body;
    int64_t n;
    int parts;
  } c{&body, n, parts};
  run_parts(
      parts,
      [](void* p, int k) {
        const Ctx& x = *static_cast<const Ctx*>(p);
        (*x.body)(x.n * k / x.parts, x.n * (k + 1) / x.parts);
      },
      &c, work);
}

}  // namespace kv::formula
