// Runs a fuzz target over the files and directories it is given, once each, so that the
// seed corpus runs (under the sanitizers too) in the normal test run.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static bool ReadFile(const std::string &path, std::vector<uint8_t> *out)
{
    FILE *fp = fopen(path.c_str(), "rb");
    if (fp == nullptr)
        return false;
    uint8_t buf[65536];
    size_t n;
    out->clear();
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0)
        out->insert(out->end(), buf, buf + n);
    fclose(fp);
    return true;
}

static int Replay(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
    {
        fprintf(stderr, "replay: cannot stat %s\n", path.c_str());
        return 1;
    }
    if (S_ISDIR(st.st_mode))
    {
        DIR *dir = opendir(path.c_str());
        if (dir == nullptr)
            return 1;
        std::vector<std::string> names;
        while (struct dirent *e = readdir(dir))
            if (e->d_name[0] != '.')
                names.push_back(path + "/" + e->d_name);
        closedir(dir);
        int failed = 0;
        for (const std::string &name : names)
            failed += Replay(name);
        return failed;
    }
    std::vector<uint8_t> data;
    if (!ReadFile(path, &data))
    {
        fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return 1;
    }
    // A copy of exactly the input's size, so the sanitizers see reads past its end.
    uint8_t *copy = static_cast<uint8_t *>(malloc(data.size() ? data.size() : 1));
    if (!data.empty())
        memcpy(copy, data.data(), data.size());
    LLVMFuzzerTestOneInput(copy, data.size());
    free(copy);
    return 0;
}

int main(int argc, char **argv)
{
    int failed = 0;
    int inputs = 0;
    for (int i = 1; i < argc; ++i, ++inputs)
        failed += Replay(argv[i]);
    if (inputs == 0)
    {
        fprintf(stderr, "usage: %s FILE-OR-DIR...\n", argv[0]);
        return 2;
    }
    return failed ? 1 : 0;
}
