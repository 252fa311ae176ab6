// Published properties with their stored defaults, for the form filer, the
// datasets and the design-time editors. A derived class's table is its
// base's table followed by its own rows.
#pragma once

#include <initializer_list>
#include <vector>

namespace slx {

// Default is spelled as the form filer writes the value ("True", "False",
// an enumeration's name) and is nullptr where the property has none (texts,
// events); Stored false means the property is never written to a form.
struct TSolenPublishedProperty {
    const char* Name;
    const char* Default;
    bool Stored;
};

using TSolenPublishedProperties = std::vector<TSolenPublishedProperty>;

inline TSolenPublishedProperties SlxExtendPublished(
    const TSolenPublishedProperties& Base, std::initializer_list<TSolenPublishedProperty> Own) {
    TSolenPublishedProperties Table = Base;
    Table.insert(Table.end(), Own.begin(), Own.end());
    return Table;
}

}  // namespace slx
