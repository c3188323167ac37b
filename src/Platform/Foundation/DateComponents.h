#pragma once

#include <optional>

// Calendar fields of a moment, each optional: what a calendar trigger matches. A missing field
// matches every value.
struct DateComponents
{
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;

    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};
