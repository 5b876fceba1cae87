// rpk: adds files to an archive, lists it, tests it or extracts it.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "formats/archive.h"
#include "formats/packer.h"
#include "tools/lib/tool_cli.h"

namespace {

// Checks the command word and argument count, then takes one of three paths: add and add_list
// write an archive, read_back lists, tests or extracts one. The archive functions return a
// message, null for success; fail prints it to stderr and gives exit status 1, while bad arguments
// leave through usage_error. While a directory is read, report_damage collects texts in the shared
// damage vector, and read_back prints them before it goes on to the members.
const char tool[] = "rpk";

const char usage_text[] =
    "Usage: rpk a ARCHIVE [-mN] [-s] PATTERN...  add the files each pattern matches\n"
    "                                           (-m0 stored, -m1 run-length, -m2 LZW, -m3 Huffman,\n"
    "                                            -m4 the smallest of all, the default; -s subdirectories)\n"
    "       rpk @LISTFILE ARCHIVE               add the files a list file names\n"
    "       rpk l ARCHIVE                       list the members\n"
    "       rpk t ARCHIVE                       test: unpack every member, write nothing\n"
    "       rpk x ARCHIVE                       extract every member into the current directory\n"
    "                                           (each under its stored path)\n"
    "       rpk --help | --version\n"
    "\n"
    "A list file holds words separated by white space: the first word is a title and\n"
    "is ignored; then come pairs of a METHOD and a PATTERN. METHOD is a number 0 to 4\n"
    "as for -m (any other word means 4); PATTERN is a file name or a wildcard pattern\n"
    "without white space, relative to the current directory. Example:\n"
    "  content\n"
    "  4 pics/*.dif\n"
    "  0 tv.pal\n"
    "Every pattern must match at least one file. A failed add leaves the archive as it was.\n"
    "An archive holds at most 4000 members, a member at most 256 MiB.\n";
// Shifts bind tighter than ==, so the second half compares with 256 * 1048576 = 268435456 bytes.
// Change usage_text together with either limit.
static_assert(archive_member_limit == 4000 && archive_member_size_limit == 256u << 20, "the usage names the limits");

int usage_error(const std::string& message) { return tool_usage_error(tool, message); }

// The message for an argument that is not what the command takes.
std::string not_expected(const char* arg)
{
    return std::string(arg[0] == '-' ? "unknown option '" : "unexpected argument '") + arg + "'";
}

// Prints the message, which names what it concerns already or is about subject.
int fail(const char* message, const char* subject = nullptr)
{
    // Buffered listing or progress text must come out first, or the error could appear ahead of it
    // on the same terminal.
    std::fflush(stdout);
    if (subject != nullptr) message = failure_text(subject, message);
    const size_t length = std::strlen(message);
    // One trailing newline is dropped because the format adds its own; the length test keeps an
    // empty message from being read at index -1.
    std::fprintf(stderr, "rpk: %.*s\n", static_cast<int>(length != 0 && message[length - 1] == '\n' ? length - 1 : length), message);
    return 1;
}

// An add interrupted by a signal leaves no temporary archive behind (the old
// archive is untouched until the finished new one is renamed over it).
void interrupted(int signal_number)
{
    archive_remove_pending();
    // The default action is back before the raise, so the signal ends the process instead of
    // calling this handler again, and the parent sees a death by signal.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void remove_pending_on_signals()
{
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal_number, interrupted);
}

// Options and patterns may be mixed, since the archive is written once after the loop: the last -m
// counts for every pattern, those before it too. main has checked that argv[3] exists.
int add(int argc, char** argv)
{
    const char* archive = argv[2];
    int method = method_smallest;
    int recurse = 0;
    std::vector<const char*> patterns;
    bool options = true;
    for (int i = 3; i < argc; ++i) {
        const char* arg = argv[i];
        // After this word everything is a pattern, which a path such as /mnt/a needs, as /m would
        // otherwise be read as the method option.
        if (options && std::strcmp(arg, "--") == 0) {
            options = false;
        } else if (options && (arg[0] == '-' || arg[0] == '/') && (arg[1] == 'm' || arg[1] == 'M')) {
            // A bare -m stops at the first test, its terminator being below '0', so arg[3] is not
            // read past the end; -m12 fails on arg[3].
            if (arg[2] < '0' || arg[2] > '4' || arg[3] != 0)
                return usage_error(std::string("the method of '") + arg + "' must be -m0 to -m4");
            method = arg[2] - '0';
        } else if (options && (arg[0] == '-' || arg[0] == '/') && (arg[1] == 's' || arg[1] == 'S') && arg[2] == 0) {
            recurse = 1;
        } else if (options && arg[0] == '-') {
            return usage_error(not_expected(arg));
        } else {
            patterns.push_back(arg);
        }
    }
    if (patterns.empty()) return usage_error("a needs at least one pattern");
    remove_pending_on_signals();
    const char* message = archive_add_files(archive, patterns.data(), static_cast<int>(patterns.size()), recurse, method, 1);
    return message != nullptr ? fail(message) : 0;
}

int add_list(const char* list_file, const char* archive)
{
    remove_pending_on_signals();
    const char* message = archive_add_list(archive, list_file, 1);
    return message != nullptr ? fail(message) : 0;
}

// Damage found while reading the directory, told once its line is done.
std::vector<std::string> damage;

// to is exclusive: 100 and 150 print as bytes 100 to 149. A negative to means the member limit was
// reached rather than damage. The text is stored as a std::string, since the local buffer ends
// with the call.
void report_damage(int64_t from, int64_t to)
{
    char text[160];
    if (to < 0)
        std::snprintf(text, sizeof text, "the members from byte %lld on are past the limit of %d and not read",
                      static_cast<long long>(from), archive_member_limit);
    else
        std::snprintf(text, sizeof text, "bytes %lld to %lld hold no whole member (%s)", static_cast<long long>(from),
                      static_cast<long long>(to - 1), msg_corrupt);
    damage.push_back(text);
}

void report_member(const ArchiveEntry* entry, const char* message)
{
    std::printf("\n");   // ends the progress line the failed member left open
    fail(message, entry->full_path);
}

// Lists, tests or extracts. A damaged archive still gives every member that
// is whole; each stretch of damage and each member that fails is reported,
// and the status is 1.
int read_back(char command, const char* archive)
{
    std::error_code error;
    // symlink_status does not follow a link, so a dangling one counts as present and is left for
    // the read to deal with.
    if (!std::filesystem::exists(std::filesystem::symlink_status(archive, error))) return fail(msg_rpk_not_found, archive);
    const bool verbose = command != 'l';
    if (verbose) std::printf("Checking Files into %s...", archive);
    ArchiveHandle directory;
    archive_errno = 0;
    const char* message = archive_read_salvaged(archive, &directory, report_damage);
    // Compares pointers, not text, so archive_read_salvaged must hand back these very message
    // objects for the salvaged members to be used.
    const bool salvaged = message == msg_corrupt || message == msg_too_many_members;
    if (verbose) {
        if (message != nullptr) std::puts("Error(s) Found!\n");
        else std::printf("Total %d Files\n", list_count(&directory));
    }
    if (message != nullptr && !salvaged) {
        archive_close(&directory);
        return fail(message, archive);
    }
    for (const std::string& text : damage) fail(text.c_str(), archive);
    int status = salvaged ? 1 : 0;
    if (command == 'l') archive_list(&directory);
    if (command != 'l') {
        message = archive_extract_all(archive, &directory, 1, command == 'x', report_member);
        // Members that fail along the way are reported through report_member; the message itself
        // is printed only in the two cases below.
        if (message != nullptr) status = 1;
        // A member refused before anything was written: the cursor rests on it.
        if (message != nullptr && directory.cursor != nullptr) {
            std::printf("\n");
            const auto* entry = static_cast<const ArchiveEntry*>(directory.cursor->data);
            fail(message, entry->full_path);
        } else if (message == msg_unable_to_open) {
            fail(message, archive);
        }
    }
    archive_close(&directory);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage_error("no command given");
    const std::string command = argv[1];
    if (tool_info_option(tool, command, usage_text)) return 0;
    if (command.size() > 1 && command[0] == '@') {
        if (argc != 3) return usage_error("@LISTFILE takes one archive");
        return add_list(argv[1] + 1, argv[2]);
    }
    // The size test comes first because strchr also finds the terminating null, which would let an
    // empty word through.
    if (command.size() != 1 || std::strchr("aAlLtTxX", command[0]) == nullptr)
        return usage_error(command[0] == '-' ? not_expected(argv[1]) : "unknown command '" + command + "'");
    if (argc < 3) return usage_error(command + " needs an archive");
    if (command[0] == 'a' || command[0] == 'A') return argc >= 4 ? add(argc, argv) : usage_error("a needs at least one pattern");
    if (argc != 3) return usage_error(not_expected(argv[3]));
    // Setting bit 0x20 lowers an ASCII letter, 'X' 0x58 to 'x' 0x78; read_back compares with
    // lower-case letters.
    return read_back(static_cast<char>(command[0] | 0x20), argv[2]);
}
