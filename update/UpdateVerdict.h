#pragma once

// The comparison that turns a verified manifest into what the update card
// says: up to date, an update to download, or why there is none to install.

#include "UpdateManifest.h"

#include <optional>

namespace quillmoor::update
{

/** What a manifest means for this build on this computer. */
struct Verdict
{
    /** The possible answers. */
    enum class Kind : int
    {
        upToDate = 0,       ///< the release is not newer than this build
        updateAvailable,    ///< a newer release with an installer this computer can run
        unknownProduct,     ///< the manifest does not list this product
        noInstaller,        ///< a newer release exists but not for this platform
        needsNewerOs        ///< the installer needs a newer system than this one
    };

    Kind kind = Kind::unknownProduct;
    Version current;        ///< this build's version
    Release release;        ///< filled once the product is found
    Installer installer;    ///< filled once the platform is found
};

/** Compares the manifest's release of a product with this build and picks the installer for the platform.
    systemVersion is absent when the running system's version is not known. */
Verdict evaluate (const Manifest& manifest,
                  const juce::String& product,
                  const Version& current,
                  const juce::String& platform,
                  const std::optional<Version>& systemVersion);

} // namespace quillmoor::update
