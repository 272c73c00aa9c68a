// Fetches one large file from a loopback FTP server with the updater's
// client and with curl, alternately, and prints the throughput of each, their
// ratio and the client's peak memory growth. curl runs twice per round: into
// /dev/null (no memory to fill) and into a file in memory (/dev/shm), which
// like the client has to obtain fresh pages for every byte.
//   usage: ftp_download_bench [MiB] [rounds]     (defaults: 256, 5)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ftp_test_server.h"
#include "oro/updater/ftp_client.h"

namespace {

using Clock = std::chrono::steady_clock;

// A figure from /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
  }
  return -1;
}

// Restarts the peak figure so that it covers what follows only.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

class ScratchFolder {
 public:
  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/oro-ftp-bench-XXXXXX";
    if (mkdtemp(templ.data())) path_ = templ;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

bool WriteBigFile(const std::string& path, std::size_t mib) {
  std::vector<char> block(1 << 20);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::ofstream out(path, std::ios::binary);
  for (std::size_t i = 0; i < mib && out; ++i) {
    block[0] = static_cast<char>(i);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  return static_cast<bool>(out);
}

// The client's own diagnostics would drown the figures.
class QuietStdout {
 public:
  QuietStdout() : saved_(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    close(null_fd);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

struct Run {
  double seconds = 0;
  bool ok = false;
  long peak_growth_kib = 0;
  long page_faults = 0;
};

long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

Run ClientRun(int port, std::size_t expected) {
  Run r;
  std::unique_ptr<std::uint8_t[]> data;
  std::int32_t size = 0;
  const long before = StatusKiB("VmRSS");
  ResetPeak();
  const long faults = MinorFaults();
  const auto start = Clock::now();
  int result;
  {
    QuietStdout quiet;
    result =
        oro::updater::FtpDownloadToMemory("127.0.0.1", "kit", "secret", "big.bin", data, size, nullptr, nullptr, port);
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.peak_growth_kib = StatusKiB("VmHWM") - before;
  r.page_faults = MinorFaults() - faults;
  r.ok = result == 1 && static_cast<std::size_t>(size) == expected;
  if (!r.ok) std::fprintf(stderr, "client download failed: %d (%s)\n", result, oro::updater::FtpResultText(result));
  return r;
}

Run CurlRun(int port, const std::string& output) {
  Run r;
  const std::string url = "ftp://kit:secret@127.0.0.1:" + std::to_string(port) + "/big.bin";
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("curl", "curl", "--silent", "--show-error", "--output", output.c_str(), url.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (output != "/dev/null") std::remove(output.c_str());
  if (!r.ok) std::fprintf(stderr, "curl failed (status %d)\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string why = oro::test::LoopbackFtpServer::Unavailable();
  if (!why.empty()) {
    std::printf("ftp_download_bench: skipped: %s\n", why.c_str());
    return 0;
  }
  if (std::system("curl --version >/dev/null 2>&1") != 0) {
    std::printf("ftp_download_bench: skipped: curl is missing (install curl)\n");
    return 0;
  }
  ScratchFolder folder;
  if (folder.Path().empty() || !WriteBigFile(folder.Path() + "/big.bin", mib)) {
    std::fprintf(stderr, "ftp_download_bench: cannot write the %zu MiB test file\n", mib);
    return 1;
  }
  oro::test::LoopbackFtpServer server(folder.Path(), {});
  if (server.Port() == 0) {
    std::fprintf(stderr, "ftp_download_bench: the FTP server did not start\n");
    return 1;
  }
  const std::size_t bytes = mib << 20;
  const std::string in_memory = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : folder.Path().c_str()) +
                                "/oro-ftp-bench-" + std::to_string(getpid()) + ".bin";
  // A first small download brings in the code and libraries once, so the
  // peak figure shows the transfer alone.
  oro::test::LoopbackFtpServer warm_server(folder.Path(), {});
  {
    std::ofstream(folder.Path() + "/warm.bin") << "warm";
    std::unique_ptr<std::uint8_t[]> data;
    std::int32_t size = 0;
    QuietStdout quiet;
    oro::updater::FtpDownloadToMemory("127.0.0.1", "kit", "secret", "warm.bin", data, size, nullptr, nullptr,
                                      warm_server.Port());
  }
  double best_client = 1e9, best_null = 1e9, best_memory = 1e9;
  long peak = 0;
  for (int i = 0; i < rounds; ++i) {
    const Run c = ClientRun(server.Port(), bytes);
    const Run n = CurlRun(server.Port(), "/dev/null");
    const Run m = CurlRun(server.Port(), in_memory);
    if (!c.ok || !n.ok || !m.ok) return 1;
    best_client = std::min(best_client, c.seconds);
    best_null = std::min(best_null, n.seconds);
    best_memory = std::min(best_memory, m.seconds);
    peak = std::max(peak, c.peak_growth_kib);
    std::printf("round %d: client %.3f s (%ld page faults), curl to /dev/null %.3f s, curl to memory %.3f s\n", i + 1,
                c.seconds, c.page_faults, n.seconds, m.seconds);
  }
  const double client = static_cast<double>(mib) / best_client;
  const double to_null = static_cast<double>(mib) / best_null;
  const double to_memory = static_cast<double>(mib) / best_memory;
  const long budget = static_cast<long>(mib) * 1024 + 64;
  std::printf("file                   %zu MiB, best of %d rounds\n", mib, rounds);
  std::printf("client (into memory)   %.1f MiB/s\n", client);
  std::printf("curl into /dev/null    %.1f MiB/s   ratio %.2f (target 0.90: %s)\n", to_null, client / to_null,
              client / to_null >= 0.9 ? "met" : "NOT met");
  std::printf("curl into memory       %.1f MiB/s   ratio %.2f (target 0.90: %s)\n", to_memory, client / to_memory,
              client / to_memory >= 0.9 ? "met" : "NOT met");
  std::printf("client peak growth     %ld KiB (file + 64 KiB = %ld KiB: %s)\n", peak, budget,
              peak <= budget ? "met" : "NOT met");
  return 0;
}
