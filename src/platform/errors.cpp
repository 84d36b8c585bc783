/*
 * Formats message texts for failed number conversions, unknown class names and bad list indexes,
 * quoting the offending value; the functions only return the string, and throwing is left to
 * callers.
 */
#include "platform/errors.h"

namespace plat {

std::string InvalidIntegerMessage(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}

std::string InvalidFloatMessage(const std::string& text) {
    return "'" + text + "' is not a valid floating point value";
}

std::string ClassNotFoundMessage(const std::string& name) {
    return "Class " + name + " not found";
}

std::string ListIndexMessage(long long index) {
    return "List index out of bounds (" + std::to_string(index) + ")";
}

}  // namespace plat
