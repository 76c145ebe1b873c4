"""What every timed run is measured against: the version the configuration names, the
window's caption and skin colours, and the screen."""

LATEST = "1.6.5.2288"
SCREEN = (1024, 768)
CAPTION = "pdrop2 bench"
BACKGROUND = (40, 60, 90)
HEADER = (220, 120, 30)
CLOSE = (200, 30, 30)  # never on the screen
