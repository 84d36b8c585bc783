// The printing layer's texts for people: resource texts with their blanks filled in, and the
// print server's failures said in our own words first.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace plat {
class PrintServiceError;
}

// The resource text under key (ANSI) with each "%s" replaced, in order, by a UTF-8 argument.
std::string PrintText(std::string_view key, std::initializer_list<std::string> utf8Args = {});
// A Chinese sentence saying what failed, then the server's own reason (ANSI).
std::string DescribePrintFailure(const plat::PrintServiceError& error);
