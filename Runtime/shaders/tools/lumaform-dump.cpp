// Prints the parse tree of Lumaform shader files, then the parse's errors.
//   lumaform-dump [--renderer=N] FILE...
#include "Runtime/shaders/LumaformParser.h"
#include "Runtime/shaders/ParseTreeDump.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    int renderer = kGfxRendererOpenGLES20;
    int files = 0, failures = 0;
    for (int i = 1; i < argc; ++i)
    {
        // An option affects only the files named after it, so one run can dump several files for
        // different renderers.
        if (strncmp(argv[i], "--renderer=", 11) == 0)
        {
            renderer = atoi(argv[i] + 11);
            continue;
        }
        std::ifstream in(argv[i], std::ios::binary);
        if (!in)
        {
            fprintf(stderr, "lumaform-dump: cannot read '%s'\n", argv[i]);
            ++failures;
            continue;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        ++files;
        // Stays false unless the dump reports a finished parse, and a false value turns the exit
        // code to 1.
        bool parsed = false;
        fputs(Lumaform::DumpShaderText(text.data(), text.size(), renderer, &parsed).c_str(), stdout);
        if (!parsed)
            ++failures;
    }
    // An unreadable file already counts as a failure, so usage and exit code 2 come only when no
    // file was named, as with `--renderer=3` alone.
    if (files == 0 && failures == 0)
    {
        fprintf(stderr, "usage: lumaform-dump [--renderer=N] FILE...\n");
        return 2;
    }
    return failures ? 1 : 0;
}
