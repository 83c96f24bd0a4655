# Warnings for our own code (JUCE's module sources are compiled without them).
# JUCE's recommended set is strict (conversions, shadowing, switch coverage)
# and its headers are clean under it.
add_library(quillmoor_warnings INTERFACE)
target_link_libraries(quillmoor_warnings INTERFACE juce::juce_recommended_warning_flags)
