// Runs a fuzz target once over every file of the folders (or the files)
// given, in the order of their names, without libFuzzer: the sanitizer suite
// builds each target with this driver and replays its corpus, so that a
// parser or writer change that breaks on a kept input fails there. When an
// input brings the process down (a sanitizer's report, abort, an exception
// that escaped), its file is named last.

#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// The input being run, as a line for standard error.
std::string running;

void nameTheInput()
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, running.data(), running.size());
}

// abort(), and so also an exception that escaped: the input, then the
// signal's own end.
void onAbort(int signal)
{
    nameTheInput();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::vector<std::filesystem::path> inputsOf(const char *argument)
{
    const std::filesystem::path path(argument);
    std::vector<std::filesystem::path> inputs;
    if (!std::filesystem::is_directory(path))
        return {path};
    for (const auto &entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file())
            inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s folder-or-file...\n", argv[0]);
        return 2;
    }
    __sanitizer_set_death_callback(nameTheInput);
    std::signal(SIGABRT, onAbort);
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (!std::filesystem::exists(argv[i], error)) {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            return 2;
        }
        for (const std::filesystem::path &input : inputsOf(argv[i])) {
            std::ifstream file(input, std::ios::binary);
            if (!file) {
                std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
                return 2;
            }
            const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            running = "while running " + input.string() + "\n";
            // libFuzzer never hands over a null pointer, even for no bytes
            static const uint8_t none = 0;
            LLVMFuzzerTestOneInput(bytes.empty() ? &none : reinterpret_cast<const uint8_t *>(bytes.data()),
                                   bytes.size());
            ++count;
        }
    }
    std::printf("%zu inputs ran\n", count);
    return 0;
}
