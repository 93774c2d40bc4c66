#pragma once
#include <cstddef>
#include <string>

// Reports of the persistence layer, all through LogReport.
void ReportPersistenceError(const std::string& message);
void ReportReadOutOfBounds(const std::string& path, size_t end, const char* comparison, size_t bound);
