"""Map fixture writer: writes offline map databases from the format descriptions, never from the
engine's reader, so that a reader agreeing with it is evidence rather than an echo.

One module per format area: container (header file), basevalues (MBV, pairs, sign colours),
strings (language table, OTM dictionaries, string records, abbreviations), sections (admin
countries, tile ISO, data provider exceptions, decoder parameters, lane patterns), decoders
(exponential-Golomb, PFor, Huffman encoders), tileids (the world grid), sources (OSM extracts and
synthetic grids) and worldmap (the whole world-map header). Standard library only; deterministic
(same input, same bytes).
"""
