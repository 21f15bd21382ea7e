// Time from process start to the first frame shown, for the tool and for a baseline (an
// empty Qt window, or the same controls in plain Qt), each started the same way on the same
// platform, in alternating launches. Usage:
//   startup_bench TOOL BASELINE [RUNS] [PLATFORM]   (PLATFORM: offscreen by default, or xcb)
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

double RunOnce(const char* program) {
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    char* argv[] = {const_cast<char*>(program), nullptr};
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", program);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not reach its first frame\n", program);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// What a row calls a program: its file name without the benchmark's prefix, so that
// startup_gb2unicode is "gb2unicode" and startup_empty "empty".
std::string Label(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::string prefix = "startup_";
    if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
    return name;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench TOOL BASELINE [RUNS] [PLATFORM]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 30;
    const std::string platform = argc > 4 ? argv[4] : "offscreen";
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    RunOnce(argv[1]);  // warm the page cache and the font cache
    RunOnce(argv[2]);
    std::vector<double> tool, empty;
    for (int i = 0; i < runs; ++i) {  // interleaved, so both see the same machine
        tool.push_back(RunOnce(argv[1]));
        empty.push_back(RunOnce(argv[2]));
    }
    const double t = Median(tool), e = Median(empty);
    std::printf("start-up to first frame (%s, median of %d): %s %.1f ms, %s %.1f ms, ratio %.2f\n",
                platform.c_str(), runs, Label(argv[1]).c_str(), t, Label(argv[2]).c_str(), e,
                t / e);
    return 0;
}
