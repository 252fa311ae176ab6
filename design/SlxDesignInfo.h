// What the designer knows of the system's classes: parents and published
// properties, from the classes' property tables, with the reader and writer
// of the properties that the design-time editors work on.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/designer/Designer.h"

namespace slx {

// The rows of a published-property table as the designer's properties, in
// the table's order; Typed rows (same name) give a property its type and
// accessors. A row without them is a Boolean for a "True"/"False" default,
// an event for a name starting with On, Before or After, else of no known type.
template <class Row>
std::vector<designer::TPropInfo> SlxPublishedInfo(const std::vector<Row>& Table,
                                                  const std::vector<designer::TPropInfo>& Typed);

// Registers TSolenSession, the dataset classes and their parents.
void SlxRegisterCoreDesignInfo();

// ---------------------------------------------------------------- helpers

designer::TPropInfo SlxUntypedProperty(const char* Name, const char* Default);

template <class Row>
std::vector<designer::TPropInfo> SlxPublishedInfo(const std::vector<Row>& Table,
                                                  const std::vector<designer::TPropInfo>& Typed) {
    std::vector<designer::TPropInfo> Props;
    for (const Row& R : Table) {
        designer::TPropInfo P = SlxUntypedProperty(R.Name, R.Default);
        for (const auto& T : Typed)
            if (T.Name == P.Name)
                P = T;
        Props.push_back(std::move(P));
    }
    return Props;
}

// A text property read and written through a class's getter and setter.
template <class C, class Get, class Set>
designer::TPropInfo SlxStringProperty(const char* Name, Get G, Set S) {
    designer::TPropInfo P;
    P.Name = Name;
    P.TypeName = "string";
    P.Kind = designer::tkString;
    P.GetStr = [G](vcl::TComponent* Obj) -> std::string {
        auto* X = dynamic_cast<C*>(Obj);
        return X ? std::string((X->*G)()) : std::string();
    };
    P.SetStr = [S](vcl::TComponent* Obj, const std::string& V) {
        if (auto* X = dynamic_cast<C*>(Obj))
            (X->*S)(V);
    };
    return P;
}

// An object property: the object that G(instance) answers.
template <class C, class Get>
designer::TPropInfo SlxObjectProperty(const char* Name, const char* TypeName, Get G) {
    designer::TPropInfo P;
    P.Name = Name;
    P.TypeName = TypeName;
    P.Kind = designer::tkClass;
    P.GetObject = [G](vcl::TComponent* Obj) -> vcl::TPersistent* {
        auto* X = dynamic_cast<C*>(Obj);
        return X ? G(X) : nullptr;
    };
    return P;
}

}  // namespace slx
