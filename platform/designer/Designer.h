// The IDE's component registry: which component classes appear on which
// palette page. Tests inspect it after a unit's Register has run.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vcl {
class TComponent;
}

namespace designer {

// Creates a component of the registered class with the given owner.
using TComponentFactory = std::function<vcl::TComponent*(vcl::TComponent* Owner)>;

struct TComponentClassRef {
    std::string ClassName;
    TComponentFactory Create;
};

struct TRegisteredComponent {
    std::string Page;
    std::string ClassName;
    TComponentFactory Create;
};

// Puts Classes on the palette page Page, in order. A class registered again
// moves to the new page and factory.
void RegisterComponents(const std::string& Page, const std::vector<TComponentClassRef>& Classes);

// Everything registered so far, in registration order.
std::vector<TRegisteredComponent> RegisteredComponents();
// The registration of ClassName, or none.
bool FindRegisteredComponent(const std::string& ClassName, TRegisteredComponent& Found);
// Forgets every registration.
void ClearRegisteredComponents();

}  // namespace designer
