#pragma once

// Keeps samples that are not numbers, or absurdly loud, out of a unit. One
// glitching plug-in upstream (a blown filter, a broken synth) can hand over
// NaN or infinity; once it reaches a filter or a detector capacitor it stays
// there and every later sample is lost. A sample that is not a number within
// a sane level is taken for silence, so a glitch leaves no more trace than a
// dropout.

namespace quillmoor::hw
{

/** Loudest sample a unit is given: +60 dBFS, far above anything a mix
    carries, yet low enough that no square, sum or gain inside a unit can
    overflow a float. */
constexpr float maxSaneLevel = 1000.0f;

/** True when every one of n samples is a number within +-maxSaneLevel. One
    pass without branches, so that checking costs next to nothing. */
bool areSamplesSane (const float* samples, int n) noexcept;

/** Replaces every sample that is not a number within +-maxSaneLevel (NaN,
    infinity, garbage) with 0, in place. */
void makeSamplesSane (float* samples, int n) noexcept;

/** Copies n samples, made sane on the way. */
void copySaneSamples (const float* source, float* destination, int n) noexcept;

/** True when every one of n samples is finite: the test a unit's output passes. */
bool areSamplesFinite (const float* samples, int n) noexcept;

/** True when every one of n samples is zero, of either sign: digital silence. */
bool isDigitalSilence (const float* samples, int n) noexcept;

} // namespace quillmoor::hw
