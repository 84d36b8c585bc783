#!/usr/bin/env python3
"""Regenerates the seed corpus of fuzz_gzip_reader in fuzz/corpus/gzip_reader/.

The seeds are files as this system writes them (the gzip time field holds the Adler-32
of the content, high byte first), plain XML, and a few near misses that must be refused.
"""
import os
import random
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "gzip_reader")


def deflate(content, level):
    c = zlib.compressobj(level, zlib.DEFLATED, -15)
    return c.compress(content) + c.flush()


def vl3(content, level=6, name=b"1.vl3", flags=8, time=None):
    if time is None:
        time = struct.pack(">I", zlib.adler32(content) & 0xFFFFFFFF)
    header = b"\x1f\x8b\x08" + bytes([flags]) + time + b"\x00\x00"
    if flags & 8:
        header += name + b"\x00"
    trailer = struct.pack("<II", zlib.crc32(content) & 0xFFFFFFFF, len(content) & 0xFFFFFFFF)
    return header + deflate(content, level) + trailer


def report(pages):
    rows = "".join(
        '<b%d l="%d" t="%d" w="300" text="Line %d &#13;&#10;"/>' % (i % 7, i * 37 % 1000, i * 20, i)
        for i in range(pages)
    )
    return ('<?xml version="1.0" encoding="utf-8"?><preparedreport><previewpages>%s'
            "</previewpages></preparedreport>" % rows).encode("ascii")


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = random.Random(7)
    small = report(20)
    noise = bytes(rng.getrandbits(8) for _ in range(1500))  # forces a stored block
    seeds = {
        "small.vl3": vl3(small),
        "template.vlt": vl3(small, level=9, name=b"1.vlt"),
        "empty.vl3": vl3(b""),
        "fixed_huffman.vl3": vl3(b"<a/>", level=1),
        "mixed_blocks.vl3": vl3(report(60) + noise + report(30)),
        "stored_only.vl3": vl3(noise[:600], level=0),
        "no_name.vl3": vl3(small, flags=0),
        "plain.xml": small,
        "time_stamp.gz": vl3(small, time=struct.pack("<I", 1700000000)),
        "truncated.vl3": vl3(small)[:-20],
        "zeros.vl3": vl3(bytes(200000), level=9),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
