#!/bin/sh
# Regenerates the bitmap fixtures of the map tests. The bitmaps and their reference pictures
# (.ppm) come from ImageMagick 6 ("convert", Debian package imagemagick); rle4.bmp is written
# by hand below (ImageMagick writes run-length bitmaps at 8 bits only) and its reference is
# ImageMagick's decoding of it. Run from this folder.
set -e
convert -size 13x7 xc:white -fill 'rgb(255,0,0)' -draw "rectangle 2,1 6,4" \
    -fill 'rgb(0,0,255)' -draw "point 10,5" -fill 'rgb(0,146,85)' -draw "rectangle 8,0 12,2" \
    -fill 'rgb(100,100,100)' -draw "point 0,6" src.png
convert src.png -type Palette -compress RLE BMP3:rle8.bmp
convert src.png -type TrueColor BMP3:rgb24.bmp
convert src.png -type Palette -colors 8 BMP3:pal4.bmp
convert src.png -type Bilevel BMP3:mono.bmp
python3 - <<'PY'
import struct
# 13 x 7, 4 bits, RLE4: runs, absolute runs, a delta, end of line and end of bitmap.
table = [(0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]
table += [(17 * i, 17 * i, 17 * i) for i in range(10)]
# Bottom row first. Row 4 is skipped by the delta and stays colour 0.
data = (bytes([13, 0x12, 0, 0]) +                            # 13 pixels alternating 1, 2; EOL
        bytes([0, 5, 0x34, 0x51, 0x20, 0, 8, 0xFF, 0, 0]) +  # absolute 3 4 5 1 2, 8 x 15
        bytes([4, 0x55, 0, 2, 3, 0, 3, 0x33, 0, 0]) +        # 4 x 5, move right 3, 3 x 3
        bytes([13, 0x66, 0, 0]) +
        bytes([0, 2, 2, 1, 2, 0xE1, 0, 0]) +                 # move 2 right and 1 up; 14 1
        bytes([0, 3, 0x9A, 0xB0, 10, 0x77, 0, 0]) +          # absolute 9 10 11, 10 x 7
        bytes([0, 1]))                                       # end of bitmap
bits_offset = 14 + 40 + 4 * 16
info = struct.pack('<IiiHHIIiiII', 40, 13, 7, 1, 4, 2, len(data), 0, 0, 16, 16)
pal = b''.join(bytes([b, g, r, 0]) for (r, g, b) in table)
head = struct.pack('<HIHHI', 0x4D42, bits_offset + len(data), 0, 0, bits_offset)
open('rle4.bmp', 'wb').write(head + info + pal + data)
PY
for f in rle8 rgb24 pal4 mono rle4; do convert $f.bmp -depth 8 $f.ppm; done
rm -f src.png
