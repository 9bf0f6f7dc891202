/* Writes raw samples from standard input as a JPEG in a colour space that
 * cjpeg cannot produce: CMYK, YCCK or an unknown one of any component count.
 * Built and run by make_fixtures.py:
 *   make_raw_jpeg OUT WIDTH HEIGHT COMPONENTS cmyk|ycck|unknown ADOBE(0|1) < samples
 * The samples are interleaved, COMPONENTS bytes a pixel, top row first. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <jpeglib.h>

int main(int argc, char **argv)
{
    if (argc != 7) {
        fprintf(stderr, "usage: %s OUT WIDTH HEIGHT COMPONENTS cmyk|ycck|unknown ADOBE\n", argv[0]);
        return 2;
    }
    const int width = atoi(argv[2]), height = atoi(argv[3]), components = atoi(argv[4]);
    const J_COLOR_SPACE space = strcmp(argv[5], "cmyk") == 0 ? JCS_CMYK
                              : strcmp(argv[5], "ycck") == 0 ? JCS_YCCK
                                                              : JCS_UNKNOWN;
    const size_t rowBytes = (size_t)width * (size_t)components;
    unsigned char *samples = malloc(rowBytes * (size_t)height);
    if (!samples || fread(samples, rowBytes, (size_t)height, stdin) != (size_t)height) {
        fprintf(stderr, "short input\n");
        return 1;
    }
    FILE *out = fopen(argv[1], "wb");
    if (!out) {
        perror(argv[1]);
        return 1;
    }

    struct jpeg_compress_struct cinfo;
    struct jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = (JDIMENSION)width;
    cinfo.image_height = (JDIMENSION)height;
    cinfo.input_components = components;
    cinfo.in_color_space = space == JCS_UNKNOWN ? JCS_UNKNOWN : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, space);
    jpeg_set_quality(&cinfo, 85, TRUE);
    cinfo.write_Adobe_marker = atoi(argv[6]) ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = samples + cinfo.next_scanline * rowBytes;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    fclose(out);
    free(samples);
    return 0;
}
