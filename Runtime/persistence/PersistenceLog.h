#pragma once
#include <cstddef>
#include <string_view>

// Reports of the persistence layer, all through LogReport.
void ReportPersistenceError(std::string_view message);
void ReportReadOutOfBounds(std::string_view path, size_t end, const char* comparison, size_t bound);
