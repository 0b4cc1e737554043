"""PNG pictures of the reconstructed console, drawn with a monospace font."""
from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
FONT_SIZE = 16

# The UEFI text attributes arrive as ANSI colours: the normal set, and bold for the bright
# foregrounds. VGA-style RGB values.
NORMAL = {
    "black": (0, 0, 0), "red": (170, 0, 0), "green": (0, 170, 0), "brown": (170, 85, 0),
    "blue": (0, 0, 170), "magenta": (170, 0, 170), "cyan": (0, 170, 170),
    "white": (170, 170, 170),
}
BRIGHT = {
    "black": (85, 85, 85), "red": (255, 85, 85), "green": (85, 255, 85),
    "brown": (255, 255, 85), "blue": (85, 85, 255), "magenta": (255, 85, 255),
    "cyan": (85, 255, 255), "white": (255, 255, 255),
}


def used_area(cells):
    """Columns and rows the browser drew on: the console around it is blank on black, or was
    never written at all."""
    columns = rows = 0
    for y, row in enumerate(cells):
        for x, (character, fg, bg, _) in enumerate(row):
            if bg not in ("default", "black") or character.strip():
                columns, rows = max(columns, x + 1), max(rows, y + 1)
    return columns, rows


def render(screen, path):
    cells = screen.cells(bold=True)
    columns, rows = used_area(cells)
    font = ImageFont.truetype(FONT, FONT_SIZE)
    left, top, right, bottom = font.getbbox("█")
    width, height = int(font.getlength("M")), bottom + 2
    image = Image.new("RGB", (columns * width, rows * height), NORMAL["black"])
    draw = ImageDraw.Draw(image)
    for y in range(rows):
        for x in range(columns):
            character, fg, bg, bold = cells[y][x]
            background = NORMAL.get(bg, NORMAL["black"])
            foreground = (BRIGHT if bold else NORMAL).get(fg, NORMAL["white"])
            box = (x * width, y * height, (x + 1) * width - 1, (y + 1) * height - 1)
            draw.rectangle(box, fill=background)
            if character.strip():
                draw.text((x * width, y * height), character, font=font, fill=foreground)
    image.save(path)
    return path
