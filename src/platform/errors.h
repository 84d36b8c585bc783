// Error classes of the system. Each carries the message text the user sees.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plat {

class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Malformed document syntax ("Invalid file format").
class FormatError : public Error {
  public:
    using Error::Error;
};

// A number or other value text that does not convert.
class ConversionError : public Error {
  public:
    using Error::Error;
};

// An element or class name that the class registry does not know.
class ClassNotFoundError : public Error {
  public:
    using Error::Error;
};

// A file that cannot be opened, read, written or renamed.
class FileError : public Error {
  public:
    using Error::Error;
};

// An index outside a list.
class ListIndexError : public Error {
  public:
    using Error::Error;
};

// Inflate failed: corrupt data, a wrong checksum, a truncated stream.
class DecompressError : public Error {
  public:
    using Error::Error;
};

// Message texts come from the system's resource table, which lives above this layer: the
// table installs its look-up here when it is created. Without one a text is its key.
using TextLookup = std::string (*)(std::string_view key);
void SetTextLookup(TextLookup lookup);
// The text under key (ANSI).
std::string Text(std::string_view key);
// The text under key with each "%s" replaced, in order, by an argument taken as it is (file
// names, numbers, a library's own words); an argument is never read as a format.
std::string Text(std::string_view key, std::initializer_list<std::string> args);

// Texts of the conversion, class and list errors.
std::string InvalidIntegerMessage(const std::string& text);
std::string InvalidFloatMessage(const std::string& text);
std::string ClassNotFoundMessage(const std::string& name);
std::string ListIndexMessage(long long index);

}  // namespace plat
