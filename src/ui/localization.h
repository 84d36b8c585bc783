// Texts of the windows: each window's localisation lines from the resource table
// ("Component.Property=Text"), and single resource texts, as Qt strings.
#pragma once

#include <QString>
#include <string_view>

// The text of "component.property" in the lines of windowClass; fallback when none.
QString LocalText(std::string_view windowClass, std::string_view componentProperty,
                  const QString& fallback = {});
// The resource text under key.
QString ResText(std::string_view key);
// ANSI bytes (the report's code page) to a Qt string and back.
QString FromAnsi(std::string_view ansi);
std::string ToAnsi(const QString& text);
// A file name as the file system takes it.
std::string ToPath(const QString& fileName);
