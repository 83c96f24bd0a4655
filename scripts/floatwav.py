"""32-bit float WAV files as qmhost reads and renders them: written with the
same samples on both channels, read back one channel at a time. The render
scripts (aliasing.py, manual.py) share it."""
import array
import struct
import sys


def write(path, samples, rate):
    """A stereo 32-bit float WAV at the rate, holding the samples on both channels."""
    frames = array.array("f")
    for s in samples:
        frames.append(s)
        frames.append(s)
    data = frames.tobytes()
    fmt = struct.pack("<HHIIHH", 3, 2, rate, rate * 8, 8, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read(path, channel=0):
    """One channel of a 32-bit float WAV; the first by default. Exits with a message on any other file."""
    with open(path, "rb") as f:
        blob = f.read()
    at, channels, bits = 12, 0, 0
    while at + 8 <= len(blob):
        tag, size = blob[at:at + 4], struct.unpack("<I", blob[at + 4:at + 8])[0]
        body = blob[at + 8:at + 8 + size]
        if tag == b"fmt ":
            channels, bits = struct.unpack("<H", body[2:4])[0], struct.unpack("<H", body[14:16])[0]
        elif tag == b"data":
            if bits != 32:
                sys.exit(f"{path}: expected 32-bit float samples")
            samples = array.array("f")
            samples.frombytes(body[:len(body) // 4 * 4])
            return samples[channel::channels]
        at += 8 + size + (size & 1)
    sys.exit(f"{path}: no samples")
