#pragma once

#include <string>
#include <string_view>
#include <vector>

// Names a new chart object after its kind ("Channel", "X-Axis", "Y-Axis"), a blank and one
// more than the highest number among the existing names of that kind; 1 when there are none.
// Names of another form do not count.
std::string NextObjectName(std::string_view kind, const std::vector<std::string>& existingNames);
