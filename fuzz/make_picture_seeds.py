#!/usr/bin/env python3
"""Regenerates the seed corpora of fuzz_bmp, fuzz_ico and fuzz_jpeg in fuzz/corpus/{bmp,ico,jpeg}/.

Pure Python and deterministic: BMPs of every depth and compression, icons and cursors
(DIB and PNG images), and JPEGs from a small encoder below (baseline, extended,
progressive with spectral selection, several scans, restart markers, grey, 4:2:0 and
Adobe CMYK), plus a few truncated files.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def pattern(w, h, x, y):
    """A colour (r, g, b) that changes across the picture."""
    return ((x * 255) // max(1, w - 1), (y * 255) // max(1, h - 1), ((x + y) * 37) & 255)


# ----------------------------------------------------------------------------- BMP

def dib_header(w, h, bpp, compression=0, colors_used=0, size=40, masks=(), image_size=0):
    if size == 12:
        return struct.pack("<IHHHH", 12, w, h, 1, bpp)
    head = struct.pack("<IiiHHIIiiII", size, w, h, 1, bpp, compression, image_size, 3780, 3780, colors_used, 0)
    extra = b"".join(struct.pack("<I", m) for m in masks)
    if size > 40:
        return (head + extra).ljust(size, b"\0")
    return head + extra


def palette_bytes(colors, core=False):
    return b"".join(bytes([b, g, r]) + (b"" if core else b"\0") for r, g, b in colors)


def pad4(row):
    return row + b"\0" * (-len(row) % 4)


def bmp_file(dib_and_table, pixels, off_bits=None):
    if off_bits is None:
        off_bits = 14 + len(dib_and_table)
    return b"BM" + struct.pack("<IHHI", 14 + len(dib_and_table) + len(pixels), 0, 0, off_bits) + dib_and_table + pixels


def indexed_rows(w, h, bpp, index, top_down=False):
    rows = []
    for y in (range(h) if top_down else range(h - 1, -1, -1)):
        bits = 0
        nbits = 0
        out = bytearray()
        for x in range(w):
            bits = (bits << bpp) | index(x, y)
            nbits += bpp
            if nbits == 8:
                out.append(bits)
                bits = nbits = 0
        if nbits:
            out.append(bits << (8 - nbits))
        rows.append(pad4(bytes(out)))
    return b"".join(rows)


def true_rows(w, h, pixel, top_down=False):
    rows = (range(h) if top_down else range(h - 1, -1, -1))
    return b"".join(pad4(b"".join(pixel(x, y) for x in range(w))) for y in rows)


def rgb_palette(n):
    return [((i * 67) & 255, (i * 131) & 255, (i * 29 + 40) & 255) for i in range(n)]


def bmp_seeds():
    w, h = 13, 7
    seeds = {}
    for bpp in (1, 4, 8):
        pal = rgb_palette(1 << bpp)
        px = indexed_rows(w, h, bpp, lambda x, y, b=bpp: (x * 3 + y) % (1 << b))
        seeds["indexed_%d.bmp" % bpp] = bmp_file(dib_header(w, h, bpp) + palette_bytes(pal), px)
    pal = rgb_palette(5)
    seeds["indexed_4_short_table_top_down.bmp"] = bmp_file(
        dib_header(w, -h, 4, colors_used=5) + palette_bytes(pal),
        indexed_rows(w, h, 4, lambda x, y: (x + y) % 7, top_down=True))
    seeds["indexed_2.bmp"] = bmp_file(dib_header(w, h, 2) + palette_bytes(rgb_palette(4)),
                                      indexed_rows(w, h, 2, lambda x, y: (x ^ y) & 3))
    seeds["core_8.bmp"] = bmp_file(dib_header(w, h, 8, size=12) + palette_bytes(rgb_palette(256), core=True),
                                   indexed_rows(w, h, 8, lambda x, y: (x * y) & 255))
    seeds["core_24.bmp"] = bmp_file(dib_header(w, h, 24, size=12),
                                    true_rows(w, h, lambda x, y: bytes(pattern(w, h, x, y)[::-1])))

    def rgb555(x, y):
        r, g, b = pattern(w, h, x, y)
        return struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)

    def rgb565(x, y):
        r, g, b = pattern(w, h, x, y)
        return struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | b >> 3)

    seeds["rgb555.bmp"] = bmp_file(dib_header(w, h, 16), true_rows(w, h, rgb555))
    seeds["rgb565_bitfields.bmp"] = bmp_file(dib_header(w, h, 16, 3, masks=(0xF800, 0x07E0, 0x001F)),
                                             true_rows(w, h, rgb565))
    seeds["rgb24.bmp"] = bmp_file(dib_header(w, h, 24), true_rows(w, h, lambda x, y: bytes(pattern(w, h, x, y)[::-1])))
    seeds["rgb24_v4_top_down.bmp"] = bmp_file(
        dib_header(w, -h, 24, size=108), true_rows(w, h, lambda x, y: bytes(pattern(w, h, x, y)[::-1]), True))
    seeds["rgb32.bmp"] = bmp_file(dib_header(w, h, 32),
                                  true_rows(w, h, lambda x, y: bytes(pattern(w, h, x, y)[::-1]) + b"\x80"))
    seeds["rgb32_v5_bitfields.bmp"] = bmp_file(
        dib_header(w, h, 32, 3, size=124, masks=(0xFF, 0xFF00, 0xFF0000, 0xFF000000)),
        true_rows(w, h, lambda x, y: bytes(pattern(w, h, x, y)) + b"\xFF"))
    seeds["argb4444_alphabitfields.bmp"] = bmp_file(
        dib_header(w, h, 16, 6, masks=(0x0F00, 0x00F0, 0x000F, 0xF000)),
        true_rows(w, h, lambda x, y: struct.pack("<H", (x * 4 + y) & 0xFFFF)))

    rle8 = bytes([5, 1, 4, 2, 0, 0,  # runs, end of line
                  0, 4, 3, 4, 5, 6,  # absolute run
                  0, 2, 3, 1,  # delta
                  0, 3, 7, 8, 9, 0,  # absolute run padded
                  20, 10, 0, 0, 2, 11, 0, 0, 0, 1])
    seeds["rle8.bmp"] = bmp_file(dib_header(w, h, 8, 1, 16, image_size=len(rle8)) + palette_bytes(rgb_palette(16)),
                                 rle8)
    rle4 = bytes([7, 0x12, 6, 0x34, 0, 0, 0, 5, 0x56, 0x78, 0x90, 0, 0, 2, 2, 2, 9, 0xAB, 0, 0, 0, 1])
    seeds["rle4.bmp"] = bmp_file(dib_header(w, h, 4, 2, image_size=len(rle4)) + palette_bytes(rgb_palette(16)), rle4)
    seeds["no_offset.bmp"] = bmp_file(dib_header(w, h, 8) + palette_bytes(rgb_palette(256)),
                                      indexed_rows(w, h, 8, lambda x, y: x + y), off_bits=0)
    seeds["truncated_24.bmp"] = seeds["rgb24.bmp"][:-60]
    return seeds


# ----------------------------------------------------------------------------- PNG and ICO

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_file(w, h, color_type, row, depth=8, extra=b""):
    raw = b"".join(b"\0" + row(y) for y in range(h))
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, color_type, 0, 0, 0)) +
            extra + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def ico_file(images, kind=1):
    out = struct.pack("<HHH", 0, kind, len(images))
    at = 6 + 16 * len(images)
    for w, h, data in images:
        out += struct.pack("<BBBBHHII", w & 255, h & 255, 0, 0, 1, 32, len(data), at)
        at += len(data)
    return out + b"".join(d for _, _, d in images)


def icon_dib(w, h, bpp, xor_rows, mask, table=b"", colors_used=0):
    mask_rows = indexed_rows(w, h, 1, mask)
    return dib_header(w, 2 * h, bpp, colors_used=colors_used) + table + xor_rows + mask_rows


def ico_seeds():
    w = h = 16
    ring = lambda x, y: 1 if (x - 7.5) ** 2 + (y - 7.5) ** 2 > 56 else 0  # noqa: E731
    seeds = {}
    dib4 = icon_dib(w, h, 4, indexed_rows(w, h, 4, lambda x, y: (x // 2 + y) & 15), ring,
                    palette_bytes(rgb_palette(16)))
    dib8 = icon_dib(w, h, 8, indexed_rows(w, h, 8, lambda x, y: x * 16 + y), ring, palette_bytes(rgb_palette(256)))
    dib24 = icon_dib(w, h, 24, true_rows(w, h, lambda x, y: bytes(pattern(w, h, x, y)[::-1])), ring)
    dib32 = icon_dib(w, h, 32, true_rows(w, h, lambda x, y: bytes(pattern(w, h, x, y)[::-1]) + bytes([x * 17])),
                     lambda x, y: 0)
    dib32_no_alpha = icon_dib(w, h, 32, true_rows(w, h, lambda x, y: bytes(pattern(w, h, x, y)[::-1]) + b"\0"), ring)
    dib1 = icon_dib(32, 32, 1, indexed_rows(32, 32, 1, lambda x, y: (x ^ y) >> 2 & 1), lambda x, y: x < 4,
                    palette_bytes([(0, 0, 0), (255, 255, 255)]))
    seeds["icon_4bit.ico"] = ico_file([(w, h, dib4)])
    seeds["icon_8bit.ico"] = ico_file([(w, h, dib8)])
    seeds["icon_24bit.ico"] = ico_file([(w, h, dib24)])
    seeds["icon_32bit_alpha.ico"] = ico_file([(w, h, dib32)])
    seeds["icon_32bit_mask_only.ico"] = ico_file([(w, h, dib32_no_alpha)])
    seeds["icon_1bit_32px.ico"] = ico_file([(32, 32, dib1)])
    seeds["cursor.cur"] = ico_file([(w, h, dib4)], kind=2)
    seeds["icon_several.ico"] = ico_file([(w, h, dib8), (w, h, dib32), (32, 32, dib1)])
    rgba = png_file(w, h, 6, lambda y: b"".join(bytes(pattern(w, h, x, y)) + bytes([x * 16]) for x in range(w)))
    grey_alpha = png_file(w, h, 4, lambda y: b"".join(bytes([y * 16, x * 16]) for x in range(w)))
    paletted = png_file(w, h, 3, lambda y: bytes((x + y) & 3 for x in range(w)),
                        extra=png_chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9])) +
                        png_chunk(b"tRNS", bytes([255, 128, 0])))
    rgb16 = png_file(4, 4, 2, lambda y: b"".join(struct.pack(">HHH", x * 9000, y * 9000, 30000) for x in range(4)),
                     depth=16)
    seeds["png_rgba.ico"] = ico_file([(w, h, rgba)])
    seeds["png_grey_alpha.ico"] = ico_file([(w, h, grey_alpha)])
    seeds["png_paletted.ico"] = ico_file([(w, h, paletted)])
    seeds["png_rgb16.ico"] = ico_file([(4, 4, rgb16)])
    seeds["truncated.ico"] = seeds["icon_24bit.ico"][:-40]
    return seeds


# ----------------------------------------------------------------------------- JPEG

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7,
          14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46,
          53, 60, 61, 54, 47, 55, 62, 63]
QUANT_LUMA = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17,
              22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78,
              87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
QUANT_CHROMA = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66,
                99, 99, 99, 99, 99, 99] + [99] * 32
DC_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
DC_VALS = list(range(12))
AC_BITS = [0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D]
AC_VALS = [
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14,
    0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09,
    0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A,
    0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65,
    0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
    0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9,
    0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA,
    0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA,
    0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA]
COS = [[math.cos((2 * x + 1) * u * math.pi / 16) * (math.sqrt(0.5) if u == 0 else 1.0) for x in range(8)]
       for u in range(8)]


def huffman_codes(bits, vals):
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[vals[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


DC_CODES = huffman_codes(DC_BITS, DC_VALS)
AC_CODES = huffman_codes(AC_BITS, AC_VALS)


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc = self.n = 0

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)


def magnitude(v):
    size = abs(v).bit_length()
    return size, (v if v >= 0 else v + (1 << size) - 1)


def fdct_quant(block, quant):
    out = [0] * 64
    for v in range(8):
        for u in range(8):
            s = 0.0
            for y in range(8):
                cy = COS[v][y]
                row = block[y * 8:(y + 1) * 8]
                s += cy * sum(COS[u][x] * row[x] for x in range(8))
            out[v * 8 + u] = int(round(s / 4 / quant[v * 8 + u]))
    return [out[i] for i in ZIGZAG]


def put_dc(bw, diff):
    size, bits = magnitude(diff)
    bw.put(*DC_CODES[size])
    bw.put(bits, size)


def put_ac(bw, coeffs, start=1):
    run = 0
    for k in range(start, 64):
        c = coeffs[k]
        if c == 0:
            run += 1
            continue
        while run > 15:
            bw.put(*AC_CODES[0xF0])
            run -= 16
        size, bits = magnitude(c)
        bw.put(*AC_CODES[(run << 4) | size])
        bw.put(bits, size)
        run = 0
    if run:
        bw.put(*AC_CODES[0x00])


def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def dht(cls, ident, bits, vals):
    return bytes([(cls << 4) | ident]) + bytes(bits) + bytes(vals)


def jpeg_file(w, h, kind, sampling=(1, 1), sof=0xC0, restart=0, scans="interleaved", adobe=False, extra=b""):
    """kind: 'grey', 'ycc' or 'cmyk'; scans: 'interleaved', 'separate' or 'progressive'."""
    if kind == "grey":
        planes = [[[sum(pattern(w, h, x, y)) // 3 for x in range(w)] for y in range(h)]]
        comps = [(1, 1, 1, 0)]
    elif kind == "ycc":
        planes = [[[0] * w for _ in range(h)] for _ in range(3)]
        for y in range(h):
            for x in range(w):
                r, g, b = pattern(w, h, x, y)
                planes[0][y][x] = 0.299 * r + 0.587 * g + 0.114 * b
                planes[1][y][x] = 128 - 0.168736 * r - 0.331264 * g + 0.5 * b
                planes[2][y][x] = 128 + 0.5 * r - 0.418688 * g - 0.081312 * b
        comps = [(1, sampling[0], sampling[1], 0), (2, 1, 1, 1), (3, 1, 1, 1)]
    else:
        # Adobe files store the ink inverted.
        planes = [[[255 - ((x * 40 + y * 10 * (c + 1)) & 255) for x in range(w)] for y in range(h)] for c in range(4)]
        comps = [(1, 1, 1, 0), (2, 1, 1, 0), (3, 1, 1, 0), (4, 1, 1, 0)]
    hmax = max(c[1] for c in comps)
    vmax = max(c[2] for c in comps)
    mcux, mcuy = -(-w // (8 * hmax)), -(-h // (8 * vmax))

    # Each component's blocks over the MCU-padded picture, edges repeated, subsampled by averaging.
    blocks = []
    for (cid, hs, vs, tq), plane in zip(comps, planes):
        fx, fy = hmax // hs, vmax // vs
        cw, ch = mcux * hs * 8, mcuy * vs * 8
        sample = [[sum(plane[min(h - 1, y * fy + j)][min(w - 1, x * fx + i)] for j in range(fy) for i in range(fx))
                   / (fx * fy) for x in range(cw)] for y in range(ch)]
        quant = QUANT_LUMA if tq == 0 else QUANT_CHROMA
        grid = {}
        for by in range(ch // 8):
            for bx in range(cw // 8):
                blk = [sample[by * 8 + j][bx * 8 + i] - 128 for j in range(8) for i in range(8)]
                grid[(bx, by)] = fdct_quant(blk, quant)
        blocks.append(grid)

    out = bytearray(b"\xFF\xD8")
    if kind == "ycc" and not adobe:
        out += segment(0xE0, b"JFIF\0\x01\x01\0\0\x01\0\x01\0\0")
    if adobe:
        out += segment(0xEE, b"Adobe\0\x64\0\0\0\0\0")
    out += extra
    out += segment(0xDB, b"\x00" + bytes(QUANT_LUMA[i] for i in ZIGZAG) + b"\x01" + bytes(QUANT_CHROMA[i] for i in ZIGZAG))
    out += segment(sof, struct.pack(">BHHB", 8, h, w, len(comps)) +
                   b"".join(bytes([cid, (hs << 4) | vs, tq]) for cid, hs, vs, tq in comps))
    out += segment(0xC4, dht(0, 0, DC_BITS, DC_VALS) + dht(1, 0, AC_BITS, AC_VALS))
    if restart:
        out += segment(0xDD, struct.pack(">H", restart))

    def sos(indices, ss, se):
        return segment(0xDA, bytes([len(indices)]) + b"".join(bytes([comps[i][0], 0]) for i in indices) +
                       bytes([ss, se, 0]))

    def scan(indices, dc, ac):
        bw = BitWriter()
        data = bytearray()
        pred = [0] * len(comps)
        units = []
        if len(indices) > 1:
            for my in range(mcuy):
                for mx in range(mcux):
                    units.append([(i, mx * comps[i][1] + bx, my * comps[i][2] + by)
                                  for i in indices for by in range(comps[i][2]) for bx in range(comps[i][1])])
        else:
            i = indices[0]
            cw = -(-w * comps[i][1] // hmax)
            ch = -(-h * comps[i][2] // vmax)
            units = [[(i, bx, by)] for by in range(-(-ch // 8)) for bx in range(-(-cw // 8))]
        for n, unit in enumerate(units):
            if restart and n and n % restart == 0:
                bw.flush()
                data += bw.out + bytes([0xFF, 0xD0 + (n // restart - 1) % 8])
                bw = BitWriter()
                pred = [0] * len(comps)
            for i, bx, by in unit:
                coeffs = blocks[i][(bx, by)]
                if dc:
                    put_dc(bw, coeffs[0] - pred[i])
                    pred[i] = coeffs[0]
                if ac:
                    put_ac(bw, coeffs)
        bw.flush()
        return bytes(data + bw.out)

    every = list(range(len(comps)))
    if scans == "interleaved":
        out += sos(every, 0, 63) + scan(every, True, True)
    elif scans == "separate":
        for i in every:
            out += sos([i], 0, 63) + scan([i], True, True)
    else:
        out += sos(every, 0, 0) + scan(every, True, False)
        for i in every:
            out += sos([i], 1, 63) + scan([i], False, True)
    return bytes(out + b"\xFF\xD9")


def jpeg_seeds():
    seeds = {
        "grey_17x9.jpg": jpeg_file(17, 9, "grey"),
        "ycc420_33x21.jpg": jpeg_file(33, 21, "ycc", sampling=(2, 2)),
        "ycc422_extended.jpg": jpeg_file(24, 16, "ycc", sampling=(2, 1), sof=0xC1),
        "ycc444_restarts.jpg": jpeg_file(40, 24, "ycc", restart=3),
        "ycc444_separate_scans.jpg": jpeg_file(24, 16, "ycc", scans="separate"),
        "ycc420_progressive.jpg": jpeg_file(32, 32, "ycc", sampling=(2, 2), sof=0xC2, scans="progressive"),
        "cmyk_adobe.jpg": jpeg_file(16, 16, "cmyk", adobe=True),
        "comment_and_app1.jpg": jpeg_file(8, 8, "grey", extra=segment(0xFE, b"seed") +
                                          segment(0xE1, b"Exif\0\0" + bytes(20))),
    }
    whole = seeds["ycc420_33x21.jpg"]
    seeds["truncated.jpg"] = whole[:len(whole) * 85 // 100]
    progressive = seeds["ycc420_progressive.jpg"]
    seeds["truncated_progressive.jpg"] = progressive[:len(progressive) * 85 // 100]
    return seeds


def main():
    for name, seeds in (("bmp", bmp_seeds()), ("ico", ico_seeds()), ("jpeg", jpeg_seeds())):
        folder = os.path.join(HERE, "corpus", name)
        os.makedirs(folder, exist_ok=True)
        for file_name, data in sorted(seeds.items()):
            with open(os.path.join(folder, file_name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
