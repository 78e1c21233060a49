#pragma once
// The image circle of a circular fisheye on its photo: where the lens draws a picture at all. Centre and radius
// in the photo's stored pixels, pixel centres at integers (the frame's centre is ((W - 1) / 2, (H - 1) / 2)),
// so the PanoTools shift of the optical centre is d = mitteX - (W / 2 - 0.5), e = mitteY - (H / 2 - 0.5).
// The circle may reach beyond the frame (a circle cut off by its top and bottom edges).
struct Bildkreis {
    double mitteX = 0;
    double mitteY = 0;
    double radius = 0;

    bool gueltig() const { return radius > 0; }
    // The same circle on the photo scaled by `faktor` (a reduced decode: faktor = 1 / nenner).
    Bildkreis skaliert(double faktor) const
    {
        // Pixel centres at integers: the scaled centre of pixel k lies at (k + 0.5) * faktor - 0.5.
        return {(mitteX + 0.5) * faktor - 0.5, (mitteY + 0.5) * faktor - 0.5, radius * faktor};
    }
};
