"""The world-map header file "WM_<version>_<revision>.map" and the fixtures beside it.

Section order respects what each section needs: 0 (base values) and 1 (languages) first, then
2 (admin countries), 3 (OTM), 13 (abbreviations), 6 and 14 (need 0), 9 (needs 0 and 2), the
decoder parameters 4 (bit profile) and 7 (byte profile), 5 (lane patterns), 12, and 10 (no zones).

Beside the header the writer leaves, for the tests:
  strings.bin    the string records of the names, one after the other (a tile's string data)
  strings.tsv    offset, language code, text of every slot of every record (UTF-8, \\t \\n \\\\
                 escaped)
  countries.tsv  number, alpha-3, numeric code, name of each admin country record
  abbreviations.tsv, languages.tsv  what sections 13 and 1 hold
"""
import os

from . import basevalues, container, sections, strings


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


class WorldMap:
    def __init__(self, source, profile="byte", revision=None):
        self.source = source
        self.mbv = basevalues.BaseValues(profile, revision)
        self.countries = sections.load_countries()
        texts = [t for entry in source.names for t in entry.values()]
        self.dict_a = strings.Dictionary.literal()
        self.dict_b = strings.Dictionary.build(texts)
        self.max_per_string = max([2] + [len(e) for e in source.names])
        self.coder = strings.RecordCoder(self.dict_a, self.dict_b, self.max_per_string)
        self.records, self.offsets, blob = [], [], bytearray()
        for entry in source.names:
            slots = [(strings.language_number(code), text) for code, text in entry.items()]
            record = self.coder.encode(slots)
            self.offsets.append(len(blob))
            self.records.append(entry)
            blob += record
        self.strings_blob = bytes(blob)
        lengths = [len(self.coder.encode([(strings.language_number(c), t)
                                          for c, t in e.items()])) for e in source.names]
        self.max_length = max([1] + [len(strings.utf16_units(t)) for t in texts])
        self.raw_units = (max([2] + lengths) + 1) // 2

    def country_number(self):
        for n, (alpha3, _, _) in enumerate(self.countries, 1):
            if alpha3 == self.source.country:
                return n
        return 0

    def sections(self):
        mbv = self.mbv
        level_count = 1 if mbv.has(11) else mbv.max_level - mbv.min_data_level + 1
        lists, levels = sections.tile_iso_for_box(self.source.box, self.country_number(),
                                                  mbv.max_level, level_count)
        out = [
            (0, mbv.mbv_section()),
            (1, strings.language_table_section(self.max_per_string, self.max_length,
                                               self.raw_units)),
            (2, sections.admin_countries_section(self.countries)),
            (3, strings.otm_section(self.dict_a, self.dict_b)),
            (13, strings.abbreviations_section()),
            (6, mbv.sign_patterns_section()),
            (14, mbv.pairs_section()),
            (9, sections.tile_iso_section(lists, levels)),
        ]
        if mbv.has(4):
            out.append((4, sections.links_decoder_section()))
        else:
            out.append((7, sections.areas_decoder_section()))
        out += [
            (5, sections.lane_patterns_section()),
            (12, sections.provider_exceptions_section()),
            (10, sections.world_tiles_section()),
        ]
        return out

    def file_name(self):
        return "WM_%d_%d.map" % (self.mbv.version, self.mbv.revision)

    def write(self, folder):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, self.file_name()), "wb") as f:
            f.write(container.header_file(self.sections()))
        with open(os.path.join(folder, "strings.bin"), "wb") as f:
            f.write(self.strings_blob)
        with open(os.path.join(folder, "strings.tsv"), "w", encoding="utf-8", newline="\n") as f:
            for offset, entry in zip(self.offsets, self.records):
                for code, text in entry.items():
                    f.write("%d\t%s\t%s\n" % (offset, code, escape(text)))
        with open(os.path.join(folder, "countries.tsv"), "w", encoding="utf-8",
                  newline="\n") as f:
            for n, (alpha3, numeric, name) in enumerate(self.countries, 1):
                f.write("%d\t%s\t%d\t%s\n" % (n, alpha3, numeric, escape(name)))
        with open(os.path.join(folder, "languages.tsv"), "w", encoding="utf-8",
                  newline="\n") as f:
            for n, (lang, region, script, first, second) in enumerate(strings.LANGUAGES, 1):
                f.write("%d\t%s\t%s\t%s\t%s\t%s\n" % (n, lang, region, script, first, second))
        with open(os.path.join(folder, "abbreviations.tsv"), "w", encoding="utf-8",
                  newline="\n") as f:
            for key, short, full in strings.ABBREVIATIONS:
                f.write("%d\t%s\t%s\n" % (key, short, full))
            for word in strings.LISTED_WORDS:
                f.write("word\t%s\n" % word)
        return os.path.join(folder, self.file_name())
