// The entry of every test program. The locale is the environment's, every category of it, numbers
// included: the app keeps its numbers in "C" but must not depend on that, so a run under a comma
// decimal mark (LC_ALL=de_DE.UTF-8) shows any conversion that would read or write "0,5".
#include <gmock/gmock.h>

#include <clocale>

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
