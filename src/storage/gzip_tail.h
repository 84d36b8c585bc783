// TEMPORARY reference stand-in (whole inflate); replaced by the real tail reader.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
std::optional<std::string> ReadReportTail(const std::string& fileName, uint64_t compressedBack,
                                          size_t maxOutput);
