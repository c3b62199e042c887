// Time to write and to read a save record of 1,000 items with our codec,
// against the .NET serialiser under mono doing the same on this machine. The
// two take turns (a round of ours, a round of mono's, again and again) so a
// noisy machine slows both alike; each round gives the median of its runs and
// the figures are the medians of the rounds. Without mono, prints ours only.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_build.h"
#include "persistence/my_level_data.h"

namespace fs = std::filesystem;
using pb::MyLevelData;

namespace {

constexpr int kItems = 1000;
constexpr int kRuns = 200;  // a round
constexpr int kRounds = 15;

// The same record the C# side builds for its measurement.
MyLevelData items(int n) {
    MyLevelData d(n, n, n, n, n);
    const char* layers[] = {"Default", "Drag_Layer", "Character_Layer"};
    for (int i = 0; i < n; ++i) {
        d.arrayOfPositionsX[i] = float(i) * 0.25f;
        d.arrayOfPositionsY[i] = -float(i) * 0.5f;
        d.arrayOfLocalScaleX[i] = 1 + float(i % 7) * 0.1f;
        d.arrayOfBaseSortingOrder[i] = i * 35;
        d.arrayOfSortingLayerName[i] = layers[i % 3];
        d.arrayOfIsAllowToDrag[i] = i % 2 == 0;
        d.arrayOfActiveStatus[i] = i % 5 != 0;
        d.arrayOfGeneratorObjectUsed[i] = i % 4;
        d.arrayOfSwitcherObjectsUsed[i] = i % 3 == 0;
        d.arrayOfStateChangerObjectsUsed[i] = i % 6;
        d.arrayOfStructure[i] = {i, i / 2 - 1};
    }
    d.CameraX = 12.5f;
    return d;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Figures {
    double write = 0, read = 0;
    size_t bytes = 0;
};

// One round of ours: the median write and read of kRuns.
Figures oursRound(const MyLevelData& data) {
    std::vector<double> writes, reads;
    std::vector<uint8_t> bytes;
    for (int r = 0; r < kRuns; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        bytes = pb::writeMyLevelData(data);
        auto t1 = std::chrono::steady_clock::now();
        if (!pb::readMyLevelData(bytes)) std::abort();
        auto t2 = std::chrono::steady_clock::now();
        writes.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        reads.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    return {median(writes), median(reads), bytes.size()};
}

// The C# interop program running under mono in "serve" mode: a line to it
// asks for a round, a line back gives its medians.
class Mono {
public:
    bool start() {
        if (std::system("command -v mcs >/dev/null 2>&1 && command -v mono >/dev/null 2>&1") != 0)
            return false;
        dir_ = (fs::temp_directory_path() / "pebble-bench-XXXXXX").string();
        if (!mkdtemp(dir_.data())) return false;
        const fs::path source =
            fs::path(__FILE__).parent_path().parent_path() / "tests/persistence/interop/LevelDataInterop.cs";
        const std::string program = dir_ + "/LevelDataInterop.exe";
        if (std::system(
                ("mcs -nologo -out:'" + program + "' '" + source.string() + "' >/dev/null 2>&1").c_str()) !=
            0)
            return false;
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            std::string n = std::to_string(kItems), runs = std::to_string(kRuns);
            execlp("mono", "mono", program.c_str(), "serve", n.c_str(), runs.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        if (pid_ < 0) return false;
        in_ = fdopen(toChild[1], "w");
        out_ = fdopen(fromChild[0], "r");
        return in_ && out_;
    }
    bool round(Figures& f) {
        std::fputs("round\n", in_);
        std::fflush(in_);
        return std::fscanf(out_, "%lf %lf %zu", &f.write, &f.read, &f.bytes) == 3;
    }
    ~Mono() {
        if (in_) std::fclose(in_);
        if (out_) std::fclose(out_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

private:
    std::string dir_;
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    bench::printBuild("bench_serial");
    const MyLevelData data = items(kItems);
    Mono mono;
    bool withMono = !(argc > 1 && std::string(argv[1]) == "--ours-only") && mono.start();
    std::vector<double> ow, orr, mw, mr;
    size_t ourBytes = 0, monoBytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        Figures o = oursRound(data);
        ow.push_back(o.write), orr.push_back(o.read), ourBytes = o.bytes;
        Figures m;
        if (withMono && (withMono = mono.round(m)))
            mw.push_back(m.write), mr.push_back(m.read), monoBytes = m.bytes;
    }
    Figures ours{median(ow), median(orr), ourBytes};
    std::printf("save record of %d items (%zu bytes), medians of %d interleaved rounds of %d runs\n", kItems,
                ours.bytes, kRounds, kRuns);
    std::printf("  ours: write %8.2f us   read %8.2f us   write+read %8.2f us\n", ours.write, ours.read,
                ours.write + ours.read);
    if (!withMono || mw.empty()) {
        std::printf("  mono: not measured (needs mcs and mono: Debian packages mono-mcs and mono-runtime)\n");
        return 0;
    }
    Figures m{median(mw), median(mr), monoBytes};
    std::printf("  mono: write %8.2f us   read %8.2f us   write+read %8.2f us   (%zu bytes)\n", m.write,
                m.read, m.write + m.read, m.bytes);
    std::printf("  ratio mono/ours: write %.1fx   read %.1fx   write+read %.1fx (target at least 100x)\n",
                m.write / ours.write, m.read / ours.read, (m.write + m.read) / (ours.write + ours.read));
    return 0;
}
