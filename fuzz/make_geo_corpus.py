#!/usr/bin/env python3
"""Writes the seed corpora of the geographic file fuzz targets: fuzz/corpus/geo_repair,
gpx_reader, nmea_reader, kml_reader and geojson_reader. Run from anywhere:
    python3 fuzz/make_geo_corpus.py
"""
import io
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, files):
    out = os.path.join(HERE, "corpus", folder)
    os.makedirs(out, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("latin-1"))


def nmea(body):
    c = 0
    for ch in body:
        c ^= ord(ch)
    return "$%s*%02X\r\n" % (body, c)


REPAIR = {
    "entities": "AT&T &amp; &lt;&gt;&quot;&apos; &am &#65; &#65 &#x41; &#x4G &#xZ && &",
    "controls": "a\x0bb\x00c\x85d\t\n\r\x7f\x9f",
    "latin1": "\xa0\xc1 \xe9tude caf\xe9",
    "utf8": "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc2\x85\xef\xbf\xbe\xef\xbb\xbf\xf8\x80\x80\x80",
    "broken_tail": "x\xe2\x82",
}

GPX = {
    "tracks": '<?xml version="1.0"?><gpx version="1.1"><wpt lat="1" lon="2"><name>W&1</name>'
              '<ele>3</ele><time>2024-01-01T00:00:00Z</time><hdop>1</hdop><link href="x">'
              '<text>t</text></link></wpt><trk><name>A</name><trkseg><trkpt lat="47.5" '
              'lon="-122.25"><ele>0</ele><speed>2</speed><extensions><magvar>3</magvar>'
              '</extensions></trkpt><trkpt lat="91" lon="0"/></trkseg><trkseg><trkpt lat="1" '
              'lon="1"/></trkseg></trk><rte><rtept lat="5" lon="6"><sym>s</sym></rtept></rte>'
              '</gpx>',
    "no_lon": "<gpx><trk><trkseg><trkpt lat='1'/></trkseg></trk></gpx>",
    "broken": "<gpx><trk><name>a < b</name><trkseg><trkpt lat='1' lon='1'>",
    "latin1": "<gpx><wpt lat='1' lon='1'><name>Caf\xe9 \xb0</name></wpt></gpx>",
}

NMEA = {
    "fixes": nmea("GPGGA,093000.00,5230.123,N,01322.456,E,1,07,1.2,34.5,M,39.8,M,,")
             + nmea("GPRMC,093000.00,A,5230.123,S,01322.456,W,10.0,87.5,150323,3.1,E")
             + "$GPRMC,093000.00,A,5230.123,N,01322.456,E*14\n",
    "satellites": nmea("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1")
                  + nmea("GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45")
                  + nmea("GPGSV,2,2,08,01,40,083,46"),
    "junk": "\r\n\r\n$GNGGA,1\n$gpgga\n$GPGGA,,,,,,,,,,,,,,*\n\x00$GPRMC*\n"
            + nmea("GPGGA,1,99999999,N,99999999999,E,1,1,1,1,M,1,M,,"),
}

KML_DOC = ('<?xml version="1.0" encoding="UTF-8"?><kml xmlns="http://www.opengis.net/kml/2.2">'
           '<Document><Folder><Placemark><name>Home</name><description><![CDATA[<b>Big</b>\n\t'
           'Tree]]></description><Point><coordinates>-122.0822,37.4222,0</coordinates></Point>'
           '</Placemark><Placemark><LineString><coordinates>\r\n\t1,2,3\r\n\t4,5\r\n\t6\r\n'
           '</coordinates></LineString></Placemark><Placemark><Point/></Placemark></Folder>'
           '</Document></kml>')


def kmz(entries, method=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", method) as z:
        for name, data in entries:
            # A fixed date keeps the seeds byte for byte the same on every run.
            z.writestr(zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0)), data,
                       compress_type=method)
    return buffer.getvalue()


KML = {
    "document": KML_DOC,
    "nested": "<kml><Folder><Folder></Folder><Placemark><Point><coordinates>1,2</coordinates>"
              "</Point></Placemark></Folder><Placemark/></kml>",
    "broken": "<kml><Document><Placemark><name>a < b</name>",
    "kmz": kmz([("readme.txt", "x"), ("doc.KML", KML_DOC)]),
    "kmz_stored": kmz([("a.kml", KML_DOC)], zipfile.ZIP_STORED),
    "kmz_broken": kmz([("doc.kml", "<kml><Document><name>a < b")])[:-10],
}

GEOJSON = {
    "collection": '{"type":"FeatureCollection","features":[{"type":"Feature","properties":'
                  '{"features":[1]},"geometry":{"type":"Point","coordinates":[13.4,52.5,34.0]}},'
                  '{"geometry":{"type":"LineString","coordinates":[[1,2],[3,4]]}},{"geometry":'
                  'null},{"geometry":{"coordinates":[10,20]}},{"geometry":{"coordinates":'
                  '[200,20]}}]}',
    "lone": '{"type":"Feature","geometry":{"coordinates":[1.5,2.5]}}',
    "truncated": '{"features":[{"geometry":{"coordinates":[1,2]}},{"geometry":{"coor',
    "odd_types": '{"features":[{"geometry":{"coordinates":"1,2"}},{"geometry":[{"coordinates":'
                 '[3,4]}]},{"geometry":5}]}',
}

if __name__ == "__main__":
    write("geo_repair", REPAIR)
    write("gpx_reader", GPX)
    write("nmea_reader", NMEA)
    write("kml_reader", KML)
    write("geojson_reader", GEOJSON)
