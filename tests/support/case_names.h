#pragma once
// The name of a parameterised test's case, made from its description ("two A-C, gap of 2 Mb" gives
// "TwoACGapOf2Mb", "under 1.5 Mb" "Under1_5Mb"), since a test's name takes only letters, digits and
// underscores.

#include <cctype>
#include <string>

inline std::string CaseName(const char *description)
{
    std::string name;
    bool wordStart = true;
    for (const char *p = description; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c)) {
            name += wordStart ? char(std::toupper(c)) : char(c);
            wordStart = false;
        } else if (c == '.' && p != description && std::isdigit(static_cast<unsigned char>(p[-1])) &&
                   std::isdigit(static_cast<unsigned char>(p[1]))) {
            name += '_';
        } else {
            wordStart = c == ' ';
        }
    }
    return name;
}
