// Runs a fuzzer's LLVMFuzzerTestOneInput once on every file of the folders (or files) on its command line, in name
// order, without libFuzzer: the ordinary build and the sanitizer build test the corpus this way with any compiler.
// A violated check aborts in the fuzzer itself; the file in work is named first so that the failure says which.
// An empty or missing corpus is a failure too: a corpus that moved must not make the test pass silently.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t groesse);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool lies(const std::filesystem::path& pfad, std::vector<char>& inhalt)
{
    std::ifstream datei(pfad, std::ios::binary);
    if (!datei)
        return false;
    inhalt.assign(std::istreambuf_iterator<char>(datei), std::istreambuf_iterator<char>());
    return !datei.bad();
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> dateien;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path ort(argv[i]);
        std::error_code fehler;
        if (std::filesystem::is_directory(ort, fehler)) {
            for (const auto& eintrag : std::filesystem::directory_iterator(ort, fehler))
                if (eintrag.is_regular_file())
                    dateien.push_back(eintrag.path());
        } else if (std::filesystem::is_regular_file(ort, fehler)) {
            dateien.push_back(ort);
        }
        if (fehler) {
            std::fprintf(stderr, "%s: %s\n", argv[i], fehler.message().c_str());
            return 1;
        }
    }
    if (dateien.empty()) {
        std::fprintf(stderr, "Keine Eingabe gefunden: Aufruf %s ORDNER|DATEI …\n", argv[0]);
        return 1;
    }
    std::sort(dateien.begin(), dateien.end());
    std::vector<char> inhalt;
    for (const auto& pfad : dateien) {
        std::fprintf(stderr, "%s\n", pfad.c_str());
        if (!lies(pfad, inhalt)) {
            std::fprintf(stderr, "nicht lesbar: %s\n", pfad.c_str());
            return 1;
        }
        // A copy of exactly the file's size on the heap, so that a read past the input's end is one past a block
        // the address checks know.
        const std::size_t groesse = inhalt.size();
        const auto eingabe = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(groesse, 1));
        std::copy(inhalt.begin(), inhalt.end(), eingabe.get());
        LLVMFuzzerTestOneInput(eingabe.get(), groesse);
    }
    return 0;
}
