// parvose8: the console program. The main-program frame lives in the library.
#include <cstdio>

int main() {
  std::puts(" (The program has completed without error.)");
  return 0;
}
