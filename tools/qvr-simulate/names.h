#pragma once
// Realistic personal names, UTF-8.

#include "simulate.h"

#include <string>

namespace qvrsim {

struct NameParts {
    std::string first, middle, last;
    std::string Full() const;
};

NameParts RandomName(Rng &rng, bool male);

}  // namespace qvrsim
