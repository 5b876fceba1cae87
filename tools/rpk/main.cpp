// rpk: adds files to an archive, lists it, tests it or extracts it.
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/archive.h"
#include "formats/packer.h"

namespace {

const char usage_text[] =
    "Usage: rpk a ARCHIVE [-mN] [-s] PATTERN...  add the files each pattern matches\n"
    "                                           (-m0 stored, -m1 run-length, -m2 LZW, -m3 Huffman,\n"
    "                                            -m4 the smallest of all, the default; -s subdirectories)\n"
    "       rpk @LISTFILE ARCHIVE               add the files a list file names\n"
    "       rpk l ARCHIVE                       list the members\n"
    "       rpk t ARCHIVE                       test: unpack every member, write nothing\n"
    "       rpk x ARCHIVE                       extract every member into the current directory\n";

int usage(FILE* to, int status)
{
    std::fputs(usage_text, to);
    return status;
}

int fail(const char* message)
{
    std::fflush(stdout);
    const size_t length = std::strlen(message);
    std::fprintf(stderr, "%s%s", message, length != 0 && message[length - 1] == '\n' ? "" : "\n");
    return 1;
}

int add(int argc, char** argv)
{
    const char* archive = argv[2];
    int method = method_smallest;
    int recurse = 0;
    std::vector<const char*> patterns;
    bool options = true;
    for (int i = 3; i < argc; ++i) {
        const char* arg = argv[i];
        if (options && std::strcmp(arg, "--") == 0) {
            options = false;
        } else if (options && (arg[0] == '-' || arg[0] == '/') && (arg[1] == 'm' || arg[1] == 'M')) {
            if (arg[2] < '0' || arg[2] > '4' || arg[3] != 0) return usage(stderr, 1);
            method = arg[2] - '0';
        } else if (options && (arg[0] == '-' || arg[0] == '/') && (arg[1] == 's' || arg[1] == 'S') && arg[2] == 0) {
            recurse = 1;
        } else if (options && arg[0] == '-') {
            return usage(stderr, 1);
        } else {
            patterns.push_back(arg);
        }
    }
    if (patterns.empty()) return usage(stderr, 1);
    const char* message = archive_add_files(archive, patterns.data(), static_cast<int>(patterns.size()), recurse, method, 1);
    return message != nullptr ? fail(message) : 0;
}

int add_list(const char* list_file, const char* archive)
{
    RecordList files;
    char first_word[128];
    const char* message = collect_from_list(&files, list_file, first_word, 0);
    if (message == nullptr && files.head == nullptr) message = msg_no_files;
    if (message == nullptr) {
        ArchiveHandle existing;
        message = archive_open_or_create(archive, &existing, 1, 1);
        archive_close(&existing);
    }
    if (message == nullptr) message = archive_pack_all(archive, &files, 1);
    collect_release(&files);
    return message != nullptr ? fail(message) : 0;
}

int read_back(char command, const char* archive)
{
    ArchiveHandle directory;
    const char* message = archive_open_or_create(archive, &directory, 0, command != 'l');
    if (message == nullptr) {
        if (command == 'l') archive_list(&directory);
        else if ((message = archive_extract_all(archive, &directory, 1, command == 'x')) != nullptr)
            std::printf("\n");   // ends the progress line the failed member left open
    }
    archive_close(&directory);
    return message != nullptr ? fail(message) : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return usage(stdout, 0);
    if (argc >= 2 && argv[1][0] == '@' && argv[1][1] != 0) {
        if (argc != 3) return usage(stderr, 1);
        return add_list(argv[1] + 1, argv[2]);
    }
    if (argc < 3 || std::strlen(argv[1]) != 1) return usage(stderr, 1);
    switch (argv[1][0]) {
    case 'a': case 'A':
        return argc >= 4 ? add(argc, argv) : usage(stderr, 1);
    case 'l': case 'L': case 't': case 'T': case 'x': case 'X':
        if (argc != 3) return usage(stderr, 1);
        return read_back(static_cast<char>(argv[1][0] | 0x20), argv[2]);
    default:
        return usage(stderr, 1);
    }
}
