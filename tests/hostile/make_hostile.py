#!/usr/bin/env python3
"""Writes the hostile corpus: small .vl3 files (most of them gzip-compressed) that each
stress one way a file can make the viewer spend time or memory out of proportion to its
size. Nothing binary is kept in the repository: the files are made here at test time.

usage: make_hostile.py OUTDIR [--scale S] [--only NAME]
S multiplies the sizes (1 is the corpus the tests use; the growth benchmark uses more).
"""
import argparse
import os
import struct
import zlib

HEADER = '<?xml version="1.0" encoding="utf-8"?>'
PAGE = ('<TvlmReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" '
        'LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">')


def report(pages, sources='', dictionary='', outline='', anchors=''):
    return (HEADER + '<preparedreport><previewpages>' + pages + '</previewpages><sourcepages>' + sources +
            '</sourcepages><dictionary>' + dictionary + '</dictionary><outline>' + outline +
            '</outline><anchors>' + anchors + '</anchors></preparedreport>')


def memo(attrs):
    return '<TvlmMemoView Name="M" Left="10" Top="10" Width="400" Height="200" GroupIndex="0" ' + attrs + '/>'


def full_page(body):
    """A prepared page stored whole (no source page)."""
    return PAGE + body + '</TvlmReportPage>'


class Vl3Writer:
    """A .vl3 file as this system writes it: gzip whose time field holds the Adler-32 of the
    content (high byte first), written piece by piece so that no bomb is held in memory."""

    def __init__(self, path):
        self.f = open(path, 'wb')
        self.f.write(b'\x1f\x8b\x08\x08\0\0\0\0\0\x001.vl3\0')
        self.z = zlib.compressobj(6, zlib.DEFLATED, -15)
        self.adler, self.crc, self.size = 1, 0, 0

    def write(self, data):
        self.adler = zlib.adler32(data, self.adler)
        self.crc = zlib.crc32(data, self.crc)
        self.size += len(data)
        self.f.write(self.z.compress(data))

    def close(self):
        self.f.write(self.z.flush())
        self.f.write(struct.pack('<II', self.crc & 0xFFFFFFFF, self.size & 0xFFFFFFFF))
        self.f.seek(4)
        self.f.write(struct.pack('>I', self.adler & 0xFFFFFFFF))
        self.f.close()


def write(outdir, name, text, compress=True):
    data = text.encode('latin-1')
    path = os.path.join(outdir, name + '.vl3')
    if not compress:
        with open(path, 'wb') as f:
            f.write(data)
        return
    w = Vl3Writer(path)
    w.write(data)
    w.close()


def write_stream(outdir, name, pieces):
    w = Vl3Writer(os.path.join(outdir, name + '.vl3'))
    for piece in pieces:
        w.write(piece)
    w.close()


def repeated(prefix, unit, count, suffix):
    yield prefix.encode('latin-1')
    block = (unit * 65536).encode('latin-1')
    while count >= 65536:
        yield block
        count -= 65536
    yield (unit * count).encode('latin-1')
    yield suffix.encode('latin-1')


def bmp_rle8(width, height, color):
    """A run-length BMP that is all one colour: a few bytes that decode to width x height."""
    rle = b'\x00\x01'  # end of bitmap: every pixel keeps colour 0
    palette = struct.pack('<I', color)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 1, len(rle), 0, 0, 1, 0)
    offset = 14 + len(info) + len(palette)
    return b'BM' + struct.pack('<IHHI', offset + len(rle), 0, 0, offset) + info + palette + rle


def picture(name, left, top, width, height, bmp):
    """A picture view whose picture is stored in the file, as the serializer writes it."""
    data = b'\x07TBitmap' + struct.pack('<I', len(bmp)) + bmp
    prop = b'\x04Data\x0a' + struct.pack('<I', len(data)) + data
    return ('<TvlmPictureView Name="%s" Left="%s" Top="%s" Width="%s" Height="%s" Picture.PropData="%s"/>' %
            (name, left, top, width, height, prop.hex().upper()))


def corpus(scale):
    s = scale
    files = {}

    # Depth: nested bands in a page stored whole; an outline nested as deep.
    depth = int(40000 * s)
    files['deep_components'] = report(
        full_page('<TvlmMasterData Height="1" Width="1">' * depth + memo('Memo.Text="bottom"') +
                  '</TvlmMasterData>' * depth))
    files['deep_memos'] = report(full_page(
        ('<TvlmMemoView Left="1" Top="1" Width="300" Height="20" Memo.Text="d">') * int(5000 * s) +
        '</TvlmMemoView>' * int(5000 * s)))
    files['deep_outline'] = report(
        full_page(memo('Memo.Text="x"')),
        outline='<item text="o" page="0" top="0">' * int(30000 * s) + '</item>' * int(30000 * s))

    # Text layout: one long line, many justified words, many tag groups.
    files['long_line'] = report(full_page(memo('Memo.Text="' + 'x' * int(100000 * s) + '"')))
    files['long_word_break'] = report(full_page(memo('WordBreak="1" Memo.Text="' + 'ab' * int(50000 * s) + '"')))
    files['justified_words'] = report(full_page(memo('HAlign="haBlock" Memo.Text="' + 'word ' * int(25000 * s) + '"')))
    files['tag_groups'] = report(full_page(memo(
        'AllowHTMLTags="1" Memo.Text="' + '&#60;b&#62;x&#60;/b&#62; ' * int(20000 * s) + '"')))
    files['font_color_tags'] = report(full_page(memo(
        'AllowHTMLTags="1" Memo.Text="' + '&#60;font color' * int(20000 * s) + '"')))
    files['many_lines'] = report(full_page(memo('Memo.Text="' + 'line&#13;&#10;' * int(50000 * s) + '"')))

    # Off-page extents and values that are huge, negative or not numbers.
    files['tall_underlines'] = report(full_page(memo('Height="1000000000" Underlines="1" Memo.Text="a"')))
    files['wide_diagonal'] = report(full_page(
        '<TvlmShapeView Left="0" Top="0" Width="100000" Height="100000" Shape="skDiagonal1" '
        'Frame.Width="100000"/>'
        '<TvlmLineView Left="0" Top="0" Width="100000" Height="100000" Diagonal="1" Frame.Width="100000"/>'))
    odd = ['1e308', '-1e308', 'NaN', 'INF', '-INF', '1e-320', '2147483648', '-2147483649', '',
           '99999999999999999999999']
    files['odd_values'] = report(full_page(''.join(
        memo('Left="%s" Top="%s" Width="%s" Height="%s" Frame.Width="%s" Frame.Typ="15" Font.Size="%s" '
             'Rotation="%s" LineSpacing="%s" CharSpacing="%s" GapX="%s" ParagraphGap="%s" Memo.Text="v"' %
             ((v,) * 11)) +
        '<TvlmShapeView Left="%s" Top="0" Width="%s" Height="%s" Frame.Width="%s" Shape="skEllipse"/>' % ((v,) * 4)
        for v in odd)))
    files['huge_font'] = report(full_page(memo('Font.Size="2000000" ParentFont="0" Memo.Text="big"') +
                                          memo('Font.Size="-2000000" ParentFont="0" Rotation="45" Memo.Text="neg"')))

    # Decoded pictures far beyond what their bytes are: one page of many distinct large
    # pictures, and one large picture on every page of a report.
    big = int(10000 * min(s, 1))
    files['pictures_many_large'] = report(full_page(''.join(
        picture('Pic%d' % i, 10 + (i % 6) * 100, 10 + (i // 6) * 100, 90, 90, bmp_rle8(big, big, 0x010101 * i))
        for i in range(30))))
    files['picture_every_page'] = report(
        '<page0><p1/></page0>' * int(200 * s),
        PAGE + picture('Pic1', 10, 10, 300, 300, bmp_rle8(big, big, 0x336699)) + '</TvlmReportPage>',
        '<p1 name="Page0.Pic1"/>')

    # Values at the edge of the integer range where they enter arithmetic.
    files['edge_integers'] = report(
        full_page(memo('Font.Height="2147483647" ParentFont="0" Memo.Text="tall"') +
                  memo('Font.Height="-2147483648" ParentFont="0" Memo.Text="deep"') +
                  memo('Width="1e308" Height="1e308" Rotation="90" Memo.Text="rotated"') +
                  picture('Pic', 0, 0, '1e308', '1e308', bmp_rle8(4, 4, 0)) +
                  memo('URL="#far" Memo.Text="anchor"') + memo('URL="@2147483647" Memo.Text="page"')),
        anchors='<item text="far" page="2147483647" top="2147483647"/>',
        outline='<item text="o" page="2147483647" top="-2147483648"/>')
    files['dmp_edges'] = report(
        '<TvlmDMPPage Name="D" PaperWidth="210" PaperHeight="297" PaperSize="9">' +
        '<TvlmDMPMemoView Name="M" Left="100" Top="10" Width="-1e300" Height="-1e300" Memo.Text="w"/>' +
        '<TvlmDMPMemoView Name="N" Left="-1e300" Top="1e300" Width="1e300" Height="20" Memo.Text="v"/>' +
        '</TvlmDMPPage>')

    # Many objects: a source page with its dictionary, and memos that flow into each other.
    n = int(16000 * s)
    src = PAGE + ''.join(memo('Name="Memo%d" Top="%d" Memo.Text="m%d"' % (i, i % 1000, i)).replace('Name="M" ', '')
                         for i in range(n)) + '</TvlmReportPage>'
    dic = ''.join('<m%d name="Page0.Memo%d"/>' % (i, i) for i in range(n))
    body = ''.join('<m%d/>' % i for i in range(0, n, 7))
    files['many_objects'] = report('<page0>' + body + '</page0>', src, dic)
    flow = PAGE + ''.join(
        memo('Name="Memo%d" FlowTo="Memo%d" Memo.Text="f"' % (i, i + 1)).replace('Name="M" ', '')
        for i in range(n)) + '</TvlmReportPage>'
    files['flowto_objects'] = report('<page0/>', flow)
    files['aligned_views'] = report(full_page(
        '<TvlmMasterData Name="Band1" Left="0" Top="0" Width="700" Height="1000">' + ''.join(
            memo('Name="Memo%d" Left="%d" Top="%d" Width="20" Height="1" Align="baLeft" Memo.Text="a"' %
                 (i, i % 500, i)).replace('Name="M" ', '') for i in range(int(30000 * s))) + '</TvlmMasterData>'))
    files['many_pages'] = report('<page0/>' * int(20000 * s), PAGE + memo('Name="Memo1"') + '</TvlmReportPage>',
                                 '<m1 name="Page0.Memo1"/>')
    files['many_anchors'] = report(full_page(memo('Memo.Text="a"')),
                                   anchors='<item text="a" page="0" top="0"/>' * int(100000 * s))

    # A class that is registered but abstract-looking, named through an alias.
    files['custom_memo'] = report(
        '<page0><c1 x="custom text"/></page0>',
        PAGE + '<TvlmCustomMemoView Name="Custom1" Left="10" Top="10" Width="200" Height="40"/></TvlmReportPage>',
        '<c1 name="Page0.Custom1"/>')

    # Broken structure: aliases to missing pages, unknown classes, a cut-off stream.
    files['bad_aliases'] = report('<page7/><zz/><page-1/><page0><nope/></page0>',
                                  PAGE + '</TvlmReportPage>', '<m1 name="Page9.Memo1"/><m2 name=""/>')
    return files


def bombs(outdir, scale):
    # A few hundred kilobytes that inflate to hundreds of megabytes of tiny elements.
    count = int(50000000 * scale)
    write_stream(outdir, 'bomb_elements', repeated(HEADER + '<preparedreport><previewpages>', '<a/>', count,
                                                   '</previewpages></preparedreport>'))
    write_stream(outdir, 'bomb_nesting', repeated(HEADER + '<preparedreport><outline>', '<a>', count, ''))
    write_stream(outdir, 'bomb_page', repeated(
        HEADER + '<preparedreport><previewpages><page0>', '<m1/>', count // 2,
        '</page0></previewpages><sourcepages>' + PAGE + memo('Name="Memo1"') +
        '</TvlmReportPage></sourcepages><dictionary><m1 name="Page0.Memo1"/></dictionary></preparedreport>'))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('outdir')
    ap.add_argument('--scale', type=float, default=1.0)
    ap.add_argument('--only')
    args = ap.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    for name, text in corpus(args.scale).items():
        if args.only and name != args.only:
            continue
        write(args.outdir, name, text)
    if not args.only or args.only.startswith('bomb'):
        bombs(args.outdir, args.scale)
    # One file stored plain, cut off in the middle of an element.
    if not args.only:
        write(args.outdir, 'truncated_plain', report(full_page(memo('Memo.Text="cut"')))[:300], compress=False)


if __name__ == '__main__':
    main()
