#!/usr/bin/env python3
"""Writes the seed corpora of the JSON and XML reader fuzz targets
(fuzz/corpus/json_reader, fuzz/corpus/xml_reader). Run from anywhere:
    python3 fuzz/make_parsers_corpus.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

JSON = {
    "declared": '{"o":{"i":3.9,"u":-1,"d":"2.5","w":"t\\u00e9","b":[[1,2],[3]],"n":[1,"2",3.5],'
                '"g":{"a":null,"b":[1,{"c":true}]},"cb":"abc"},"l":"12","f":1e-3,"s":-5,'
                '"a":[1,[2]],"c":[[[[1]]],[[[2,3]]]],"t":["x",1,false]}',
    "grab_scalar": '{"o":{"g":7,"i":1}}',
    "array_root": '[{"o":{}},{"o":{"b":[]}},null,1,"x"]',
    "unicode": '{"s":"\\ud83d\\ude00 \\u0000 \xe2\x82\xac","k\\"q":{"":[]}}',
    "numbers": '{"big":9223372036854775807,"neg":-9223372036854775808,"d":1.7976931348623157e308,'
               '"tiny":5e-324,"e":1E+2}',
    "dup": '{"a":1,"a":2}',
    "deep": '{"x":' + '[' * 60 + ']' * 60 + '}',
    "comment": '{"a":/* c */1}',
    "broken": '{"a":[1,2,{"b":tru}]}',
    # Surrogates escaped alone, a raw CESU-8 pair and a raw lone one: the writer's rewrites.
    "surrogates": '{"lo":"a\\udc00b","hi":"\\ud800x","cesu":"\xed\xa0\xbd\xed\xb8\x80",'
                  '"raw":"\xed\xb0\x80"}',
    "nul_keys": '{"a\\u0000b":1,"a\\u0000c":2}',
    # (Nesting at the converter's limit takes 20 KB: the unit tests hold it, since the corpus
    # test also replays every prefix of every seed.)
}

XML = {
    "gpx": "<?xml version='1.0' encoding='UTF-8'?>\n<gpx><trk><name>A <b>B</b></name><trkseg>"
           "<trkpt lat='1.5' lon='2'><ele>3</ele><desc>&lt;i&gt;x&lt;/i&gt;\ny</desc></trkpt>"
           "<trkpt skip='1' lat='0' lon='0'/><trkpt lat='2' lon='3'><ext><ele>4</ele></ext>"
           "</trkpt></trkseg></trk></gpx>",
    "namespaces": "<a:root xmlns:a='urn:a' xmlns='urn:d'><a:x a:y='1'/><z/></a:root>",
    "doctype": "<!DOCTYPE r [<!ENTITY e 'ent'>]><r>&e;<![CDATA[<c>]]><?pi data?><!--c--></r>",
    "encoding": "<?xml version='1.0' encoding='x-user'?><r>\xe9\xff</r>",
    "latin1": "<?xml version='1.0' encoding='ISO-8859-1'?><r a='\xe9'>\xe9</r>",
    "unclosed": "<r><a><b></a></r>",
    "strip": "<r>text < with > markers\n<and> lines\t</r>",
}


def write(folder, files):
    out = os.path.join(HERE, "corpus", folder)
    os.makedirs(out, exist_ok=True)
    for name, text in files.items():
        data = text.encode("latin-1") if isinstance(text, str) else text
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


write("json_reader", JSON)
write("xml_reader", XML)
