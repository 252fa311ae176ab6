// The IDE's component registry: palette pages and the classes on them.
#include "platform/designer/Designer.h"

#include <mutex>

namespace designer {

namespace {

std::mutex& RegistryLock() {
    static std::mutex Lock;
    return Lock;
}

std::vector<TRegisteredComponent>& Registry() {
    static std::vector<TRegisteredComponent> Items;
    return Items;
}

}  // namespace

void RegisterComponents(const std::string& Page, const std::vector<TComponentClassRef>& Classes) {
    std::lock_guard<std::mutex> Guard(RegistryLock());
    auto& Items = Registry();
    for (const auto& Class : Classes) {
        bool Replaced = false;
        for (auto& Item : Items)
            if (Item.ClassName == Class.ClassName) {
                Item.Page = Page;
                Item.Create = Class.Create;
                Replaced = true;
                break;
            }
        if (!Replaced) Items.push_back({Page, Class.ClassName, Class.Create});
    }
}

std::vector<TRegisteredComponent> RegisteredComponents() {
    std::lock_guard<std::mutex> Guard(RegistryLock());
    return Registry();
}

bool FindRegisteredComponent(const std::string& ClassName, TRegisteredComponent& Found) {
    std::lock_guard<std::mutex> Guard(RegistryLock());
    for (const auto& Item : Registry())
        if (Item.ClassName == ClassName) {
            Found = Item;
            return true;
        }
    return false;
}

void ClearRegisteredComponents() {
    std::lock_guard<std::mutex> Guard(RegistryLock());
    Registry().clear();
}

}  // namespace designer
