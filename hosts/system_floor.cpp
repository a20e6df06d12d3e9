// What the executable needs of the C library kept to what older systems have.
//
// The C++ run-time linked into the executable carries std::random_device, whose library code
// asks for arc4random, new in the C library of 2022 (glibc 2.36): its mere presence would keep
// the program off every older system, though the program never makes a random_device. This
// definition takes its place, from getentropy (glibc 2.25), so the executable asks for nothing
// newer than the oldest systems it is built for.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

extern "C" std::uint32_t arc4random() {
  std::uint32_t value = 0;
  // The system's entropy cannot fail for four bytes on any kernel the program runs on; if it
  // does, there is nothing sound to give.
  if (::getentropy(&value, sizeof value) != 0) std::abort();
  return value;
}
