"""The world grid and 32-bit tile ids (levels 0 to 12)."""

WORLD_X0, WORLD_Y0 = -576000000, -288000000
WORLD_X1, WORLD_Y1 = 576122880, 288061440
UNITS_PER_DEGREE = 3200000


def level_sizes():
    sizes = [(WORLD_X1 - WORLD_X0) // 6]
    for _ in range(17):
        sizes.append(sizes[-1] // 2)
    return sizes


SIZES = level_sizes()


def tile_id(column, row, level):
    return (row << (level + 4)) | (0x80000000 >> (2 * (12 - level))) | column


def tile_of_point(x, y, level):
    size = SIZES[level]
    return (x - WORLD_X0) // size, (y - WORLD_Y0) // size


def to_units(degrees):
    return int(round(degrees * UNITS_PER_DEGREE))
