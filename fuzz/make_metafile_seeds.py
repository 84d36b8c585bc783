#!/usr/bin/env python3
"""Regenerates the seed corpus of fuzz_metafile in fuzz/corpus/metafile/.

The seeds are small placeable and plain WMF files and EMF files that use the records
report pictures carry (objects, mapping modes, shapes, text, bitmaps, clipping, paths),
plus a few broken ones that must be refused or cut short.
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "metafile")


def dib24(w, h, colours):
    """A bottom-up 24-bit DIB (header and pixels); colours are 0xRRGGBB, top row first."""
    d = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, 0, 0, 0, 0, 0)
    stride = (w * 3 + 3) & ~3
    for y in range(h - 1, -1, -1):
        row = b"".join(struct.pack("<BBB", c & 255, (c >> 8) & 255, c >> 16) for c in colours[y * w:(y + 1) * w])
        d += row.ljust(stride, b"\0")
    return d


def dib8(w, h):
    palette = b"".join(struct.pack("<BBBB", i, 255 - i, i // 2, 0) for i in range(0, 256, 64))
    d = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, 0, 0, 0, 4, 0) + palette
    stride = (w + 3) & ~3
    for y in range(h):
        d += bytes((x + y) % 4 for x in range(w)).ljust(stride, b"\0")
    return d


class Wmf:
    def __init__(self):
        self.records = b""

    def rec(self, function, *words, raw=b""):
        params = b"".join(struct.pack("<H", w & 0xFFFF) for w in words) + raw
        if len(params) % 2:
            params += b"\0"
        self.records += struct.pack("<IH", 3 + len(params) // 2, function) + params
        return self

    def plain(self):
        body = self.records + struct.pack("<IH", 3, 0)
        return struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, 16, 64, 0) + body

    def placeable(self, l, t, r, b, inch):
        head = struct.pack("<IHhhhhHIH", 0x9AC6CDD7, 0, l, t, r, b, inch, 0, 0)
        return head + self.plain()


def wmf_text(w, x, y, s, dx=None, options=0, rect=None):
    p = struct.pack("<hhHH", y, x, len(s), options)
    if rect:
        p += struct.pack("<hhhh", *rect)
    p += s + (b"\0" if len(s) % 2 else b"")
    if dx:
        p += b"".join(struct.pack("<h", d) for d in dx)
    return w.rec(0x0A32, raw=p)


def wmf_seeds():
    seeds = {}
    w = Wmf()
    w.rec(0x0103, 8).rec(0x020B, 0, 0).rec(0x020C, 1000, 1000)
    w.rec(0x02FA, 0, 20, 0, raw=struct.pack("<I", 0x0000FF)).rec(0x012D, 0)
    w.rec(0x02FC, 0, raw=struct.pack("<IH", 0x00FF00, 0)).rec(0x012D, 1)
    w.rec(0x041B, 800, 900, 100, 100)  # Rectangle (bottom, right, top, left)
    w.rec(0x061C, 50, 50, 700, 600, 300, 200)
    w.rec(0x0418, 900, 900, 500, 500)
    w.rec(0x0214, 0, 0).rec(0x0213, 1000, 1000)
    w.rec(0x0324, 3, raw=struct.pack("<6h", 0, 0, 500, 0, 250, 500))
    w.rec(0x0325, 3, raw=struct.pack("<6h", 0, 900, 500, 950, 999, 900))
    w.rec(0x0538, 2, 4, 3, raw=struct.pack("<14h", 0, 0, 400, 0, 400, 400, 0, 400, 100, 100, 300, 100, 200, 300))
    w.rec(0x0817, 200, 900, 900, 200, 900, 900, 100, 100)
    w.rec(0x081A, 200, 900, 900, 200, 900, 900, 100, 100)
    w.rec(0x0830, 200, 900, 900, 200, 900, 900, 100, 100)
    w.rec(0x02FC, 2, raw=struct.pack("<IH", 0xFF0000, 4)).rec(0x012D, 2)
    w.rec(0x0102, 2).rec(0x0201, raw=struct.pack("<I", 0xC0C0C0)).rec(0x041B, 600, 600, 400, 400)
    w.rec(0x0104, 7).rec(0x0213, 0, 0).rec(0x0104, 13)
    w.rec(0x041F, raw=struct.pack("<Ihh", 0x123456, 10, 10))
    w.rec(0x061D, raw=struct.pack("<Ihhhh", 0xF00021, 100, 100, 50, 50))
    seeds["shapes_placeable.wmf"] = w.placeable(0, 0, 1000, 1000, 1440)

    w = Wmf()
    face = b"Arial\0"
    font = struct.pack("<hhhhhBBBBBBBB", -120, 0, 900, 900, 700, 1, 1, 1, 0, 0, 0, 0, 0) + face
    w.rec(0x02FB, raw=font).rec(0x012D, 0).rec(0x0102, 1).rec(0x0209, raw=struct.pack("<I", 0xFF))
    w.rec(0x012E, 24)
    w.rec(0x0521, 5, raw=b"Hello\0" + struct.pack("<hh", 500, 100))
    w.rec(0x012E, 6 | 8)
    wmf_text(w, 100, 700, b"\xa4\xa4\xa4\xe5 ok", dx=[100, 0, 100, 0, 40, 50, 50])
    w.rec(0x012E, 1).rec(0x0214, 200, 200)
    wmf_text(w, 0, 0, b"Run", options=6, rect=(0, 0, 600, 300))
    wmf_text(w, 0, 0, b"on")
    seeds["text.wmf"] = w.placeable(0, 0, 1000, 1000, 1440)

    w = Wmf()
    dib = dib24(3, 2, [0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080])
    w.rec(0x0F43, raw=struct.pack("<IH8h", 0xCC0020, 0, 2, 3, 0, 0, 200, 300, 10, 10) + dib)
    w.rec(0x0B41, raw=struct.pack("<I8h", 0x8800C6, 1, 2, 0, 1, -100, 150, 300, 400) + dib)
    w.rec(0x0940, raw=struct.pack("<I6h", 0xEE0086, 0, 0, 2, 3, 500, 500) + dib)
    w.rec(0x0940, raw=struct.pack("<I7h", 0xF00021, 0, 0, 0, 50, 50, 0, 0))
    w.rec(0x0D33, raw=struct.pack("<9H", 0, 2, 0, 0, 0, 2, 3, 700, 700) + dib)
    w.rec(0x0142, 5, 0, raw=dib8(8, 8)).rec(0x012D, 0).rec(0x041B, 900, 900, 800, 800)
    w.rec(0x0F43, raw=struct.pack("<IH8h", 0xCC0020, 0, 8, 8, 0, 0, 80, 80, 600, 100) + dib8(8, 8))
    seeds["bitmaps.wmf"] = w.placeable(0, 0, 1000, 1000, 1000)

    w = Wmf()
    w.rec(0x020B, 100, 200).rec(0x020C, 300, 400)
    w.rec(0x0416, 500, 400, 200, 100).rec(0x001E).rec(0x0416, 400, 300, 250, 150)
    w.rec(0x041B, 500, 500, 0, 0).rec(0x0127, 0xFFFF).rec(0x0418, 500, 500, 0, 0)
    w.rec(0x020F, 10, 10).rec(0x0410, 1, 2, 1, 2).rec(0x0103, 7).rec(0x041B, 300, 300, 200, 200)
    w.rec(0x0103, 2).rec(0x041B, -100, 100, 0, 0)
    w.rec(0x00F7, raw=b"\0\3\1\0\0\0\0\0").rec(0x01F0, 0)
    seeds["mapping_plain.wmf"] = w.plain()

    w = Wmf()
    w.rec(0x0214, 10, 20).rec(0x0213, 70, 110)
    seeds["no_window_plain.wmf"] = w.plain()

    w = Wmf()
    w.rec(0x041B, 10, 10, 0, 0).rec(0x0325, 0xFFFF, raw=b"\0\0").rec(0x012D, 0xFFFF).rec(0x0127, 0x8000)
    broken = w.placeable(0, 0, 10, 10, 96)
    seeds["hostile_counts.wmf"] = broken
    seeds["truncated.wmf"] = broken[:-9]
    seeds["zero_record.wmf"] = broken[:40] + struct.pack("<IH", 0, 0x041B) + broken[40:]
    return seeds


class Emf:
    def __init__(self):
        self.records = b""
        self.count = 0

    def rec(self, kind, payload=b""):
        payload += b"\0" * (-len(payload) % 4)
        self.records += struct.pack("<II", kind, 8 + len(payload)) + payload
        self.count += 1
        return self

    def ints(self, kind, *values):
        return self.rec(kind, b"".join(struct.pack("<I", v & 0xFFFFFFFF) for v in values))

    def build(self, frame=(0, 0, 2540, 2540), handles=8):
        eof = struct.pack("<5I", 14, 20, 0, 16, 20)
        head = struct.pack("<II4i4iIIIIHHIII2i2i", 1, 88, 0, 0, 95, 95, *frame, 0x464D4520, 0x10000,
                           88 + len(self.records) + len(eof), self.count + 2, handles, 0, 0, 0, 0,
                           1920, 1080, 508, 286)
        return head + self.records + eof


BOUNDS = b"\0" * 16


def emf_seeds():
    seeds = {}
    e = Emf()
    e.ints(17, 8).ints(9, 1000, 1000).ints(11, 96, 96).ints(10, 0, 0).ints(12, 0, 0)
    e.ints(38, 1, 0, 10, 0, 0x0000FF).ints(37, 1)
    e.ints(39, 2, 0, 0x00FF00, 0).ints(37, 2)
    e.ints(43, 100, 100, 900, 800).ints(42, 200, 200, 500, 500).ints(44, 0, 0, 300, 300, 40, 40)
    e.rec(86, BOUNDS + struct.pack("<I6h", 3, 0, 0, 500, 0, 250, 500))
    e.rec(87, BOUNDS + struct.pack("<I6h", 3, 0, 900, 500, 950, 999, 900))
    e.rec(85, BOUNDS + struct.pack("<I8h", 4, 0, 0, 300, 0, 300, 300, 600, 600))
    e.rec(91, BOUNDS + struct.pack("<IIII14h", 2, 7, 4, 3, 0, 0, 400, 0, 400, 400, 0, 400, 100, 100, 300, 100,
                                   200, 300))
    e.rec(90, BOUNDS + struct.pack("<IIII8h", 2, 4, 2, 2, 0, 0, 10, 10, 20, 20, 30, 30))
    e.rec(4, BOUNDS + struct.pack("<I4i", 2, 0, 0, 999, 999))
    e.ints(27, 10, 10).ints(54, 500, 10).rec(89, BOUNDS + struct.pack("<I4h", 2, 600, 600, 10, 600))
    e.rec(88, BOUNDS + struct.pack("<I6h", 3, 100, 100, 200, 200, 300, 10))
    e.ints(45, 0, 0, 400, 400, 400, 200, 200, 0).ints(46, 0, 0, 400, 400, 400, 200, 200, 0)
    e.ints(47, 0, 0, 400, 400, 400, 200, 200, 0).ints(57, 2).ints(55, 0, 0, 400, 400, 0, 200, 200, 400)
    e.rec(41, struct.pack("<iiIff", 500, 500, 100, 30.0, 120.0))
    e.ints(95, 3, 0, 0, 0, 0, 0x10000 | 1, 30, 0, 0xFF00FF, 0, 0).ints(37, 3).ints(43, 10, 10, 90, 90)
    e.ints(37, 0x80000008).ints(37, 0x80000005).ints(37, 0x80000011).ints(40, 1).ints(40, 2)
    e.ints(15, 5, 5, 0x00FF00).ints(20, 7).ints(54, 0, 0).ints(18, 1).ints(19, 2)
    seeds["shapes.emf"] = e.build()

    e = Emf()
    face = "Tahoma".encode("utf-16-le").ljust(64, b"\0")
    logfont = struct.pack("<5i8B", -40, 0, 450, 450, 700, 1, 1, 0, 136, 0, 0, 0, 0) + face
    e.rec(82, struct.pack("<I", 1) + logfont).ints(37, 1).ints(24, 0x0000FF).ints(25, 0xFFFF00).ints(22, 24)
    text = "Hi \u4e2d\U0001F600".encode("utf-16-le")
    n = len(text) // 2
    emrtext = struct.pack("<iiIII4iI", 100, 200, n, 76, 6, 0, 0, 300, 300, 76 + len(text) + (len(text) % 4))
    e.rec(84, BOUNDS + struct.pack("<Iff", 1, 1.0, 1.0) + emrtext + text + b"\0" * (len(text) % 4)
          + struct.pack("<%di" % n, *([20] * n)))
    emrtext = struct.pack("<iiIII4iI", 100, 400, 4, 76, 0, 0, 0, 0, 0, 0)
    e.rec(83, BOUNDS + struct.pack("<Iff", 1, 1.0, 1.0) + emrtext + b"\xa4\xa4ok")
    e.ints(22, 1).ints(27, 10, 10)
    e.rec(84, BOUNDS + struct.pack("<Iff", 2, 1.0, 1.0) + struct.pack("<iiIII4iI", 0, 0, 2, 76, 0x2010, 0, 0, 0, 0,
                                                                       80) + b"A\0B\0" + struct.pack("<4i", 5, 0, 5, 0))
    seeds["text.emf"] = e.build()

    e = Emf()
    dib = dib24(2, 2, [0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF])
    bmi, bits = dib[:40], dib[40:]
    e.rec(81, BOUNDS + struct.pack("<6i4I2I2i", 10, 10, 0, 0, 2, 2, 80, 40, 120, len(bits), 0, 0xCC0020, 300,
                                   200) + bmi + bits)
    blt = BOUNDS + struct.pack("<4iIii", 0, 0, 100, 100, 0xCC0020, 0, 0) + struct.pack("<6f", 1, 0, 0, 1, 0, 0)
    e.rec(76, blt + struct.pack("<II4I", 0, 0, 100, 40, 140, len(bits)) + bmi + bits)
    e.rec(77, blt + struct.pack("<II4I", 0, 0, 108, 40, 148, len(bits)) + struct.pack("<ii", -2, 2) + bmi + bits)
    e.rec(76, blt[:32] + struct.pack("<I", 0xF00021) + blt[36:] + struct.pack("<II4I", 0, 0, 0, 0, 0, 0))
    e.rec(116, blt + struct.pack("<II4I", 0, 0, 108, 40, 148, len(bits)) + struct.pack("<ii", 2, 2) + bmi + bits)
    e.rec(114, blt[:32] + struct.pack("<I", 0x01FF0000) + blt[36:] + struct.pack("<II4I", 0, 0, 108, 40, 148,
                                                                                   len(bits))
          + struct.pack("<ii", 2, 2) + bmi + bits)
    e.rec(80, BOUNDS + struct.pack("<6i4I3I", 400, 400, 0, 0, 2, 2, 76, 40, 116, len(bits), 0, 0, 2) + bmi + bits)
    e.rec(94, struct.pack("<6I", 1, 0, 32, 40, 72, len(bits)) + bmi + bits).ints(37, 1)
    e.ints(43, 500, 500, 900, 900)
    seeds["bitmaps.emf"] = e.build()

    e = Emf()
    xf = struct.pack("<6f", 2, 0, 0, 2, 10, 20)
    e.rec(35, xf).ints(43, 0, 0, 100, 100).rec(36, struct.pack("<6fI", 0, 1, -1, 0, 0, 0, 2))
    e.ints(33).ints(30, 10, 10, 200, 200).ints(29, 50, 50, 60, 60).ints(43, 0, 0, 500, 500).ints(34, -1)
    region = struct.pack("<4I4i4i", 32, 1, 1, 16, 0, 0, 50, 50, 0, 0, 50, 50)
    e.rec(75, struct.pack("<II", len(region), 5) + region).ints(42, 0, 0, 300, 300)
    e.rec(75, struct.pack("<II", 0, 5)).rec(71, BOUNDS + struct.pack("<II", len(region), 0x80000004) + region)
    e.rec(59).ints(27, 0, 0).ints(54, 100, 0).ints(54, 100, 100).rec(61).ints(42, 200, 200, 300, 300).rec(60)
    e.rec(63, BOUNDS).rec(59).ints(43, 0, 0, 50, 50).rec(60).rec(67, struct.pack("<I", 5)).rec(68)
    for mode in (1, 2, 3, 4, 5, 6, 7, 8):
        e.ints(17, mode).ints(9, 300, -300).ints(11, 100, 100).ints(31, 2, 1, 3, 1).ints(32, 1, 2, 1, 2)
        e.ints(43, 0, 0, 100, 100)
    seeds["mapping_clip_paths.emf"] = e.build()

    e = Emf()
    e.ints(43, 0, 0, 10, 10).rec(86, BOUNDS + struct.pack("<I", 0xFFFFFFFF))
    e.rec(91, BOUNDS + struct.pack("<IIII", 1, 1, 9, 0)).ints(37, 0xFFFF).ints(40, 0x80000001)
    e.ints(38, 0x7FFFFFFF, 0, 1, 0, 0).ints(34, -100000)
    hostile = e.build()
    seeds["hostile_counts.emf"] = hostile
    seeds["truncated.emf"] = hostile[:-30]
    seeds["zero_record.emf"] = hostile[:88] + struct.pack("<II", 43, 0) + hostile[88:]
    seeds["empty_frame.emf"] = Emf().ints(43, 0, 0, 10, 10).build(frame=(0, 0, 0, 0))
    return seeds


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {**wmf_seeds(), **emf_seeds()}
    for name, data in sorted(seeds.items()):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    print("%d seeds in %s" % (len(seeds), OUT))


if __name__ == "__main__":
    main()
