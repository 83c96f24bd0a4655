#pragma once

// The product's processor with the port it makes kept where a test can read
// the engine's settings and the port's gain reduction.

#include "HwCorvaneCompPort.h"
#include "HwCorvaneCompUnit.h"
#include "HwProcessor.h"

#include <memory>

namespace quillmoor::testing
{

/** The product, with the port it made. */
struct WatchedProduct
{
    WatchedProduct() : processor (unit()) {}

    hwcorvanecomp::HwCorvaneCompPort* port = nullptr;
    hw::Processor processor;

    /** The port's engine as it runs. */
    const qx::BrevitorEngine& engine() const { return port->engineState(); }

private:
    hw::UnitSpec unit()
    {
        auto description = hwcorvanecomp::makeUnit();
        description.makePort = [this]
        {
            auto made = std::make_unique<hwcorvanecomp::HwCorvaneCompPort>();
            port = made.get();
            return made;
        };
        return description;
    }
};

} // namespace quillmoor::testing
