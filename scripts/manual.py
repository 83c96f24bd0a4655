#!/usr/bin/env python3
"""Makes the user manual, one HTML page with its pictures, from the text in
docs/manual/ and from the built plug-in itself, so that it never tells of a
product other than the one it ships with:

- the window, shot through qmhost as a host opens the VST3, its parts
  numbered where qmwindowmap says they lie;
- transfer curves, attack and release shapes, the tilt EQ's curves and the
  Mix, measured by rendering test signals through the VST3 and drawn as SVG;
- the readings of every dial at its detents, from the LV2 bundle's
  description, and the factory programs, from qmhost info;
- the DM Sans typefaces that setup caches, with their licence.

    scripts/manual.py --qmhost QMHOST --windowmap QMWINDOWMAP --vst3 BUNDLE --lv2 BUNDLE --out DIR

It needs a display for the shots; scripts/manual.sh starts a virtual one when
there is none. Everything it writes depends only on its inputs: no times, no
machine names, numbers rounded as printed.
"""
import argparse
import cmath
import html
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

import floatwav

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.join(ROOT, "docs", "manual")
FONTS = os.path.join(ROOT, ".cache", "fonts")
RATE = 48000
TONE = 1000.0
PALETTE = ["#2f6fd6", "#d0482f", "#2a9d6a", "#8a55c9", "#c98a17", "#1f9bb0", "#5c6270"]
# Every measurement is made without the noise floor under the curves; the rest is at its default
# (the tilt EQ off) unless a figure sets it.
QUIET = ["Floor=off"]


def fail(message):
    sys.stderr.write("manual: %s\n" % message)
    sys.exit(1)


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        fail("%s failed:\n%s" % (" ".join(command[:2]), done.stdout))
    return done.stdout


# ---------------------------------------------------------------- test signals

def tone(levels_db, seconds):
    """A 1 kHz sine held at each level in turn for the given time."""
    out, n = [], 0
    per = int(seconds * RATE)
    for level in levels_db:
        a = 10.0 ** (level / 20.0)
        for _ in range(per):
            out.append(a * math.sin(2.0 * math.pi * TONE * n / RATE))
            n += 1
    return out


def rms_db(samples, start, count):
    part = samples[start:start + count]
    power = sum(s * s for s in part) / max(1, len(part))
    return 10.0 * math.log10(max(power, 1e-20))


class Renderer:
    """Renders files through the VST3 with qmhost, in a scratch folder."""

    def __init__(self, qmhost, vst3, scratch):
        self.qmhost, self.vst3, self.scratch, self.count = qmhost, vst3, scratch, 0

    def render(self, signal_path, settings):
        self.count += 1
        out = os.path.join(self.scratch, "out%d.wav" % self.count)
        command = [self.qmhost, "render", self.vst3, signal_path, out, "--compensate"]
        for setting in QUIET + settings:
            command += ["--set", setting]
        run(command)
        return floatwav.read(out)


# ---------------------------------------------------------------- measurements

STEP_SECONDS = 0.25
STEP_LEVELS = list(range(-48, 1, 3))


def transfer(renderer, signal_path, settings):
    """Output level against input level of a sine stepped up in 3 dB steps, each read once settled."""
    out = renderer.render(signal_path, settings)
    per, window = int(STEP_SECONDS * RATE), int(0.05 * RATE)
    return [(level, rms_db(out, (i + 1) * per - window, window) + 3.01) for i, level in enumerate(STEP_LEVELS)]


BURST = (0.3, 0.6, 1.6)   # seconds quiet, loud, quiet
BURST_LEVELS = (-40.0, -10.0)


def gain_reduction(renderer, signal_path, settings, start, seconds):
    """The gain, output over input, in 1 ms steps from a moment of the tone burst on."""
    out = renderer.render(signal_path, settings)
    inp = floatwav.read(signal_path)
    step, points = RATE // 1000, []
    first = int(start * RATE)
    for k in range(int(seconds * 1000)):
        at = first + k * step
        # One period of the tone on either side of the moment.
        points.append((k, rms_db(out, at - step // 2, step) - rms_db(inp, at - step // 2, step)))
    return points


def fft(values):
    """The discrete Fourier transform of a power-of-two number of values."""
    n = len(values)
    a = [complex(v) for v in values]
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            a[i], a[j] = a[j], a[i]
    size = 2
    while size <= n:
        w = cmath.exp(-2j * math.pi / size)
        for start in range(0, n, size):
            wk = 1.0
            for k in range(size // 2):
                u, v = a[start + k], a[start + k + size // 2] * wk
                a[start + k], a[start + k + size // 2] = u + v, u - v
                wk *= w
        size *= 2
    return a


IMPULSE_AT = RATE   # a second in, once the unit has settled from its start
IMPULSE = 0.05
FFT_SIZE = 65536


def response(renderer, signal_path, settings):
    """The level response in dB of the unit to a small click, below the threshold, at 1/6-octave points."""
    out = renderer.render(signal_path, settings)
    rest = sum(out[IMPULSE_AT - 2048:IMPULSE_AT - 1024]) / 1024.0   # what is left of the start
    spectrum = fft([(s - rest) / IMPULSE for s in out[IMPULSE_AT - 1024:IMPULSE_AT - 1024 + FFT_SIZE]])
    points, f = [], 20.0
    while f <= 20000.0:
        # Between the two nearest bins, so that the low end is a line and not a staircase.
        at = f * FFT_SIZE / RATE
        k, part = int(at), at - int(at)
        level = (1.0 - part) * abs(spectrum[k]) + part * abs(spectrum[k + 1])
        points.append((f, 20.0 * math.log10(max(level, 1e-9))))
        f *= 2.0 ** (1.0 / 12.0)
    return points


# ---------------------------------------------------------------- drawing

def num(v):
    return ("%.1f" % v).rstrip("0").rstrip(".") if abs(v - round(v)) > 1e-9 else "%d" % round(v)


PLOTS = [0]   # how many plots the page has so far, for ids of their own


def plot(curves, x_range, y_range, x_ticks, y_ticks, x_label, y_label, log_x=False, diagonal=False):
    """An SVG plot of labelled curves, a list of (label, points, dashed), with its legend under it. What
    runs out of the ranges is cut at the plot's edge."""
    PLOTS[0] += 1
    clip = "plot%d" % PLOTS[0]
    columns = 3
    rows = (len(curves) + columns - 1) // columns
    w, left, right, top = 640, 58, 18, 16
    ph, pw = 330, w - left - right
    legend_top = top + ph + 52
    h = legend_top + 20 * rows

    def sx(x):
        if log_x:
            return left + pw * (math.log10(x) - math.log10(x_range[0])) / (math.log10(x_range[1]) - math.log10(x_range[0]))
        return left + pw * (x - x_range[0]) / (x_range[1] - x_range[0])

    def sy(y):
        # Far enough beyond the range to leave the plot, near enough to stay a sane number.
        span = y_range[1] - y_range[0]
        y = min(max(y, y_range[0] - span), y_range[1] + span)
        return top + ph * (y_range[1] - y) / span

    def stroke(i, dashed):
        return 'stroke="%s" stroke-width="2"%s' % (PALETTE[i % len(PALETTE)], ' stroke-dasharray="6 4"' if dashed else "")

    parts = ['<svg class="plot" viewBox="0 0 %d %d" role="img" xmlns="http://www.w3.org/2000/svg">' % (w, h),
             '<clipPath id="%s"><rect x="%d" y="%d" width="%d" height="%d"/></clipPath>' % (clip, left, top, pw, ph),
             '<rect x="%d" y="%d" width="%d" height="%d" class="plot-bg"/>' % (left, top, pw, ph)]
    for x, text in x_ticks:
        parts.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" class="grid"/>' % (sx(x), top, sx(x), top + ph))
        parts.append('<text x="%.1f" y="%d" class="tick" text-anchor="middle">%s</text>' % (sx(x), top + ph + 16, text))
    for y, text in y_ticks:
        parts.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" class="grid"/>' % (left, sy(y), left + pw, sy(y)))
        parts.append('<text x="%d" y="%.1f" class="tick" text-anchor="end">%s</text>' % (left - 6, sy(y) + 4, text))
    parts.append('<text x="%.1f" y="%d" class="axis" text-anchor="middle">%s</text>' % (left + pw / 2, top + ph + 36, x_label))
    parts.append('<text transform="translate(14 %.1f) rotate(-90)" class="axis" text-anchor="middle">%s</text>'
                 % (top + ph / 2, y_label))
    parts.append('<g clip-path="url(#%s)">' % clip)
    if diagonal:
        lo, hi = max(x_range[0], y_range[0]), min(x_range[1], y_range[1])
        parts.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" class="unity"/>' % (sx(lo), sy(lo), sx(hi), sy(hi)))
    for i, (label, points, dashed) in enumerate(curves):
        path = " ".join("%s%.1f,%.1f" % ("M" if k == 0 else "L", sx(x), sy(y)) for k, (x, y) in enumerate(points))
        parts.append('<path d="%s" fill="none" %s/>' % (path, stroke(i, dashed)))
    parts.append("</g>")
    for i, (label, points, dashed) in enumerate(curves):
        x, y = left + (pw // columns) * (i % columns), legend_top + 20 * (i // columns)
        parts.append('<line x1="%d" y1="%d" x2="%d" y2="%d" %s/>' % (x, y - 4, x + 22, y - 4, stroke(i, dashed)))
        parts.append('<text x="%d" y="%d" class="legend">%s</text>' % (x + 30, y, html.escape(label)))
    parts.append("</svg>")
    return "\n".join(parts)


def db_ticks(lo, hi, step):
    return [(v, num(v)) for v in range(lo, hi + 1, step)]


# ---------------------------------------------------------------- the product's own words

def dial_readings(lv2):
    """Each parameter's detent readings, from the LV2 description's scale points, by id."""
    with open(os.path.join(lv2, "dsp.ttl"), encoding="utf-8") as f:
        ttl = f.read()
    readings = {}
    for block in re.finditer(r"plug:(\w+)\n\ta lv2:Parameter ;(.*?)\n\n", ttl, re.S):
        points = re.findall(r'rdfs:label "([^"]*)" ;\s*rdf:value ([-0-9.e]+)', block.group(2))
        label = re.search(r'rdfs:label "([^"]*)"', block.group(2)).group(1)
        readings[block.group(1)] = (label, [(float(v), tidy(text)) for text, v in points])
    return readings


def tidy(reading):
    """A reading as the panel prints it: 16 dB, 2:1, -0.3:1."""
    return re.sub(r"(\d)\.0(?=\D|$)", r"\1", reading).replace("-", "\u2212")


def programs(info):
    """The factory programs, in the order the menu steps them, from what qmhost info says of the VST3."""
    listing = info.split("\nprograms", 1)
    if len(listing) < 2:
        return []
    return [re.sub(r"^\s*\d+\s+", "", line) for line in listing[1].splitlines()[1:] if line.strip()]


def version(info):
    found = re.search(r"^\s*version\s+(\S+)", info, re.M)
    return found.group(1) if found else ""


# ---------------------------------------------------------------- the figures

def read_png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def union(areas):
    x0 = min(a[0] for a in areas)
    y0 = min(a[1] for a in areas)
    x1 = max(a[0] + a[2] for a in areas)
    y1 = max(a[1] + a[3] for a in areas)
    return [x0, y0, x1 - x0, y1 - y0]


def window_parts(window_map):
    """The numbered parts of the window: (number, area, where the number goes, outlined)."""
    by = {}
    for group in ("keys", "controls", "displays", "traces", "strip", "parts"):
        for p in window_map[group]:
            by[(group, p["name"])] = p["area"]

    def key(*names):
        return union([by[("keys", n)] for n in names])

    def controls(prefix):
        return union([a for (g, n), a in by.items() if g == "controls" and n.startswith(prefix)])

    left_knobs = union([by[("controls", "l_" + n)] for n in
                        ("threshold", "attack", "release", "ratio", "eq_gain", "eq_freq", "gr_limit", "gain")])
    left_switches = union([by[("controls", "l_" + n)] for n in
                           ("auto_fast", "anti_log", "sc_extern", "eq_on", "eq_x10", "gr_limit_on")])
    strip = {p["param"]: p["area"] for p in window_map["strip"]}
    displays = [p["area"] for p in window_map["displays"]]
    return [
        (key("menu"), "below", False), (key("save"), "below", False), (key("preset"), "below", False),
        (key("previous", "next"), "below", False), (key("a", "b"), "below", False), (key("copy"), "below", False),
        (key("undo", "redo"), "below", False), (key("view"), "below", False), (key("midi"), "below", False),
        (key("settings"), "below", False), (key("help"), "below", False),
        (left_knobs, "corner", True), (left_switches, "corner", True), (controls("gr_l_"), "corner", True),
        (by[("controls", "link")], "corner", True), (union([by[("controls", "left")], by[("controls", "right")]]), "corner", True),
        (union([p["area"] for p in window_map["traces"]]), "left", True),
        (displays[0], "corner", True), (displays[1], "corner", True), (displays[2], "corner", True), (displays[3], "corner", True),
        (strip["noiseFloor"], "left", True), (strip["mix"], "left", True), (strip["oversampling"], "left", True),
        (strip["scFilter"], "left", True), (strip["scListen"], "left", True),
        (by[("parts", "infoBar")], "corner", True),
    ]


def labelled_window(picture, size, parts):
    """The window's shot with its parts outlined and numbered, as SVG over the picture."""
    w, h = size
    out = ['<svg class="window" viewBox="0 0 %d %d" role="img" xmlns="http://www.w3.org/2000/svg">' % (w, h),
           '<image href="%s" x="0" y="0" width="%d" height="%d"/>' % (picture, w, h)]
    for number, (area, place, outlined) in enumerate(parts, 1):
        x, y, aw, ah = area
        if outlined:
            out.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" rx="4" class="part"/>'
                       % (x - 2, y - 2, aw + 4, ah + 4))
        cx, cy = {"below": (x + aw / 2, y + ah + 10),
                  "corner": (x - 2, y - 2),
                  "left": (x - 11, y + ah / 2)}[place]
        out.append('<circle cx="%.1f" cy="%.1f" r="9" class="badge"/>' % (cx, cy))
        out.append('<text x="%.1f" y="%.1f" class="badge-text" text-anchor="middle">%d</text>' % (cx, cy + 4, number))
    out.append("</svg>")
    return "\n".join(out)


def cropped(picture, size, area):
    """A part of a shot of the window, cut out by the SVG's view box."""
    x, y, w, h = area
    return ('<svg class="window" viewBox="%.1f %.1f %.1f %.1f" role="img" xmlns="http://www.w3.org/2000/svg">'
            '<image href="%s" x="0" y="0" width="%d" height="%d"/></svg>' % (x, y, w, h, picture, size[0], size[1]))


def reading_of(readings, pid, dial):
    return dict(readings[pid][1]).get(float(dial), num(dial))


def figures(args, readings, scratch):
    renderer = Renderer(args.qmhost, args.vst3, scratch)
    made = {}

    steps = os.path.join(scratch, "steps.wav")
    floatwav.write(steps, tone(STEP_LEVELS, STEP_SECONDS), RATE)
    ratio_dials = [0, 3, 4, 5, 6, 8, 11]
    curves = [(reading_of(readings, "ratio", d), transfer(renderer, steps, ["Threshold=-5 dB", "ratio=%d" % d]), d > 6)
              for d in ratio_dials]
    made["transfer_plot"] = plot(curves, (-48, 0), (-48, 0), db_ticks(-48, 0, 6), db_ticks(-48, 0, 6),
                                 "input level, dBFS (sine peak)", "output level, dBFS", diagonal=True)

    mixes = [100, 50, 25]
    curves = [("MIX %d %%" % m, transfer(renderer, steps, ["Threshold=-5 dB", "ratio=6", "mix=%d" % m]), False) for m in mixes]
    made["mix_plot"] = plot(curves, (-48, 0), (-48, 0), db_ticks(-48, 0, 6), db_ticks(-48, 0, 6),
                            "input level, dBFS (sine peak)", "output level, dBFS", diagonal=True)

    burst = os.path.join(scratch, "burst.wav")
    quiet, loud = BURST_LEVELS
    floatwav.write(burst, tone([quiet], BURST[0]) + tone([loud], BURST[1]) + tone([quiet], BURST[2]), RATE)
    hard = ["Threshold=-13 dB", "ratio=6"]
    attacks = [(d, False) for d in (0, 2, 5, 8)] + [(8, True)]
    curves = [(reading_of(readings, "attack", d) + (" + AUTO FAST" if fast else ""),
               gain_reduction(renderer, burst, hard + ["attack=%d" % d, "Auto Fast=%s" % ("on" if fast else "off")],
                              BURST[0], 0.25), fast)
              for d, fast in attacks]
    made["attack_plot"] = plot(curves, (0, 250), (-30, 2), [(t, "%d" % t) for t in range(0, 251, 50)],
                               db_ticks(-30, 0, 6), "time after the loud part begins, ms", "gain, dB")

    releases = [(d, False) for d in (2, 5, 7, 9)] + [(7, True)]
    curves = [(reading_of(readings, "release", d) + (" + ANTI LOG" if anti else ""),
               gain_reduction(renderer, burst, hard + ["release=%d" % d, "Anti Log=%s" % ("on" if anti else "off")],
                              BURST[0] + BURST[1], 1.5), anti)
              for d, anti in releases]
    made["release_plot"] = plot(curves, (0, 1500), (-30, 2), [(t, "%d" % t) for t in range(0, 1501, 250)],
                                db_ticks(-30, 0, 6), "time after the loud part ends, ms", "gain, dB")

    click = os.path.join(scratch, "click.wav")
    floatwav.write(click, [IMPULSE if n == IMPULSE_AT else 0.0 for n in range(IMPULSE_AT + FFT_SIZE)], RATE)
    freq_ticks = [(f, t) for f, t in ((20, "20"), (50, "50"), (100, "100"), (200, "200"), (500, "500"), (1000, "1k"),
                                      (2000, "2k"), (5000, "5k"), (10000, "10k"), (20000, "20k"))]
    gains = [0, 2, 4, 7, 9, 11]
    curves = [(reading_of(readings, "eqGain", d), response(renderer, click, ["EQ On=on", "eqGain=%d" % d]), False) for d in gains]
    made["eq_gain_plot"] = plot(curves, (20, 20000), (-24, 12), freq_ticks, db_ticks(-24, 12, 6), "frequency, Hz", "level, dB",
                                log_x=True)
    freqs = [(0, False), (4, False), (6, False), (9, False), (11, False), (4, True)]
    curves = [(reading_of(readings, "eqFreq", d) + (" \u00d710" if x10 else ""),
               response(renderer, click, ["EQ On=on", "eqGain=9", "eqFreq=%d" % d, "EQ x10=%s" % ("on" if x10 else "off")]), x10)
              for d, x10 in freqs]
    made["eq_freq_plot"] = plot(curves, (20, 20000), (-24, 12), freq_ticks, db_ticks(-24, 12, 6), "frequency, Hz", "level, dB",
                                log_x=True)
    return made


def shots(args, pictures):
    """The window as the VST3 opens it, and again with the side chain switched on and listened to."""
    made = {}
    for name, settings in (("window", []), ("window-listen", ["Ext SC=on", "SC Listen=on", "SC Filter=150 Hz"])):
        path = os.path.join(pictures, name + ".png")
        command = [args.qmhost, "shot", args.vst3, path, "--zoom", "100"]
        for setting in settings:
            command += ["--set", setting]
        run(command)
        made[name] = path
    return made


# ---------------------------------------------------------------- the page

def readings_table(readings):
    rows = []
    for pid in ("threshold", "attack", "release", "ratio", "grLimit", "gain", "eqGain", "eqFreq"):
        label, points = readings[pid]
        cells = "".join("<td>%s</td>" % html.escape(text) for _, text in points)
        rows.append("<tr><th>%s</th>%s</tr>" % (html.escape(label.upper()), cells))
    head = "".join("<th>%d</th>" % d for d in range(12))
    return '<table class="readings"><thead><tr><th>dial</th>%s</tr></thead><tbody>\n%s\n</tbody></table>' % (head, "\n".join(rows))


def program_list(names):
    if not names:
        return "<p>This build carries no factory programs besides Init.</p>"
    groups, order = {}, []
    for name in names:
        group, _, title = name.rpartition(" / ")
        if group not in groups:
            groups[group] = []
            order.append(group)
        groups[group].append(title)
    items = []
    for group in order:
        titles = ", ".join(html.escape(t) for t in groups[group])
        items.append("<li>%s%s</li>" % ("<strong>%s</strong>: " % html.escape(group) if group else "", titles))
    return "<ul class=\"programs\">%s</ul>" % "".join(items)


def font_faces(out):
    """Copies the cached DM Sans beside the page; the CSS that uses it, or nothing without it."""
    files = [("DMSans-Regular.ttf", 400), ("DMSans-Bold.ttf", 700)]
    if not all(os.path.isfile(os.path.join(FONTS, f)) for f, _ in files):
        return ""
    os.makedirs(os.path.join(out, "fonts"), exist_ok=True)
    faces = []
    for name, weight in files:
        shutil.copyfile(os.path.join(FONTS, name), os.path.join(out, "fonts", name))
        faces.append("@font-face { font-family: 'DM Sans'; font-weight: %d; src: url('fonts/%s') format('truetype'); }"
                     % (weight, name))
    shutil.copyfile(os.path.join(FONTS, "OFL.txt"), os.path.join(out, "fonts", "OFL.txt"))
    return "\n".join(faces)


def fill(template, values):
    def one(match):
        if match.group(1) not in values:
            fail("the template asks for {{%s}}, which nothing makes" % match.group(1))
        return values[match.group(1)]
    return re.sub(r"\{\{([a-z_]+)\}\}", one, template)


def main():
    parser = argparse.ArgumentParser(description="Makes the user manual from docs/manual/ and the built plug-in.")
    for option in ("qmhost", "windowmap", "vst3", "lv2", "out"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()

    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    pictures = os.path.join(out, "pictures")
    os.makedirs(pictures)

    readings = dial_readings(args.lv2)
    with tempfile.TemporaryDirectory() as scratch:
        window_map_path = os.path.join(scratch, "map.json")
        run([args.windowmap, window_map_path])
        with open(window_map_path) as f:
            window_map = json.load(f)
        shot = shots(args, pictures)
        size = read_png_size(shot["window"])
        if [0, 0, size[0], size[1]] != window_map["window"]:
            fail("the shot is %d x %d, but the window map lays out %s" % (size[0], size[1], window_map["window"]))
        values = figures(args, readings, scratch)

    display = next(p["area"] for p in window_map["parts"] if p["name"] == "displayArea")
    info = run([args.qmhost, "info", args.vst3])
    values.update({
        "version": html.escape(version(info)),
        "window": labelled_window("pictures/window.png", size, window_parts(window_map)),
        "listening": cropped("pictures/window-listen.png", size, display),
        "readings": readings_table(readings),
        "programs": program_list(programs(info)),
        "fonts": font_faces(out),
    })
    for name in os.listdir(SOURCE):
        if name.endswith(".svg"):
            with open(os.path.join(SOURCE, name), encoding="utf-8") as f:
                values[name[:-4].replace("-", "_")] = f.read().strip()
    with open(os.path.join(SOURCE, "manual.html"), encoding="utf-8") as f:
        page = fill(f.read(), values)
    with open(os.path.join(out, "index.html"), "w", encoding="utf-8", newline="\n") as f:
        f.write(page)
    print(os.path.join(out, "index.html"))


if __name__ == "__main__":
    main()
