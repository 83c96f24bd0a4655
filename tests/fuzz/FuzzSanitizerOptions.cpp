// The sanitizers' settings, built into every libFuzzer target so that an input
// replays by hand exactly as it failed under scripts/fuzz.sh.

extern "C" const char* __ubsan_default_options();

extern "C" const char* __ubsan_default_options()
{
    // Any report stops the run, so that libFuzzer keeps the input, except the
    // undefined behaviour inside JUCE that ubsan.supp lists.
    return "halt_on_error=1:print_stacktrace=1:suppressions=" QUILLMOOR_UBSAN_SUPPRESSIONS;
}
