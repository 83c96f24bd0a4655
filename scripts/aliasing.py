#!/usr/bin/env python3
"""What each oversampling choice lets fold back: renders a 12 kHz sine at
-1 dBFS through a built plug-in with Gain at its top (dial 11) at 44.1 kHz,
once per choice, and prints the level of the fundamental and of the strongest
alias product, the saturator's harmonics above the Nyquist frequency that
folded back into the band.

    scripts/aliasing.py PLUGIN OUT_DIR

The harmonics of 12 kHz fold to frequencies of their own at 44.1 kHz (at
48 kHz they would fall on the tone and on DC). Each candidate is measured by
a Goertzel filter over one second behind a Blackman-Harris window, after the
first half second has let the unit settle.
"""
import math
import os
import subprocess
import sys

import floatwav

RATE = 44100
TONE_HZ = 12000.0
LEVEL_DBFS = -1.0
SECONDS = 2.0
CHOICES = ["Off", "\u00d72", "\u00d74"]


def write_tone(path):
    amplitude = 10.0 ** (LEVEL_DBFS / 20.0)
    frames = int(RATE * SECONDS)
    floatwav.write(path, [amplitude * math.sin(2.0 * math.pi * TONE_HZ * i / RATE) for i in range(frames)], RATE)


def level_dbfs(samples, hz):
    """Amplitude of a sine at hz in dBFS, through a Blackman-Harris window."""
    n = len(samples)
    coefficient = 2.0 * math.cos(2.0 * math.pi * hz / RATE)
    s1 = s2 = 0.0
    window_sum = 0.0
    for i, x in enumerate(samples):
        t = 2.0 * math.pi * i / (n - 1)
        w = 0.35875 - 0.48829 * math.cos(t) + 0.14128 * math.cos(2 * t) - 0.01168 * math.cos(3 * t)
        window_sum += w
        s0 = x * w + coefficient * s1 - s2
        s2, s1 = s1, s0
    power = s1 * s1 + s2 * s2 - coefficient * s1 * s2
    amplitude = 2.0 * math.sqrt(max(power, 0.0)) / window_sum
    return 20.0 * math.log10(max(amplitude, 1e-12))


def aliases():
    """Where the harmonics above the Nyquist frequency land, each once."""
    found = {}
    for k in range(2, 60):
        hz = (k * TONE_HZ) % RATE
        hz = min(hz, RATE - hz)
        if k * TONE_HZ > RATE / 2 and 20.0 < hz < RATE / 2 - 20.0 and abs(hz - TONE_HZ) > 20.0:
            found.setdefault(round(hz, 3), k)
    return found


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    plugin, out = sys.argv[1], sys.argv[2]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    qmhost = os.environ.get("QMHOST", os.path.join(root, "build", "bin", "qmhost"))
    os.makedirs(out, exist_ok=True)
    tone = os.path.join(out, "tone-12k.wav")
    write_tone(tone)
    for index, choice in enumerate(CHOICES):
        rendered = os.path.join(out, f"tone-12k-{index}.wav")
        subprocess.run([qmhost, "render", plugin, tone, rendered, "--set", "gain=11", "--set", f"oversampling={choice}",
                        "--compensate"], check=True, stdout=subprocess.DEVNULL)
        samples = floatwav.read(rendered)[RATE // 2:RATE // 2 + RATE]
        fundamental = level_dbfs(samples, TONE_HZ)
        worst_hz, worst = max(((hz, level_dbfs(samples, hz)) for hz in aliases()), key=lambda p: p[1])
        print(f"{choice:>3}: 12 kHz at {fundamental:6.1f} dBFS; strongest alias {worst:6.1f} dBFS at {worst_hz / 1000:.2f} kHz"
              f" ({fundamental - worst:.1f} dB below the tone)")


if __name__ == "__main__":
    main()
