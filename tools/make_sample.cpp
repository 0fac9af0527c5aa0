// Writes a synthetic savegame.dbs and equiplis.dat into a folder and prints
// the name to type at the prompt.
#include <cstdio>

#include "tools/sample.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: keldoran_make_sample FOLDER\n", stderr);
    return 2;
  }
  keldoran::sample::Options options;
  if (!keldoran::sample::WriteSample(argv[1], options)) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%s\n", options.members[0].name.c_str());
  return 0;
}
