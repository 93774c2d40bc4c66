// The embedded scripting runtime keeps its allocations for the life of the
// process; only the builder's own leaks are of interest.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen\nleak:libmono-native\n";
}
