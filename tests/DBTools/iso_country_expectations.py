#!/usr/bin/env python3
"""Expected country names of the generated country resource, read the independent way: codes
from iso-codes' ISO 3166-1 table and names through Python's gettext (the generator parses the
.mo files itself).

    iso_country_expectations.py OUT.tsv

Lines: alpha-3, alpha-2, then the names in deu, fra, spa, rus, jpn.
"""
import gettext
import json
import sys

LOCALES = [("deu", "de"), ("fra", "fr"), ("spa", "es"), ("rus", "ru"), ("jpn", "ja")]


def main(argv):
    with open("/usr/share/iso-codes/json/iso_3166-1.json", encoding="utf-8") as f:
        countries = json.load(f)["3166-1"]
    catalogues = [gettext.translation("iso_3166-1", "/usr/share/locale", languages=[loc])
                  for _, loc in LOCALES]
    with open(argv[1], "w", encoding="utf-8") as out:
        out.write("#" + "\t".join(tag for tag, _ in LOCALES) + "\n")
        for c in sorted(countries, key=lambda c: c["alpha_3"]):
            names = [cat.gettext(c["name"]) for cat in catalogues]
            out.write("\t".join([c["alpha_3"], c["alpha_2"]] + names) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
