// Feeds every file of the seed corpus folders (or single files) named on the command line to the
// fuzz target, as libFuzzer would, so the suite replays the corpus without libFuzzer. A fault in
// the target shows as a crash or a sanitizer report of this program.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int Replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int failures = 0;
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path where(argv[i]);
        if (std::filesystem::is_directory(where)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(where))
                if (entry.is_regular_file()) failures += Replay(entry.path()), ++replayed;
        } else {
            failures += Replay(where), ++replayed;
        }
    }
    if (replayed == 0) {
        std::fprintf(stderr, "no corpus file found\n");
        return 1;
    }
    std::printf("%zu inputs replayed\n", replayed);
    return failures == 0 ? 0 : 1;
}
