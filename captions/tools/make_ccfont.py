#!/usr/bin/python3
"""Generates captions/CCFontDotMaps.cpp, the 177 glyphs (16 x 18 dots) of the
caption glyph font, from DejaVu Sans Mono Bold (Debian package
fonts-dejavu-core, free licence) with Pillow (python3-pil).

Run once from the source root:  /usr/bin/python3 captions/tools/make_ccfont.py
Each glyph is drawn 8 times larger, stretched a little in width (caption
cells are wide), reduced by area averaging and thresholded.  The blank, solid
and joining glyphs are drawn by rule, not from the font.
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
MAIN_FONT = os.path.join(FONT_DIR, "DejaVuSansMono-Bold.ttf")
FALLBACK_FONT = os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf")
WIDTH, HEIGHT = 16, 18
OVERSAMPLE = 8
EM = 15            # em size in dots
BASELINE = 14      # dot row of the baseline
STRETCH = 1.35     # horizontal stretch of the monospace advance
THRESHOLD = 0.42   # ink coverage that sets a dot

# font code -> character drawn (None: blank glyph).  0x20-0x7F are the 608
# standard set, whose ten replaced positions show other letters.
REPLACED = {0x2A: "á", 0x5C: "é", 0x5E: "í", 0x5F: "ó", 0x60: "ú",
            0x7B: "ç", 0x7C: "÷", 0x7D: "Ñ", 0x7E: "ñ"}
SPECIAL = "®°½¿™¢£♪à\u00a0èâêîôû"           # font codes 0x80-0x8F
EXTENDED = {                                 # font codes 0x90-0xCE
    0x90: "ì", 0x91: "ò", 0x92: "ù", 0x93: "Á", 0x94: "É", 0x95: "Í", 0x96: "Ó", 0x97: "Ú",
    0x98: "À", 0x99: "È", 0x9A: "Ì", 0x9B: "Ò", 0x9C: "Ù", 0x9D: "Â", 0x9E: "Ê", 0x9F: "Î",
    0xA0: "Ô", 0xA1: "Û", 0xA2: "Ä", 0xA3: "Ë", 0xA4: "Ï", 0xA5: "Ö", 0xA6: "Ü", 0xA7: "ä",
    0xA8: "ë", 0xA9: "ï", 0xAA: "ö", 0xAB: "ü", 0xAC: "\u2018", 0xAD: "\u2019", 0xAE: "\u201c",
    0xAF: "\u201d", 0xB0: "¡", 0xB1: "Ç", 0xB2: "«", 0xB3: "»", 0xB4: "Ã", 0xB5: "ã", 0xB6: "Õ",
    0xB7: "õ", 0xB8: "Å", 0xB9: "å", 0xBA: None, 0xBB: None, 0xBC: "Ø", 0xBD: "ø", 0xBE: "ß",
    0xBF: "{", 0xC0: "}", 0xC1: "*", 0xC2: "\u2022", 0xC3: "\u2014", 0xC4: "©", 0xC5: "\\",
    0xC6: "^", 0xC7: "_", 0xC8: "~", 0xC9: "¥", 0xCA: "¤", 0xCB: "\u250c", 0xCC: "\u2510",
    0xCD: "\u2514", 0xCE: "\u2518", 0xCF: None, 0xD0: None,
}


def character_of(code):
    if code == 0x20:
        return None
    if code < 0x80:
        return REPLACED.get(code, chr(code))
    if code < 0x90:
        ch = SPECIAL[code - 0x80]
        return None if ch == "\u00a0" else ch
    return EXTENDED[code]


def has_glyph(font, ch):
    # A missing character renders as the font's .notdef box.
    probe = font.getmask("\ue000")
    mask = font.getmask(ch)
    return mask.size != probe.size or bytes(mask) != bytes(probe)


def render(ch):
    """Dots of one character as 18 row words, shrunk until its ink fits."""
    for em in range(EM, 8, -1):
        font = ImageFont.truetype(MAIN_FONT, em * OVERSAMPLE)
        if not has_glyph(font, ch):
            font = ImageFont.truetype(FALLBACK_FONT, em * OVERSAMPLE)
        big_w, big_h = WIDTH * OVERSAMPLE * 2, HEIGHT * OVERSAMPLE
        image = Image.new("L", (big_w, big_h), 0)
        draw = ImageDraw.Draw(image)
        advance = font.getlength(ch)
        x0 = (big_w - advance) / 2
        draw.text((x0, BASELINE * OVERSAMPLE), ch, font=font, fill=255, anchor="ls")
        box = image.getbbox()
        if box is None:
            return [0] * HEIGHT
        top_ok = box[1] >= 0 and image.crop((0, 0, big_w, 1)).getbbox() is None
        bottom_ok = image.crop((0, big_h - 1, big_w, big_h)).getbbox() is None
        # Stretch the width, then keep the centre 16 dots.
        stretched_w = int(round(big_w * STRETCH))
        wide = image.resize((stretched_w, big_h), Image.LANCZOS)
        left = (stretched_w - WIDTH * OVERSAMPLE) // 2
        cell = wide.crop((left, 0, left + WIDTH * OVERSAMPLE, big_h))
        lost = wide.getbbox()
        fits_w = lost is None or (lost[0] >= left and lost[2] <= left + WIDTH * OVERSAMPLE)
        if top_ok and bottom_ok and fits_w:
            small = cell.resize((WIDTH, HEIGHT), Image.BOX)
            rows = []
            for y in range(HEIGHT):
                word = 0
                for x in range(WIDTH):
                    if small.getpixel((x, y)) >= THRESHOLD * 255:
                        word |= 0x8000 >> x
                rows.append(word)
            return rows
    sys.exit("cannot fit %r" % ch)


def ruled(code):
    """Glyphs fixed by rule: they must be blank, solid or join their neighbours."""
    if code == 0x7F:
        return [0x7FFE] * HEIGHT                       # solid block
    if code == 0xC3:
        return [0xFFFF if r in (8, 9) else 0 for r in range(HEIGHT)]      # em dash
    if code == 0xC7:
        return [0xFFFF if r in (16, 17) else 0 for r in range(HEIGHT)]    # low line
    corners = {0xCB: ("top", 0xF000), 0xCC: ("top", 0x000F),
               0xCD: ("bottom", 0xF000), 0xCE: ("bottom", 0x000F)}
    if code in corners:
        side, bar = corners[code]
        bar_rows = range(0, 3) if side == "top" else range(15, 18)
        return [0xFFFF if r in bar_rows else bar for r in range(HEIGHT)]
    return None


def main():
    out_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "CCFontDotMaps.cpp")
    lines = [
        "// Glyph table of the caption glyph font: 177 glyphs of 18 rows, one 16-bit",
        "// word a row, most significant bit = leftmost dot.  Generated by",
        "// captions/tools/make_ccfont.py from DejaVu Sans Mono Bold; do not edit.",
        '#include "captions/CCFontDotMaps.h"',
        "",
        "const uint16_t gCCFontDotMaps[177 * 18] = {",
    ]
    for index in range(177):
        code = index + 0x20
        rows = ruled(code)
        ch = character_of(code)
        if rows is None:
            rows = [0] * HEIGHT if ch is None else render(ch)
        label = "blank" if ch is None else "U+%04X" % ord(ch)
        lines.append("    // glyph %d, font code 0x%02X, %s" % (index, code, label))
        for row in rows:
            picture = "".join("#" if row & (0x8000 >> x) else "." for x in range(WIDTH))
            lines.append("    0x%04X,  // %s" % (row, picture))
    lines.append("};")
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
