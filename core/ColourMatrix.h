// ColourMatrix: the value that crosses ColourMatrix links, a 5 x 5 colour
// matrix in row order (element (row, column) at row * 5 + column) applied
// to a colour (red, green, blue, alpha, 1) as a row vector; row 4 adds
// offsets. The producer owns it; a consumer may change it during its pull
// and the producer restores it at its next pull.
#pragma once

struct ColourMatrix
{
    float m[25] = {};

    static ColourMatrix Identity()
    {
        ColourMatrix matrix;
        for (int i = 0; i < 5; i++)
            matrix.m[i * 6] = 1.0f;
        return matrix;
    }
};
