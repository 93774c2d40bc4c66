/*
 * Sends persistence failures to LogReport, in error mode for general messages and in corruption
 * mode for an offset outside a file.
 */
#include "Runtime/persistence/PersistenceLog.h"

#include <cinttypes>
#include <cstdio>

#include "Runtime/foundation/LogReport.h"

void ReportPersistenceError(std::string_view message)
{
    LogReport(message, 0, "", 0, kLogModeError, 0, 0);
}

void ReportReadOutOfBounds(std::string_view path, size_t end, const char* comparison, size_t bound)
{
    EngineString message = "The file '" + EngineString(path) +
                           "' is corrupted! Remove it and launch kavra again!\n[Position out of bounds! ";
    char numbers[96];
    // End 120, comparison ">" and bound 100 print "120 > 100]", closing the bracket opened above.
    std::snprintf(numbers, sizeof(numbers), "%zu %s %zu]", end, comparison, bound);
    message += numbers;
    LogReport(message, 0, "", 0, kLogModeCorruption, 0, 0);
}
