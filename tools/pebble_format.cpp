// pebble-format: lays content files out in the canonical layout
// (docs/content-layout.md), in place, or with --check only says which files
// are not in it. With no files it lays out standard input to standard output.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/content_layout.h"

namespace {

// Each named file is read whole, passed through pb::layOutContent and compared with the result
// byte for byte, and only a difference leads to a rewrite or, with --check, a report. main parses
// all the arguments before it touches a file, then hands the files one by one to formatFile and
// turns the outcomes into the exit status. Standard input takes a shorter path inside main with
// the same layout call. Results go to standard output and errors to standard error.
constexpr const char* kUsage =
    "usage: pebble-format [--check] [FILE...]\n"
    "Lays content files out in the canonical layout (docs/content-layout.md).\n"
    "  FILE...   rewritten in place when not in the layout; with none, standard input\n"
    "            is laid out to standard output\n"
    "  --check   change nothing: print each file not in the layout with its first\n"
    "            differing line, and exit 1 if there is any\n";

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return s.str();
}

// Writes next to the file and renames over it, so an interrupted run never
// leaves half a file.
bool writeFile(const std::string& path, const std::string& text) {
    // The same directory keeps both names on one filesystem, which a rename needs to replace the
    // file in one step.
    std::string temporary = path + ".pebble-format-tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, so a write that fails only then, as on a full disk, still
        // shows in the stream's state tested next.
        out.close();
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) std::filesystem::remove(temporary, ec);
    return !ec;
}

// The line of `text` that starts at `start`, and whether a line break ends it.
std::string_view lineOf(std::string_view text, size_t start, bool& more) {
    // `start` must not lie past the end of `text`, or substr throws; the last line may lack a
    // break and then runs to the end.
    size_t end = text.find('\n', start);
    more = end != std::string_view::npos;
    return text.substr(start, more ? end - start : std::string_view::npos);
}

// Says where `found` first differs from `expected`, by line.
std::string firstDifference(std::string_view found, std::string_view expected) {
    size_t i = 0, lineStart = 0, line = 1;
    // Stops at the first differing byte or at the end of the shorter text, with lineStart at the
    // head of that line. For "a\nb\n" against "a\nc\n" it stops at i = 3 with lineStart = 2 and
    // line = 2.
    for (; i < found.size() && i < expected.size() && found[i] == expected[i]; ++i) {
        if (found[i] == '\n') {
            lineStart = i + 1;
            ++line;
        }
    }
    bool foundMore = false, expectedMore = false;
    // When one text ends right after a line break, lineStart equals its size and no line is left
    // there to cut out.
    std::string_view a = lineStart < found.size() ? lineOf(found, lineStart, foundMore) : std::string_view();
    std::string_view b =
        lineStart < expected.size() ? lineOf(expected, lineStart, expectedMore) : std::string_view();
    std::string where = std::to_string(line) + ": ";
    // Equal lines mean that only the ending differs: "a\nb" against "a\nb\n" gives "b" twice, and
    // quoting both would show nothing.
    if (a == b) return where + "the file must end with exactly one line break";
    auto show = [](std::string_view s, bool exists) {
        return exists ? std::string("`").append(s).append("`") : std::string("(end of the file)");
    };
    return where + "not in the layout\n    is:        " + show(a, lineStart < found.size()) +
           "\n    should be: " + show(b, lineStart < expected.size());
}

// InLayout also covers a file that has just been rewritten, so NotInLayout comes up only with
// --check.
enum class Outcome { InLayout, NotInLayout, Failed };

// Lays out one file, or with `check` only compares it with its layout.
Outcome formatFile(const std::string& path, bool check) {
    std::optional<std::string> text = readFile(path);
    if (!text) {
        std::cerr << path << ": cannot be read\n";
        return Outcome::Failed;
    }
    std::string error;
    std::optional<std::string> laidOut = pb::layOutContent(*text, error);
    if (!laidOut) {
        std::cerr << path << ": " << error << "\n";
        return Outcome::Failed;
    }
    // A file already in the layout is left untouched, so its modification time stays as it was.
    if (*laidOut == *text) return Outcome::InLayout;
    if (check) {
        // firstDifference starts with the line number, which makes the output read path:line:
        // message.
        std::cout << path << ":" << firstDifference(*text, *laidOut) << "\n";
        return Outcome::NotInLayout;
    }
    if (!writeFile(path, *laidOut)) {
        std::cerr << path << ": cannot be written\n";
        return Outcome::Failed;
    }
    std::cout << "laid out " << path << "\n";
    return Outcome::InLayout;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--check") {
            check = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg.starts_with("-")) {
            // A lone "-" ends up here too, and a file whose name starts with a dash has to be
            // given as ./-name. No file has been changed yet, even if some were listed before the
            // bad option.
            std::cerr << "pebble-format: unknown option " << arg << "\n" << kUsage;
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        std::string error;
        std::optional<std::string> laidOut = pb::layOutContent(text, error);
        if (!laidOut) {
            std::cerr << "<stdin>: " << error << "\n";
            return 1;
        }
        // For standard input the exit status is the whole answer; no differing line is printed.
        if (check) return *laidOut == text ? 0 : 1;
        std::cout << *laidOut;
        return 0;
    }
    int notInLayout = 0, failed = 0;
    for (const std::string& f : files) {
        // A failure does not end the loop, so one run reports on every file given.
        Outcome o = formatFile(f, check);
        notInLayout += o == Outcome::NotInLayout;
        failed += o == Outcome::Failed;
    }
    if (notInLayout > 0) {
        std::cout << notInLayout << (notInLayout == 1 ? " file is" : " files are")
                  << " not in the layout; scripts/format-content lays them out\n";
    }
    // One file out of the layout and one failed among three give 2 > 0, hence 1; status 2 is kept
    // for a wrong option.
    return notInLayout + failed > 0 ? 1 : 0;
}
