#include <cstdio>

int main() {
  std::puts("Solenix demo");
  return 0;
}
