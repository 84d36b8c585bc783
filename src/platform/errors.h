// Error classes of the system. Each carries the message text the user sees.
#pragma once

#include <stdexcept>
#include <string>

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

// Platform message texts (these are the platform's own, not the report system's).
std::string InvalidIntegerMessage(const std::string& text);
std::string InvalidFloatMessage(const std::string& text);
std::string ClassNotFoundMessage(const std::string& name);
std::string ListIndexMessage(long long index);

}  // namespace plat
