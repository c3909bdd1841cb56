// Writes the sample image that the run script programs: a deterministic pseudo-random pattern,
// so that a byte landing at the wrong address, a dropped packet or a swapped pair of packets all
// show up in the verify pass. Usage: varnel_sample_image FILE [SIZE]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FILE [SIZE]\n", argv[0]);
    return 2;
  }
  char* end = nullptr;
  const unsigned long size = argc == 3 ? std::strtoul(argv[2], &end, 0) : 64 * 1024;
  if (argc == 3 && (end == argv[2] || *end != '\0')) {
    std::fprintf(stderr, "%s: bad size '%s'\n", argv[0], argv[2]);
    return 2;
  }
  std::vector<char> image(size);
  std::uint32_t state = 0x2545F491;  // xorshift32
  for (char& byte : image) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state >> 24);
  }
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(image.data(), static_cast<std::streamsize>(image.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
