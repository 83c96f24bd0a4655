/*
 * Turns a verified manifest into a Verdict for one product, build version and platform through a
 * chain of lookups, each of which may end the answer early: unknown product, then up to date, then
 * no installer, then the system-version check. Each step fills in more of the Verdict, so release
 * is set from the product step on and installer only once the platform is found.
 */
#include "UpdateVerdict.h"

namespace quillmoor::update
{

namespace
{
// An unknown system version, or an installer with no readable min_os, never counts as too old; for
// example, system 13.6 against min_os 14 compares -1, so it is too old.
bool systemTooOld (const Installer& installer, const std::optional<Version>& systemVersion)
{
    const auto minOs = installer.minOs.isNotEmpty() ? Version::parse (installer.minOs) : std::nullopt;
    return systemVersion.has_value() && minOs.has_value() && systemVersion->compare (*minOs) < 0;
}
} // namespace

Verdict evaluate (const Manifest& manifest,
                  const juce::String& product,
                  const Version& current,
                  const juce::String& platform,
                  const std::optional<Version>& systemVersion)
{
    Verdict verdict;
    verdict.current = current;

    const auto release = manifest.products.find (product);

    // Returned with unknownProduct, the default kind, and an empty release and installer.
    if (release == manifest.products.end())
        return verdict;

    verdict.release = release->second;

    // Equal versions also count as up to date: 1.0 against 1.0.0 compares 0.
    if (verdict.release.version.compare (current) <= 0)
    {
        verdict.kind = Verdict::Kind::upToDate;
        return verdict;
    }

    const auto installer = verdict.release.platforms.find (platform);

    if (installer == verdict.release.platforms.end())
    {
        verdict.kind = Verdict::Kind::noInstaller;
        return verdict;
    }

    verdict.installer = installer->second;
    verdict.kind = systemTooOld (verdict.installer, systemVersion) ? Verdict::Kind::needsNewerOs
                                                                   : Verdict::Kind::updateAvailable;
    return verdict;
}

} // namespace quillmoor::update
