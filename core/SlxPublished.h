// Published properties with their stored defaults, for the form filer, the
// datasets and the design-time editors. A derived class's table is its
// base's table followed by its own rows.
#pragma once

#include <initializer_list>
#include <vector>

namespace slx {

/// One published property and its stored default.
struct TSolenPublishedProperty {
    /// The property's name.
    const char* Name;
    /// The default as the form filer writes the value ("True", "False", an
    /// enumeration's name); nullptr where the property has none (texts, events).
    const char* Default;
    /// False: the property is never written to a form.
    bool Stored;
};

/// A class's published properties, its base's rows first.
using TSolenPublishedProperties = std::vector<TSolenPublishedProperty>;

/// Base's table followed by the rows of Own.
inline TSolenPublishedProperties SlxExtendPublished(
    const TSolenPublishedProperties& Base, std::initializer_list<TSolenPublishedProperty> Own) {
    TSolenPublishedProperties Table = Base;
    Table.insert(Table.end(), Own.begin(), Own.end());
    return Table;
}

}  // namespace slx
