// Runs a fuzz target once over every file of the folders (or the files)
// given, in the order of their names, without libFuzzer: the sanitizer suite
// builds each target with this driver and replays its corpus, so that a
// parser or writer change that breaks on a kept input fails there. When an
// input brings the process down (a sanitizer's report, abort, an exception
// that escaped), its file is named last. As libFuzzer does, each input is
// handed over in a buffer of exactly its size, so that a read past its end
// is caught at every size, and with leak detection on (ASAN_OPTIONS
// detect_leaks=1) memory an input leaves unreachable is reported after it,
// with its name.

#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// The input being run, as a line for standard error. A plain array: the
// sanitizers report (and call nameTheInput) after every object with a
// destructor is gone, the leak checker at the very end.
char running[4096];
size_t runningLength = 0;

void setRunning(const char *what, const char *name)
{
    const int length = std::snprintf(running, sizeof running, "%s%s\n", what, name);
    runningLength = length < 0 ? 0 : std::min(size_t(length), sizeof running - 1);
}

void nameTheInput()
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, running, runningLength);
}

// abort(), and so also an exception that escaped: the input, then the
// signal's own end.
void onAbort(int signal)
{
    nameTheInput();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The bytes of a file in a buffer of exactly their number (none for no
// bytes: a pointer of its own all the same, as libFuzzer gives); false when
// it cannot be read.
bool readInput(const std::filesystem::path &input, std::unique_ptr<uint8_t[]> &bytes, size_t &size)
{
    std::error_code error;
    size = size_t(std::filesystem::file_size(input, error));
    std::ifstream file(input, std::ios::binary);
    if (error || !file)
        return false;
    bytes.reset(new uint8_t[size]);
    return bool(file.read(reinterpret_cast<char *>(bytes.get()), std::streamsize(size)))
        && file.peek() == std::ifstream::traits_type::eof();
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
            std::unique_ptr<uint8_t[]> bytes;
            size_t size = 0;
            if (!readInput(input, bytes, size)) {
                std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
                return 2;
            }
            setRunning("while running ", input.c_str());
            LLVMFuzzerTestOneInput(bytes.get(), size);
            bytes.reset();
            // nothing when leak detection is off
            if (__lsan_do_recoverable_leak_check() != 0) {
                nameTheInput();
                // without the leak checker's second report at the end
                std::_Exit(1);
            }
            ++count;
        }
    }
    setRunning("after every input ran", "");
    std::printf("%zu inputs ran\n", count);
    return 0;
}
