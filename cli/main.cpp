// velmora-cli: the headless face of Velmora.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "message/file_access.h"

using namespace velmora;

namespace {

// The end of every command: what it wrote to standard output is written out, and the output
// closed; where that fails, output was lost and the run fails, whatever the command made of
// it (a report cut short on a full disk must not pass).
int EndOutput(message::tDescriptorBuffer& output, int code) {
  int error = output.Flush();
  // A standard output closed from the start is no loss when nothing was written to it.
  if (::close(STDOUT_FILENO) != 0 && errno != EBADF && error == 0) error = errno;
  if (error == 0) return code;
  std::cerr << "velmora-cli: cannot write standard output: " << std::strerror(error) << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Every command writes std::cout through this buffer, which keeps its first failure.
  message::tDescriptorBuffer output(STDOUT_FILENO);
  std::streambuf* const standard = std::cout.rdbuf(&output);
  const int code = cli::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout, std::cerr);
  std::cout.rdbuf(standard);
  return EndOutput(output, code);
}
