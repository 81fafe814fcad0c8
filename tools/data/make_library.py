#!/usr/bin/env python3
"""Writes data/lib_material_vzr50.lmt, the material library the program ships.

24 common coating materials (oxides, fluorides, a sulfide and metals) with
their bulk densities in g/cm3 and Z-ratios (acoustic impedance of quartz over
that of the material; 1 where none is established). Each material is a block
of 34 fields, as the program's own library rewrites keep them: the name field
("_" and the name), the density, 31 unused fields ("0") and the Z factor. Every
field is a quoted text on a line of its own, Windows-1251, CR LF.

Run from anywhere: python3 tools/data/make_library.py
"""

import pathlib

MATERIALS = [
    # name, density g/cm3, Z-ratio
    ("SiO2", "2.2", "1.07"),
    ("SiO", "2.13", "0.87"),
    ("TiO2", "4.26", "0.4"),
    ("Ta2O5", "8.2", "0.3"),
    ("Al2O3", "3.97", "0.336"),
    ("ZrO2", "5.6", "1"),
    ("HfO2", "9.68", "1"),
    ("Nb2O5", "4.47", "1"),
    ("Y2O3", "5.01", "1"),
    ("MgF2", "3.18", "0.637"),
    ("CaF2", "3.18", "0.775"),
    ("LaF3", "5.94", "1"),
    ("YF3", "4.01", "1"),
    ("BaF2", "4.886", "0.793"),
    ("Na3AlF6", "2.9", "1"),
    ("ZnS", "4.09", "0.775"),
    ("Al", "2.7", "1.08"),
    ("Ag", "10.5", "0.529"),
    ("Au", "19.3", "0.381"),
    ("Cr", "7.2", "0.305"),
    ("Cu", "8.93", "0.437"),
    ("Ni", "8.91", "0.331"),
    ("Ti", "4.5", "0.628"),
    ("Ge", "5.35", "0.516"),
]

FIELDS_PER_MATERIAL = 34


def block(name, density, zratio):
    fields = ["_" + name, density] + ["0"] * (FIELDS_PER_MATERIAL - 3) + [zratio]
    assert len(fields) == FIELDS_PER_MATERIAL
    return "".join('"%s"\r\n' % f for f in fields)


def main():
    assert len(MATERIALS) == 24
    text = "".join(block(*m) for m in MATERIALS)
    out = pathlib.Path(__file__).resolve().parents[2] / "data" / "lib_material_vzr50.lmt"
    out.write_bytes(text.encode("cp1251"))
    print(out)


if __name__ == "__main__":
    main()
