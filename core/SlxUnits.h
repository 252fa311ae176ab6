// Unit start-up, shut-down and registration: a package lists its units in
// start order; they start when the package loads and stop in reverse.
#pragma once

#include <cstddef>
#include <span>

namespace slx {

/// One unit of a package. Each entry may be empty; a unit counts its own
/// starts, so that starting it twice (two packages, a test) is harmless.
struct TSlxUnit {
    /// The unit's name.
    const char* Name;
    /// Unit start.
    void (*Initialize)();
    /// Unit end.
    void (*Finalize)();
    /// Puts the unit's components on the designer's palette.
    void (*Register)();
};

/// The units of one package. A package source holds exactly one of these as
/// a static object, so the order is the table's order and not the linker's;
/// the units' own state is constant-initialised or function-local, so it is
/// ready before the package object runs.
class TSlxPackage {
public:
    /// Starts every unit of Units, in table order.
    TSlxPackage(const char* Name, std::span<const TSlxUnit> Units) : FName(Name), FUnits(Units) {
        for (const TSlxUnit& U : FUnits)
            if (U.Initialize)
                U.Initialize();
    }
    /// Stops every unit, in reverse order.
    ~TSlxPackage() {
        for (std::size_t I = FUnits.size(); I-- > 0;)
            if (FUnits[I].Finalize)
                FUnits[I].Finalize();
    }
    TSlxPackage(const TSlxPackage&) = delete;
    TSlxPackage& operator=(const TSlxPackage&) = delete;

    /// Runs every unit's registration, in start order.
    void Register() const {
        for (const TSlxUnit& U : FUnits)
            if (U.Register)
                U.Register();
    }
    /// The package's name.
    const char* Name() const { return FName; }
    /// The units, in start order.
    std::span<const TSlxUnit> Units() const { return FUnits; }

private:
    const char* FName;
    std::span<const TSlxUnit> FUnits;
};

}  // namespace slx
