#!/usr/bin/env python3
"""Regenerates the JPEG fixtures and their reference bitmaps.

Needs cjpeg and djpeg (libjpeg-turbo-progs), ImageMagick's convert, and a C
compiler with the libjpeg headers for make_raw_jpeg.c, which writes the colour
spaces cjpeg cannot. The source pictures are drawn here from formulas, so the
fixtures are reproducible; the reference bitmaps are djpeg's decodes with the
accurate integer DCT (djpeg -bmp -dct int), which uses libjpeg's defaults:
fancy upsampling and block smoothing on, and for CMYK the conversion of its
BMP writer, R = C * K / 255 and so on (the Adobe convention: 255 is no ink).
"""
import math
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def write_pnm(path, w, h, pixel, grey=False):
    with open(path, "wb") as f:
        f.write(b"P5\n" if grey else b"P6\n")
        f.write(b"%d %d\n255\n" % (w, h))
        for y in range(h):
            for x in range(w):
                v = pixel(x, y)
                f.write(bytes([v]) if grey else bytes(v))


def clamp(v):
    return max(0, min(255, int(round(v))))


def pattern(x, y, w, h):
    """Gradients with sharp saturated edges, where chroma upsampling shows."""
    r = x * 255 // (w - 1)
    g = y * 255 // (h - 1)
    b = 255 if (x // 5 + y // 5) % 2 else 40
    if 8 <= x < 16 and 6 <= y < 14:
        r, g, b = 230, 20, 30
    return (r, g, b)


def photo(x, y):
    """Smooth changes of hue over many distinct colours, like a photograph."""
    return (clamp(128 + 110 * math.sin(x / 7.0)),
            clamp(128 + 110 * math.sin(y / 5.0 + x / 11.0)),
            clamp(128 + 110 * math.cos((x + y) / 9.0)))


# DC scans and low AC bands at reduced precision, never refined: a valid
# progressive file whose coefficients are not all known, which is when
# block smoothing changes the decoded pixels.
PARTIAL_SCANS = """\
0,1,2: 0 0 0 1;
0: 1 5 0 2;
1: 1 63 0 1;
2: 1 63 0 1;
0: 6 63 0 1;
"""

FIXTURES = [
    # name, source, cjpeg options
    ("rgb_420_37x23", "pattern37x23", ["-quality", "85", "-sample", "2x2"]),
    ("rgb_422_40x24", "pattern40x24", ["-quality", "85", "-sample", "2x1"]),
    ("rgb_444_24x16", "pattern24x16", ["-quality", "85", "-sample", "1x1"]),
    ("rgb_progressive_37x23", "pattern37x23", ["-quality", "85", "-progressive"]),
    ("rgb_partial_progressive_37x23", "pattern37x23", ["-quality", "85", "-scans", "partial.scans"]),
    ("rgb_restart_37x23", "pattern37x23", ["-quality", "85", "-restart", "1B"]),
    ("rgb_arithmetic_37x23", "pattern37x23", ["-quality", "85", "-arithmetic"]),
    ("grey_33x17", "grey33x17", ["-quality", "85", "-grayscale"]),
    ("grey_ramp_256x4", "ramp256x4", ["-quality", "100", "-grayscale"]),
    ("photo_64x48", "photo64x48", ["-quality", "90"]),
]


def inverted_cmyk(rgb):
    """The Adobe convention, 255 meaning no ink: black takes the darkness and
    the colours are stretched by what is left."""
    top = max(rgb)
    if top == 0:
        return bytes([255, 255, 255, 0])
    return bytes([v * 255 // top for v in rgb] + [top])


# CMYK written by libjpeg itself: name, whether it has the Adobe marker (then
# with transform 0, plain CMYK); without one, only the four components say
# that it is CMYK.
CMYK_FIXTURES = [("cmyk_24x16", 1), ("cmyk_no_adobe_24x16", 0)]


def make_raw_jpeg(tmp, name, space, adobe, w, h, components, sample):
    tool = os.path.join(tmp, "make_raw_jpeg")
    if not os.path.exists(tool):
        subprocess.run(["cc", "-O2", "-o", tool, os.path.join(HERE, "make_raw_jpeg.c"), "-ljpeg"], check=True)
    samples = b"".join(sample(x, y) for y in range(h) for x in range(w))
    subprocess.run([tool, os.path.join(HERE, name + ".jpg"), str(w), str(h), str(components), space, str(adobe)],
                   input=samples, check=True)


def djpeg_reference(name):
    subprocess.run(["djpeg", "-bmp", "-dct", "int", "-outfile", os.path.join(HERE, name + ".bmp"),
                    os.path.join(HERE, name + ".jpg")], check=True)


def main():
    tmp = os.path.join(HERE, "tmp")
    os.makedirs(tmp, exist_ok=True)
    sources = {}
    for w, h in [(37, 23), (40, 24), (24, 16)]:
        p = os.path.join(tmp, "pattern%dx%d.ppm" % (w, h))
        write_pnm(p, w, h, lambda x, y, w=w, h=h: pattern(x, y, w, h))
        sources["pattern%dx%d" % (w, h)] = p
    p = os.path.join(tmp, "grey33x17.pgm")
    write_pnm(p, 33, 17, lambda x, y: (x * 7 + y * 5) % 256 if x < 20 else 200, grey=True)
    sources["grey33x17"] = p
    p = os.path.join(tmp, "ramp256x4.pgm")
    write_pnm(p, 256, 4, lambda x, y: x, grey=True)
    sources["ramp256x4"] = p
    p = os.path.join(tmp, "photo64x48.ppm")
    write_pnm(p, 64, 48, photo)
    sources["photo64x48"] = p
    scans = os.path.join(tmp, "partial.scans")
    with open(scans, "w") as f:
        f.write(PARTIAL_SCANS)

    for name, source, options in FIXTURES:
        options = [scans if o == "partial.scans" else o for o in options]
        subprocess.run(["cjpeg", *options, "-outfile", os.path.join(HERE, name + ".jpg"), sources[source]],
                       check=True)
        djpeg_reference(name)

    # CMYK as editing programs write it: ImageMagick stores it as YCCK
    # (Adobe marker, transform 2), inverted.
    subprocess.run(["convert", sources["pattern24x16"], "-colorspace", "CMYK", "-quality", "85",
                    os.path.join(HERE, "ycck_24x16.jpg")], check=True)
    djpeg_reference("ycck_24x16")
    for name, adobe in CMYK_FIXTURES:
        make_raw_jpeg(tmp, name, "cmyk", adobe, 24, 16, 4,
                      lambda x, y: inverted_cmyk(pattern(x, y, 24, 16)))
        djpeg_reference(name)
    # Two components are no colour space libjpeg can convert: an error case.
    make_raw_jpeg(tmp, "two_components_8x8", "unknown", 0, 8, 8, 2, lambda x, y: bytes([x * 32, y * 32]))

    for f in os.listdir(tmp):
        os.remove(os.path.join(tmp, f))
    os.rmdir(tmp)


if __name__ == "__main__":
    main()
